// Which of the script engine's compiler tiers the web processes use. The
// optimising tiers (DFG, and FTL above it) compile hot functions on helper
// threads whose caches stay until those threads have idled for 10 s, and
// keep the optimised code and its bookkeeping beside the baseline code.
// Measured in this program: without them the sign-in screen holds ~6 MB
// less, the signed-in window with 10,000 channels ~14 MB less, and the
// channel list, conversation, navigation, call and video conversion
// benchmarks run as fast or faster (the page's heavy work is the engine's
// own JSON parsing, layout and media code, not long-running script).
// Header-only, like the painter's rule.
#pragma once

#include <glib.h>

namespace shell {

inline constexpr const char* kOptimisingTiersVariable = "JSC_useDFGJIT";

// Lets the web processes started later run scripts on the interpreter and
// the baseline compiler only. A value the user set wins. Call it before any
// thread starts: it changes the environment the web processes inherit.
inline void leave_out_optimising_script_tiers() { g_setenv(kOptimisingTiersVariable, "false", FALSE); }

}  // namespace shell
