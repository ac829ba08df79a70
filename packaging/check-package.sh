#!/bin/sh
# Builds the Debian package from a finished build directory and checks it as
# a distribution would: lintian must find no errors, the AppStream metainfo
# must validate, the changelog and the metainfo must name the package's
# version, and every hicolor icon must have the size its folder says.
# Usage: check-package.sh BUILD_DIR
set -eu

build_dir=$1
for tool in cpack lintian appstreamcli dpkg-deb identify; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-package.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb=$(find "$work/out" -maxdepth 1 -name '*.deb' | head -n 1)
[ -n "$deb" ] || { echo "check-package.sh: cpack made no .deb" >&2; exit 1; }
echo "package: $(basename "$deb")"

failed=0
fail() {
  echo "check-package.sh: $*" >&2
  failed=1
}

# Errors fail; warnings are printed for the reader.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi

dpkg-deb -x "$deb" "$work/root"
version=$(dpkg-deb -f "$deb" Version)

metainfo="$work/root/usr/share/metainfo/net.halvoren.desktop.app.client.metainfo.xml"
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" || fail "the metainfo does not validate"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
else
  fail "no metainfo in the package"
fi

changelog="$work/root/usr/share/doc/halvoren-app-desktop/changelog.gz"
if [ -f "$changelog" ]; then
  first=$(gzip -dc "$changelog" | head -n 1)
  case $first in
    "halvoren-app-desktop ($version) "*) ;;
    *) fail "the changelog's newest entry is not $version: $first" ;;
  esac
else
  fail "no changelog in the package"
fi

for size in 16 22 24 32 48 64 128 256; do
  icon="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/net.halvoren.desktop.app.client.png"
  if [ ! -f "$icon" ]; then
    fail "no ${size}x${size} icon"
  elif [ "$(identify -format '%wx%h' "$icon")" != "${size}x${size}" ]; then
    fail "the ${size}x${size} icon is $(identify -format '%wx%h' "$icon")"
  fi
done

[ "$failed" -eq 0 ] && echo "check-package.sh: the package passes"
exit "$failed"
