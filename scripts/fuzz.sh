#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) in build-fuzz and runs each
# for SECONDS (default 600), starting from the seed corpus in fuzz/corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: settings sizetext decode split join
# What a run adds to the corpus stays in build-fuzz/corpus; a crash or failed
# check leaves its input in build-fuzz/findings/TARGET/ and fails the script.
# Replay one: build-fuzz/fuzz/fuzz_TARGET build-fuzz/findings/TARGET/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(settings sizetext decode split join)

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DTEXTSPLIT_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
# The targets write their scratch files many times a second: into memory when it
# can, in a folder of this run that goes when it ends (a target never removes its own).
tmproot="${TMPDIR:-/tmp}"
if [ -w /dev/shm ]; then tmproot=/dev/shm; fi
TMPDIR="$(mktemp -d "$tmproot/textsplit-fuzz.XXXXXX")"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
# Inputs larger than this say nothing more and make a run slow (a part per byte).
declare -A maxlen=([settings]=4096 [sizetext]=64 [decode]=4096 [split]=1024 [join]=2048)

# FUZZ_SEED fixes libFuzzer's seed, so that a short run repeats itself; without
# it every run explores anew.
seed=()
if [ -n "${FUZZ_SEED:-}" ]; then seed=(-seed="$FUZZ_SEED"); fi

failed=()
for t in "${targets[@]}"; do
    corpus="build-fuzz/corpus/$t"
    findings="build-fuzz/findings/$t"
    mkdir -p "$corpus" "$findings"
    log="build-fuzz/fuzz-$t.log"
    echo "== fuzz_$t for ${seconds}s"
    # -timeout: one input that takes this long is a finding too.
    if "build-fuzz/fuzz/fuzz_$t" "$corpus" "fuzz/corpus/$t" \
        -max_total_time="$seconds" -max_len="${maxlen[$t]}" -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 "${seed[@]}" >"$log" 2>&1; then
        grep -E '^Done [0-9]+ runs' "$log" || tail -n 3 "$log"
    else
        tail -n 40 "$log"
        echo "fuzz_$t: FINDING, input in $findings/ (log $log)"
        failed+=("$t")
    fi
done
if ((${#failed[@]})); then
    echo "fuzz findings: ${failed[*]}" >&2
    exit 1
fi
