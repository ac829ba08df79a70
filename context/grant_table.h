#pragma once

#include "shell/grants.h"

namespace halvoren {

// The resolved command grants of every window of the program.
shell::GrantTable halvoren_grant_table();

}  // namespace halvoren
