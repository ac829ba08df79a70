// How the web processes' script engine collects its garbage. By default it
// collects the young objects most of the time and the whole heap only now
// and then; an idle page runs no collection at all. The page keeps long
// lists whose superseded copies (the list before each page of history, the
// rows' keys, each server answer) live just long enough to be promoted, so
// they pile up in the old generation: measured in this program, a
// conversation paged back through 10,000 messages held a 218 MB script heap
// of which a whole collection keeps 62 MB, and the page never ran one by
// itself. Collecting the whole heap each time keeps it near what is live
// (the same conversation paged back holds 1.03-1.08x the memory of its
// newest page, against 1.74x); the collector marks concurrently, so the cost shows
// as helper-thread time, not as longer frames.
#pragma once

#include <glib.h>

namespace shell {

inline constexpr const char* kGenerationalCollectorVariable = "JSC_useGenerationalGC";

// Lets the web processes started later collect their whole script heap at
// every collection. A value the user set wins. Call it before any thread
// starts: it changes the environment the web processes inherit.
inline void collect_whole_script_heap() { g_setenv(kGenerationalCollectorVariable, "false", FALSE); }

}  // namespace shell
