#!/usr/bin/env bash
# Folder-scan benchmark: "Add All FLAC File(s) In Folder" on a tree of 10,000 FLAC files in
# 1,000 folders, on a shown window inside a virtual X desktop (so the list really repaints as
# it fills), beside `find` walking and stat-ing the same tree in the same run.
#
# Usage: bench/playlist.sh [BUILD_FOLDER] [ROUNDS] [ARTISTS]
#   BUILD_FOLDER  a build configured by this script (default: build-bench/ at the top)
#   ROUNDS        rounds of the comparison (default 3; the figures are medians)
#   ARTISTS       artist folders of 100 albums of 10 files (default 10; 100 for 100,000 files)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
rounds=${2:-3}
artists=${3:-10}

if [ -z "${BRISVANE_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DBRISVANE_BENCH=ON -DBRISVANE_TESTS=OFF \
    -DBRISVANE_SANITIZE=OFF >/dev/null
  cmake --build "$build" --target playlist_scan -j2 >/dev/null
fi

QT_QPA_PLATFORM=xcb "$root/scripts/with-virtual-desktop.sh" "$build/bench/playlist_scan" "$rounds" "$artists"
