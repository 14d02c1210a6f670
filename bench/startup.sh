#!/usr/bin/env bash
# Start-up benchmark of the player, against xmessage as the baseline of the same run.
#
# For each case it measures, on the X server, the time from starting the process until its
# window is mapped, then asks the window to close (WM_DELETE_WINDOW, as the close button does)
# and measures the time until the process has ended. It also reports the peak memory (maximum
# resident set size) and the processor time of the whole run (user + system), which is less
# disturbed than the clock when other work shares the machine.
#
# Cases: xmessage (the baseline); an empty window of our toolkit (bench/startup_floor.cpp), the
# least any window of the player can cost, and the same window with one line of text (the fonts
# that any first frame with text needs); the player's very first start (no settings yet, so
# it also records the sample files); the player with an empty stored list; the player with a
# stored list of 30,000 entries and with one of 100,000. Each player run gets a fresh settings folder
# (XDG_CONFIG_HOME) holding the settings that a previous run left. The cases alternate, run
# after run, in an order that turns by one case each round; the figures are medians.
#
# Usage: bench/startup.sh [BUILD_FOLDER] [RUNS]
#   BUILD_FOLDER  a build configured by this script (default: build-bench/ at the top)
#   RUNS          runs per case (default 7)
# With BRISVANE_BENCH_FIGURES=FILE it also appends each figure to FILE as "name<TAB>value"
# (bench/compare.sh reads them).
# BRISVANE_BENCH_PROGRAM=PATH runs that program in place of the build's (the measuring tools
# still come from BUILD_FOLDER).
# Without a DISPLAY it starts a virtual desktop of its own (scripts/with-virtual-desktop.sh).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-7}

if [ -z "${BRISVANE_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DBRISVANE_BENCH=ON -DBRISVANE_TESTS=OFF \
    -DBRISVANE_SANITIZE=OFF >/dev/null
  cmake --build "$build" --target brisvane startup_mapwatch startup_floor -j2 >/dev/null
  export BRISVANE_BENCH_BUILT=1
  if [ -z "${DISPLAY:-}" ]; then
    exec "$root/scripts/with-virtual-desktop.sh" "$0" "$build" "$runs"
  fi
fi

program=${BRISVANE_BENCH_PROGRAM:-$build/src/brisvane}
watch="$build/bench/startup_mapwatch"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The settings a previous run of the player leaves behind: one run from no settings at all,
# closed at once, writes every key (the list empty). For a case with a stored list the list is
# put in place of the empty one in that settings file (the entries joined by the separator, each
# followed by it, as the player stores them), and the player runs once more on it, so that it
# leaves its settings folder as it keeps it from run to run.
prepare_settings() {
  XDG_CONFIG_HOME="$1" "$watch" --close --timeout 60 --name "Brisvane Software" -- \
    "$program" >/dev/null 2>&1 || { echo "the player did not start and close" >&2; exit 1; }
  [ -f "$1/Quennet.ini" ] || { echo "the player wrote no settings file" >&2; exit 1; }
}
settings_with_entries() { # FOLDER ENTRIES
  mkdir -p "$1"
  awk -v n="$2" '
    /^Files=/ { next }
    { print }
    /^\[Brisvane%20Software\]$/ {
      printf "Files=\"";
      for (i = 1; i <= n; i++)
        printf "/home/listener/Music/Artist %03d/Album %02d/%02d - Track %05d.flac||MySeparator12||",
          i % 200, i % 17, i % 12 + 1, i;
      printf "\"\n";
    }' "$empty_settings/Quennet.ini" >"$1/Quennet.ini"
  prepare_settings "$1"
}
empty_settings="$work/settings-empty"
mkdir -p "$empty_settings"
prepare_settings "$empty_settings"
settings_with_entries "$work/settings-30000" 30000
settings_with_entries "$work/settings-100000" 100000

# One measured run. Prints: shown_ms close_ms peak_kib cpu_ms
run_case() {
  local case=$1 config="$work/config-$RANDOM$RANDOM"
  mkdir -p "$config"
  local title=(--name "Brisvane Software") command=("$program")
  case $case in
  xmessage)
    title=(--name "xmessage")
    command=(xmessage -center "Brisvane start-up baseline")
    ;;
  # The player's settings file (INI format) in the user's configuration folder; the first
  # start has none.
  empty) cp -a "$empty_settings/." "$config/" ;;
  full) cp -a "$work/settings-30000/." "$config/" ;;
  full100k) cp -a "$work/settings-100000/." "$config/" ;;
  floor)
    title=(--name "Toolkit floor")
    command=("$build/bench/startup_floor")
    ;;
  floortext)
    title=(--name "Toolkit floor with text")
    command=("$build/bench/startup_floor" --text)
    ;;
  esac
  local line
  line=$(XDG_CONFIG_HOME="$config" "$watch" --close --timeout 60 "${title[@]}" -- \
    /usr/bin/time -f "%M %U %S" -o "$config/time.txt" "${command[@]}" 2>/dev/null) || {
    echo "run of '$case' failed: $line" >&2
    return 1
  }
  local shown close peak cpu
  shown=$(sed -n 's/.*shown_ms=\([^ ]*\).*/\1/p' <<<"$line")
  close=$(sed -n 's/.*close_ms=\([^ ]*\).*/\1/p' <<<"$line")
  read -r peak cpu <<<"$(tail -n 1 "$config/time.txt" | awk '{ print $1, ($2 + $3) * 1000 }')"
  echo "$shown $close $peak $cpu"
  rm -rf "$config"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }

