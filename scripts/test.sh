#!/bin/sh
# Builds the program, then runs every test suite: the style checks, the
# native tests (CTest), the front-end unit tests (Vitest), the screens, the
# stand-ins and, where present, the end-to-end suite.
# Runs every suite even when one fails, and exits non-zero if any failed.
set -u

cd "$(dirname "$0")/.." || exit 1
build_dir=${HALVOREN_BUILD_DIR:-build}
case $build_dir in
  /*) ;;
  *) build_dir="$PWD/$build_dir" ;;
esac
# The end-to-end suite drives the binary just built.
export HALVOREN_BINARY="${HALVOREN_BINARY:-$build_dir/src/halvoren}"

if ! sh scripts/build.sh; then
  echo "test.sh: the build failed" >&2
  exit 1
fi

passed=0
failed=0
skipped=0
failures=""

# Each suite's output is also kept, so that a failed suite's report can be
# repeated at the end: CI shows only the last part of a long run.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

suite() {
  name=$1
  shift
  echo "== $name"
  { "$@"; echo $? >"$logs/$name.rc"; } 2>&1 | tee "$logs/$name.log"
  if [ "$(cat "$logs/$name.rc")" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures="$failures $name"
  fi
}

suite style sh scripts/check-style.sh
# The real-time tests need an address other than loopback (see the script).
suite native sh scripts/with-ice-network.sh ctest --test-dir "$build_dir" --output-on-failure -j8
suite unit npx vitest run
suite screens npx vitest run -c e2e/screens/vitest.config.ts
suite standin npx vitest run -c standin/vitest.config.ts
if [ -f e2e/vitest.config.ts ]; then
  suite e2e sh scripts/with-ice-network.sh npx vitest run -c e2e/vitest.config.ts
else
  skipped=$((skipped + 1))
fi

for name in $failures; do
  echo "== $name failed; the end of its report:"
  tail -n 60 "$logs/$name.log"
done
[ -z "$failures" ] || echo "Failed suites:$failures"
echo "suites: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
