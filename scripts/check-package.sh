#!/usr/bin/env bash
# Installs the built package on this machine as a user installs it (apt-get install ./….deb),
# checks the installed player, then purges it and checks that nothing of it is left behind.
#
# Installed, the player must show its version and its manual page (`man brisvane`), its menu
# entry and software-centre metadata must validate, and, started as the menu entry starts it
# (its Exec line, with a file), it must load its media module from the installed library folder
# and play the file: on a virtual desktop of its own, with a private session bus, a private
# PulseAudio server whose null sink is recorded, and settings in a temporary folder. It is then
# closed through the desktop's media controls and must end with status 0, its list stored.
#
# The machine is left as it was: at the end, also when a check fails, the package is purged,
# with any dependency that its installation brought. A player installed before is left alone
# (the check refuses to run). Needs root. Takes about a minute.
#
# Usage: scripts/check-package.sh [PACKAGE.deb]
#   default: build-package/brisvane_<version>_<arch>.deb, as scripts/package.sh makes it
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# ---- Inside the virtual desktop: the menu entry's command plays a file ----------------------
if [ "${1:-}" = --play-inside ]; then
  work=$2
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # shellcheck source=bench/private-sound-server.sh
  . "$root/bench/private-sound-server.sh"
  player=""
  # shellcheck disable=SC2317 # called from the trap below
  finish_inside() {
    [ -n "$player" ] && kill "$player" 2>/dev/null
    stop_private_sound_server
  }
  trap finish_inside EXIT
  start_private_sound_server "$work"

  track="$work/A tone.flac"
  bash "$root/assets/make-sample-track.sh" "$track" 20 440

  # The command of the installed menu entry, with the file where the entry takes its files.
  exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/brisvane.desktop)
  read -r -a command <<<"$exec_line"
  for i in "${!command[@]}"; do
    [ "${command[$i]}" = %F ] && command[i]=$track
  done
  echo "Starting the menu entry's command: ${command[*]}"
  "${command[@]}" >"$work/player.log" 2>&1 &
  player=$!

  status=""
  for _ in $(seq 1 300); do
    status=$(playerctl --player=brisvane status 2>/dev/null || true)
    [ "$status" = Playing ] && break
    kill -0 "$player" 2>/dev/null || break
    sleep 0.1
  done
  [ "$status" = Playing ] || fail "the player does not say Playing (said: '$status'); its output: $(cat "$work/player.log")"
  echo "The desktop's media controls say: $status $(playerctl --player=brisvane metadata xesam:url)"

  module=$(grep -o '/usr/lib/[^ ]*/brisvane/libbrisvane-media\.so' "/proc/$player/maps" | head -n 1 || true)
  [ -n "$module" ] || fail "the player did not load its media module from the installed library folder"
  echo "Its media module: $module"

  parecord --device=bench.monitor --format=s16le --rate=44100 --channels=2 --raw "$work/heard.raw" &
  recorder=$!
  sleep 2
  kill "$recorder"
  wait "$recorder" 2>/dev/null || true
  peak=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/heard.raw" -n stat 2>&1 |
    awk '/^Maximum amplitude/ { print $3 }')
  awk -v peak="${peak:-0}" 'BEGIN { exit !(peak > 0.05) }' ||
    fail "nothing was heard on the sound server's sink (peak ${peak:-none})"
  echo "Heard on the sound server's sink: peak amplitude $peak"

  dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.brisvane \
    /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit >/dev/null
  ended=""
  for _ in $(seq 1 200); do
    kill -0 "$player" 2>/dev/null || { ended=yes; break; }
    sleep 0.1
  done
  [ -n "$ended" ] || fail "the player did not end when the media controls closed it"
  if wait "$player"; then code=0; else code=$?; fi
  player=""
  [ "$code" = 0 ] || fail "the player ended with status $code"
  grep -qF "$track" "$XDG_CONFIG_HOME/Quennet-Files.txt" ||
    fail "the list stored on the way out does not hold the file played"
  echo "Closed through the media controls: status 0, the list stored in $XDG_CONFIG_HOME"
  exit 0
fi

