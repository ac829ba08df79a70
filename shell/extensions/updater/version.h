// Which of two releases is newer, by semantic-version precedence.
#pragma once

#include "shell/config.h"

namespace shell::updater {

// Negative when `a` precedes `b`, 0 when they rank equal, positive when `a`
// is newer. Major, minor and patch compare as numbers; a pre-release ranks
// below its release ("1.0.61-beta.2" < "1.0.61"); pre-release identifiers
// compare one by one, numbers as numbers and below words, a longer list
// above its own prefix; build metadata ("+...") never counts.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace shell::updater
