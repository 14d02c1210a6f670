#!/usr/bin/env bash
# Installs, from Debian's packages only, everything that building, running and testing
# the player needs. Safe to run again: only missing packages are fetched.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config
  # toolkit
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  # the font library, whose configuration the start-up loads ahead
  libfontconfig-dev
  # media framework: core, FLAC (plugins-good), the tools that make test and sample tracks
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-tools
  # X11 key grabs; the pointer on the screen as the tests read it
  libx11-dev libxfixes-dev
  # headless desktop for runs and tests: X server, window manager, tray host, session bus,
  # input, screenshots
  fonts-liberation2 xvfb openbox trayer dbus-daemon xdotool x11-utils x11-apps imagemagick
  # a Wayland session for the tests of the shortcuts portal (a headless compositor with
  # XWayland), and the toolkit's Wayland platform for sessions without XWayland
  weston xwayland qt6-wayland
  # the desktop's media controls as a client drives them, and the checks of the installed
  # desktop entry, software-centre metadata and manual page
  playerctl desktop-file-utils appstream man-db
  # sound server used by the benchmarks (a null sink to record from); the requests the latency
  # benchmark sends itself (the session bus through GIO, keys through the X test extension)
  pulseaudio pulseaudio-utils sox libglib2.0-dev libxtst-dev
  # benchmarks and the unprivileged folder test
  time util-linux valgrind
  # the settings store's tests on a full disk of their own (an ext4 image on a tmpfs, mounted
  # through a loop device and trimmed)
  e2fsprogs mount
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
