#!/usr/bin/env bash
# Builds Tonvale (installing whatever is missing) and starts it.
#
#   bash tools/run-app.sh
set -euo pipefail

cd "$(dirname "$0")/.."
bash .ci/install-deps

cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTONVALE_BUILD_TESTS=OFF -DTONVALE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/app -j"$(nproc)" --target Tonvale_Standalone

exec build/app/Tonvale_artefacts/Release/Standalone/Tonvale
