#pragma once

namespace halvoren {

// Starts the program and hands the process to the event loop; never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace halvoren
