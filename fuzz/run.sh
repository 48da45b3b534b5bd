#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a few seconds on its corpus under
# AddressSanitizer. New inputs go to a scratch folder; the corpus in the tree stays as it is.
# Usage: fuzz/run.sh [seconds per target, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-5}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVELTRIN_FUZZ=ON -DVELTRIN_QT=OFF -DVELTRIN_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$JOBS" --target fuzz_targets

scratch=$(mktemp -d /tmp/veltrin-fuzz-run-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
for name in project_file model_payload draw_payload settings_store dxf_file; do
  mkdir -p "$scratch/$name"
  echo "fuzz: $name for ${SECONDS_EACH}s"
  build-fuzz/fuzz/fuzz_$name -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$scratch/$name-" "$scratch/$name" "fuzz/corpus/$name" \
    2>"$scratch/$name.log" || { tail -60 "$scratch/$name.log"; exit 1; }
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$scratch/$name.log" | tr '\n' ' '
  echo
done
