#!/usr/bin/env bash
# Compares the figures of this working tree with those of another revision, measured in the
# same run on one virtual desktop, so that a change that slows something down shows before it
# lands.
#
# It builds the other revision into a scratch folder (build-compare/<revision> at the top) and
# this tree into build-bench/, then runs the benchmarks in interleaved rounds. Each round
# measures three players in an order that turns by one each round: this tree, the other
# revision, and this tree once more. The second run of this tree gives the noise: how far two
# runs of the same program differ on this machine, today. The measuring tools and scripts are
# this tree's for all three, so only the program differs.
#
# Printed for each figure: the median over the rounds for this tree and for the other revision,
# their ratio (this ÷ other: below 1 is faster or smaller), and the noise (the larger of the two
# medians of this tree over the smaller, minus 1, in percent). A ratio further from 1 than the
# noise is a change; one within it is not.
#
# Usage: bench/compare.sh REVISION [ROUNDS]
#   REVISION  any revision git knows (main, HEAD~3, a commit)
#   ROUNDS    interleaved rounds (default 3)
# BRISVANE_COMPARE_BENCHES selects the benchmarks (default "startup gapless latency").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
revision=${1:?usage: bench/compare.sh REVISION [ROUNDS]}
rounds=${2:-3}
benches=${BRISVANE_COMPARE_BENCHES:-startup gapless latency}
commit=$(git -C "$root" rev-parse --verify --short "$revision^{commit}")
current_build="$root/build-bench"
other_root="$root/build-compare/$commit"

build_with_benchmarks() { # SOURCE BUILD TARGETS...
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -DBRISVANE_BENCH=ON -DBRISVANE_TESTS=OFF \
    -DBRISVANE_SANITIZE=OFF >/dev/null
  cmake --build "$build" --target "$@" -j2 >/dev/null
}

if [ -z "${BRISVANE_COMPARE_BUILT:-}" ]; then
  echo "building this tree and $revision ($commit)" >&2
  build_with_benchmarks "$root" "$current_build" brisvane startup_mapwatch startup_floor sound_onset
  if [ ! -x "$other_root/build/src/brisvane" ]; then
    rm -rf "$other_root/source"
    mkdir -p "$other_root/source"
    git -C "$root" archive "$commit" | tar -x -C "$other_root/source"
    build_with_benchmarks "$other_root/source" "$other_root/build" brisvane
  fi
  export BRISVANE_COMPARE_BUILT=1
  if [ -z "${DISPLAY:-}" ]; then
    exec "$root/scripts/with-virtual-desktop.sh" "$0" "$@"
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A program=([this]="$current_build/src/brisvane" [other]="$other_root/build/src/brisvane"
  [this-again]="$current_build/src/brisvane")
players=(this other this-again)

run_benchmark() { # NAME PLAYER
  local figures="$work/$2.figures"
  local -x BRISVANE_BENCH_BUILT=1 BRISVANE_BENCH_PROGRAM="${program[$2]}" \
    BRISVANE_BENCH_FIGURES="$figures"
  case $1 in
  startup) "$root/bench/startup.sh" "$current_build" 3 >/dev/null ;;
  gapless) "$root/bench/gapless.sh" "$current_build" >/dev/null ;;
  latency) "$root/bench/latency.sh" "$current_build" 5 >/dev/null ;;
  *)
    echo "no benchmark called $1" >&2
    exit 2
    ;;
  esac
}

for ((round = 1; round <= rounds; round++)); do
  for ((j = 0; j < ${#players[@]}; j++)); do
    player=${players[$(((round + j) % ${#players[@]}))]}
    for bench in $benches; do
      echo "round $round/$rounds: $bench, $player" >&2
      run_benchmark "$bench" "$player"
    done
  done
done

# Medians per figure and player, then one line per figure in the order the figures came.
echo "Compared with $revision ($commit): $rounds interleaved rounds, medians"
awk -F'\t' '
  FNR == 1 { player = FILENAME; sub(/.*\//, "", player); sub(/\.figures$/, "", player) }
  {
    if (!($1 in seen)) { seen[$1] = 1; order[++figures] = $1 }
    n = ++count[$1, player]; value[$1, player, n] = $2
  }
  function median(figure, who,    n, i, j, t, v) {
    n = count[figure, who]
    if (n == 0) return ""
    for (i = 1; i <= n; i++) v[i] = value[figure, who, i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  END {
    printf "%-52s %10s %10s %8s %7s\n", "figure", "this", "other", "ratio", "noise"
    for (i = 1; i <= figures; i++) {
      f = order[i]; a = median(f, "this"); b = median(f, "other"); c = median(f, "this-again")
      ratio = (b != "" && b + 0 != 0) ? sprintf("%.2f", a / b) : "-"
      low = a < c ? a : c; high = a < c ? c : a
      noise = (low + 0 != 0) ? sprintf("%.0f%%", (high / low - 1) * 100) : "-"
      printf "%-52s %10s %10s %8s %7s\n", f, a, b, ratio, noise
    }
  }' "$work"/this.figures "$work"/other.figures "$work"/this-again.figures
