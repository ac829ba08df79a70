/*
 * Hands the arguments to `run`; if it returns, the exit status is 0.
 */
#include "src/run.h"

int main(int argc, char** argv) { halvoren::run(argc, argv); }
