#!/usr/bin/env bash
# Builds Tonvale (installing whatever is missing) and starts it.
#
#   bash tools/run-app.sh            against the Tonvale service
#   bash tools/run-app.sh --demo     against the local stand-in service on 127.0.0.1:18474,
#                                    which this starts too; paste the token "demo-token"
set -euo pipefail

cd "$(dirname "$0")/.."
bash .ci/install-deps

jobs=$(nproc)

if [ "${1:-}" = "--demo" ]; then
    cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DTONVALE_API_FRONT=http://127.0.0.1:18474/ \
          -DTONVALE_API_INFER=http://127.0.0.1:18474/v1/upload-infer/ \
          -DTONVALE_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build build/demo -j"$jobs" --target Tonvale_Standalone tonvale-standin

    build/demo/tools/tonvale-standin --port 18474 --token demo-token &
    standin=$!
    trap 'kill $standin 2>/dev/null || true' EXIT

    build/demo/Tonvale_artefacts/Release/Standalone/Tonvale
    exit
fi

cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTONVALE_BUILD_TESTS=OFF -DTONVALE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/app -j"$jobs" --target Tonvale_Standalone

exec build/app/Tonvale_artefacts/Release/Standalone/Tonvale
