#!/usr/bin/env bash
# Builds in Release and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRIN_BENCH=ON
cmake --build build-release -j "$(nproc)"
for b in build-release/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
