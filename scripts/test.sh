#!/usr/bin/env bash
# Installs what is missing, builds the player twice (build/: the normal build; build-asan/:
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test suite of both inside a
# virtual desktop of their own, so that the suites labelled x11 have their X server, window
# manager and notification area. Exits non-zero if any build or test fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=2

"$root/scripts/install-deps.sh"

echo "== Normal build (build/)"
cmake -S "$root" -B "$root/build" -DBRISVANE_TESTS=ON -DBRISVANE_SANITIZE=OFF >/dev/null
cmake --build "$root/build" -j"$jobs"

echo "== Sanitizer build (build-asan/)"
# Debug: the sanitizer build is compiled without optimisation, which also keeps it quick to build.
cmake -S "$root" -B "$root/build-asan" -DBRISVANE_TESTS=ON -DBRISVANE_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build-asan" -j"$jobs"

# Leak detection is off: GLib, GStreamer and fontconfig keep global caches for the life of the
# process and free them never, which the leak checker reports as leaks. Every other
# AddressSanitizer and UndefinedBehaviorSanitizer error fails the test.
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$root/scripts/with-virtual-desktop.sh" "$root/scripts/run-test-suites.sh" \
  "$root/build" "$root/build-asan"
