// The program's wiring of the shell, one place for the real start and the
// tests: the thirteen extensions in their fixed order, the command router
// with its native services, and the setup step.
#pragma once

#include "shell/application.h"

namespace halvoren {

void wire_program(shell::Builder& builder);

}  // namespace halvoren
