#!/usr/bin/env bash
# Set up, build and run the whole test suite headless: once in a release build
# (and check its Debian package), once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then a short run of each fuzz target
# (FUZZ_SECONDS each, default 45; 0 skips them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
# The Debian package of that build: lintian's errors fail, its warnings are shown.
(cd build && cpack -G DEB >/dev/null)
lintian --fail-on error build/textsplit_*.deb

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTEXTSPLIT_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

if [ "${FUZZ_SECONDS:-45}" != 0 ]; then
    # The same seed each time: the suite repeats one short run; scripts/fuzz.sh
    # on its own explores anew.
    FUZZ_SEED="${FUZZ_SEED:-1}" scripts/fuzz.sh "${FUZZ_SECONDS:-45}"
fi
