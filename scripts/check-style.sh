#!/bin/sh
# The checks that need no build: TypeScript types (the test runners strip
# them without checking), ESLint, Prettier and clang-format. Runs them all
# and fails if any of them fails.
set -u
cd "$(dirname "$0")/.." || exit 1

status=0
check() {
  name=$1
  shift
  echo "-- $name"
  "$@" || status=1
}

check types npm run --silent typecheck
check eslint npx eslint .
check prettier npx prettier --check --log-level warn .
native_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files '*.cpp' '*.h'
  else
    find src shell context tests bench -name '*.cpp' -o -name '*.h'
  fi
}
# shellcheck disable=SC2046 # one argument per file
check clang-format clang-format --dry-run -Werror $(native_sources)
exit "$status"