# ---- Install, check, purge -----------------------------------------------------------------
[ "$(id -u)" = 0 ] || fail "installing a package needs root"
arch=$(dpkg --print-architecture)
deb=${1:-}
if [ -z "$deb" ]; then
  deb=$(find "$root/build-package" -maxdepth 1 -name "brisvane_*_${arch}.deb" 2>/dev/null |
    sort | tail -n 1)
  [ -n "$deb" ] || fail "no package in build-package/: build it with scripts/package.sh"
fi
deb=$(realpath "$deb")
version=$(dpkg-deb -f "$deb" Version)

state=$(dpkg-query -W -f='${db:Status-Status}' brisvane 2>/dev/null || true)
if [ -n "$state" ] && [ "$state" != not-installed ]; then
  fail "brisvane is on this machine already ($state); the check purges what it installs, so it leaves that one alone"
fi

work=$(mktemp -d)
chmod 755 "$work"
packages_before="$work/packages-before"
dpkg-query -W -f='${Package}:${Architecture}\n' | sort >"$packages_before"
# The package's paths, and which of them are there before it is installed (shared folders).
# dpkg -L lists the same paths once it is installed.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^\.\?$' >"$work/paths"
while read -r path; do
  [ -e "$path" ] && echo "$path"
done <"$work/paths" >"$work/there-before"
# Files named after the player in the system's folders (not /usr/local, which is not the
# package's).
ours_now() {
  find /usr /etc /var/lib/dpkg/info -xdev -path /usr/local -prune -o \
    \( -iname '*brisvane*' -print \) 2>/dev/null | sort
}
ours_now >"$work/ours-before"

# The package, and whatever its installation brought along.
purge() {
  local brought
  mapfile -t brought < <(dpkg-query -W -f='${Package}:${Architecture}\n' | sort |
    comm -13 "$packages_before" - | grep -v '^brisvane:' || true)
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brisvane "${brought[@]}" >/dev/null
}
installed=""
finish() {
  local status=$?
  if [ -n "$installed" ]; then
    purge || { echo "FAILED: the purge" >&2; status=1; }
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

echo "== apt-get install $deb"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 ||
  fail "the install: $(cat "$work/install.log")"
dpkg -L brisvane | sort >"$work/listed"
echo "Installed $(grep -c . "$work/listed") paths of brisvane $version"

said=$(brisvane --version)
[ "$said" = "brisvane (Brisvane Software) ${version%-*}" ] || fail "brisvane --version says '$said'"
echo "brisvane --version: $said"
page=$(man -w brisvane)
[ "$page" = /usr/share/man/man1/brisvane.1.gz ] || fail "man finds the page at '$page'"
MANWIDTH=80 man brisvane 2>/dev/null | grep -q 'brisvane - play a list of FLAC files' ||
  fail "man brisvane does not show the player's page"
echo "man brisvane shows $page"
desktop-file-validate /usr/share/applications/brisvane.desktop || fail "the menu entry"
metainfo=/usr/share/metainfo/software.brisvane.Player.metainfo.xml
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "the metadata: $report"
! grep -q '^[EW]:' <<<"$report" || fail "the metadata: $report"
echo "The menu entry and the software-centre metadata validate"

echo "== The menu entry's command plays a file"
"$root/scripts/with-virtual-desktop.sh" "$0" --play-inside "$work"

echo "== apt-get purge brisvane"
purge
installed=""
left=()
while read -r path; do
  [ "$path" = /. ] && continue
  if [ -e "$path" ] && ! grep -qxF "$path" "$work/there-before"; then
    left+=("$path")
  fi
done <"$work/listed"
[ ${#left[@]} -eq 0 ] || fail "left behind by the purge: ${left[*]}"
ours_now >"$work/ours-after"
diff -u "$work/ours-before" "$work/ours-after" >/dev/null ||
  fail "files named after the player appeared: $(comm -13 "$work/ours-before" "$work/ours-after")"
if grep -qs brisvane /usr/share/applications/mimeinfo.cache; then
  fail "the desktop's file-type cache still names the player"
fi
state=$(dpkg-query -W -f='${db:Status-Status}' brisvane 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = not-installed ] || fail "dpkg still has the package ($state)"
echo "Purged: of the $(grep -c . "$work/listed") paths that dpkg -L listed, only the shared folders" \
  "that were there before are left"
