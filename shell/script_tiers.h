// Which of the script engine's compiler tiers the web processes use. The
// optimising tiers (DFG, and FTL above it) compile hot functions on helper
// threads whose caches stay until those threads have idled for 10 s, and
// keep the optimised code and its bookkeeping beside the baseline code.
// Measured in this program (with the engine's default, generational
// collector): without them the sign-in screen and the signed-in window hold
// ~6 MB less once settled, and a conversation paged back through 10,000
// messages ~34 MB less. The price is speed on the
// heaviest script paths, 12-21% (10,000 channels listed in 282 against
// 246 ms, a cached channel open in 61 against 54.5 ms, 200 older pages in
// 17.3 against 14.3 s); the page's heavy work is mostly the engine's own
// JSON parsing, layout and media code.
#pragma once

#include <glib.h>

namespace shell {

inline constexpr const char* kOptimisingTiersVariable = "JSC_useDFGJIT";

// Lets the web processes started later run scripts on the interpreter and
// the baseline compiler only. A value the user set wins. Call it before any
// thread starts: it changes the environment the web processes inherit.
inline void leave_out_optimising_script_tiers() { g_setenv(kOptimisingTiersVariable, "false", FALSE); }

}  // namespace shell
