// Test helper: how many threads this process runs now, for tests that check
// a component leaves none of its threads behind.
#pragma once

#include <dirent.h>

namespace halvoren::testing {

inline int thread_count() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}

}  // namespace halvoren::testing