declare -A results
cases=(xmessage floor floortext first empty full full100k)
# One untimed round first: it fills the file cache and the font caches.
for c in "${cases[@]}"; do run_case "$c" >/dev/null; done
for ((i = 1; i <= runs; i++)); do
  # The order turns by one case each round, so that no case always follows the same one; and
  # what a run left to be written (the first start writes every key and the sample record)
  # is written before the next run starts, not during it.
  for ((j = 0; j < ${#cases[@]}; j++)); do
    c=${cases[$(((i + j) % ${#cases[@]}))]}
    sync
    results[$c]+="$(run_case "$c")"$'\n'
  done
done

column_of() { awk -v k="$2" 'NF { print $k }' <<<"${results[$1]}" | median; }
base_shown=$(column_of xmessage 1)
floor_shown=$(column_of floor 1)

declare -A label=([xmessage]="xmessage (baseline)" [floor]="toolkit floor (empty window)"
  [floortext]="toolkit floor, a line of text"
  [first]="player, first start" [empty]="player, empty list"
  [full]="player, 30000 entries" [full100k]="player, 100000 entries")
declare -A ratio_goal=([empty]=2 [full]=3 [full100k]=3)
declare -A memory_goal=([empty]=60 [full]=80 [full100k]=60)
# The empty start against the toolkit's own floor: what the player adds to an empty window.
floor_goal=1.2
verdicts=()
echo "Start-up benchmark: $runs runs per case, medians, display $DISPLAY"
printf '%-30s %10s %7s %7s %10s %10s %9s\n' case "shown ms" ratio "/floor" "close ms" \
  "peak MiB" "cpu ms"
for c in "${cases[@]}"; do
  shown=$(column_of "$c" 1)
  close=$(column_of "$c" 2)
  peak_mib=$(awk -v k="$(column_of "$c" 3)" 'BEGIN { printf "%.1f", k / 1024 }')
  cpu=$(column_of "$c" 4)
  ratio=$(awk -v a="$shown" -v b="$base_shown" 'BEGIN { printf "%.2f", a / b }')
  over_floor=$(awk -v a="$shown" -v b="$floor_shown" 'BEGIN { printf "%.2f", a / b }')
  printf '%-30s %10s %7s %7s %10s %10s %9s\n' "${label[$c]}" "$shown" "$ratio" "$over_floor" \
    "$close" "$peak_mib" "$cpu"
  if [ -n "${BRISVANE_BENCH_FIGURES:-}" ]; then
    printf 'start, %s: %s\t%s\n' "${label[$c]}" "shown ms" "$shown" "${label[$c]}" "shown / xmessage" \
      "$ratio" "${label[$c]}" "peak MiB" "$peak_mib" "${label[$c]}" "cpu ms" "$cpu" \
      >>"$BRISVANE_BENCH_FIGURES"
    if [ "$c" = empty ] || [ "$c" = floortext ]; then
      printf 'start, %s: %s\t%s\n' "${label[$c]}" "shown / toolkit floor" "$over_floor" \
        >>"$BRISVANE_BENCH_FIGURES"
    fi
  fi
  if [ -n "${ratio_goal[$c]:-}" ]; then
    verdicts+=("$(awk -v r="$ratio" -v rg="${ratio_goal[$c]}" -v m="$peak_mib" \
      -v mg="${memory_goal[$c]}" -v name="${label[$c]}" 'BEGIN {
        printf "%s: shown in %.2fx the baseline (goal <= %dx: %s), peak %.1f MiB (goal <= %d MiB: %s)",
          name, r, rg, (r <= rg ? "met" : "MISSED"), m, mg, (m <= mg ? "met" : "MISSED") }')")
  fi
  if [ "$c" = empty ]; then
    verdicts+=("$(awk -v r="$over_floor" -v g="$floor_goal" -v name="${label[$c]}" 'BEGIN {
        printf "%s: shown in %.2fx the toolkit floor (goal <= %.1fx: %s)",
          name, r, g, (r <= g ? "met" : "MISSED") }')")
  fi
done
printf '%s\n' "${verdicts[@]}"
