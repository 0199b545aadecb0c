#!/usr/bin/env bash
# Set up, build and start the program. Extra arguments go to the program (e.g. frm=FileJoinForm).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
exec build/app/textsplit "$@"
