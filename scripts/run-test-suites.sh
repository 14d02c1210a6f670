#!/usr/bin/env bash
# Runs every test of the given build folders with CTest and prints each summary, one suite at a
# time: several suites start sound servers, compositors and the real program, and timing checks
# of one must not pay for another running beside it. The x11 suites share one display.
# Exits non-zero if any test of any folder failed.
# Usage: scripts/run-test-suites.sh BUILD_FOLDER...
set -uo pipefail

failed=()
for build in "$@"; do
  name=$(basename "$build")
  echo "== Tests of $name (offscreen)"
  ctest --test-dir "$build" --output-on-failure -LE x11 || failed+=("$name (offscreen)")
  echo "== Tests of $name (x11, on $DISPLAY)"
  ctest --test-dir "$build" --output-on-failure -L x11 || failed+=("$name (x11)")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed in: $*"
