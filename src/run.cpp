#include "src/run.h"

#include <cstdlib>

namespace halvoren {

void run(int, char**) { std::exit(0); }

}  // namespace halvoren
