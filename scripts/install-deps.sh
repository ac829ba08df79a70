#!/bin/sh
# Installs every Debian 12 package that building, running and testing
# Halvoren needs. Run it as root or as a user who may use sudo: it re-runs
# itself through sudo only when it is not root (a fresh machine's root has
# no sudo).
set -eu

if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: installing packages needs root; run it as root or install sudo" >&2
    exit 1
  fi
  exec sudo sh "$0" "$@"
fi

packages="
  build-essential cmake pkg-config git python3
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsqlite3-dev libsecret-1-dev
  nlohmann-json3-dev libbrotli-dev libsodium-dev
  googletest libgtest-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  gstreamer1.0-nice gstreamer1.0-pipewire
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools
  webkit2gtk-driver chromium xdotool x11-utils imagemagick
  minisign brotli sqlite3 clang-format
  libheif-dev libheif-examples gstreamer1.0-tools iproute2
  lintian appstream pulseaudio pulseaudio-utils
  fonts-nanum-extra fonts-noto-color-emoji
"

# Node.js: keep the one the machine already has (the front-end tools need
# 20.19 or newer); Debian's own is only a fallback.
if ! command -v node >/dev/null 2>&1; then
  packages="$packages nodejs npm"
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086 # the list is meant to split into words
apt-get install -y $packages

if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "install-deps.sh: Node.js $(node --version) is too old for the front-end build; it needs 20.19 or newer" >&2
  exit 1
fi
