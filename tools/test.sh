#!/usr/bin/env bash
# Builds Tonvale and runs every test: installs what is missing, builds the test program (its
# service addresses point at the local stand-in service), runs the fuzzers for a bounded time,
# then runs the tests once normally and once under AddressSanitizer and
# UndefinedBehaviorSanitizer, each inside a session with a virtual display and a keyring.
#
#   bash tools/test.sh            everything, as CI runs it
#   FUZZ_SECONDS=10 bash tools/test.sh
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)

bash .ci/install-deps

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}
generator=(-G Ninja)
local_service=(-DTONVALE_API_FRONT=http://127.0.0.1:18473/
               -DTONVALE_API_INFER=http://127.0.0.1:18473/v1/upload-infer/)

step() { printf '\n==== %s\n' "$*"; }

step "build: application with the real service addresses"
cmake -S . -B build/app "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DTONVALE_BUILD_TESTS=OFF -DTONVALE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/app -j"$jobs" --target Tonvale_Standalone

step "build: tests and benchmarks"
cmake -S . -B build/test "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${local_service[@]}" >/dev/null
cmake --build build/test -j"$jobs"

step "build: tests under the sanitizers"
cmake -S . -B build/sanitize "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DTONVALE_SANITIZE=ON \
      -DTONVALE_BUILD_BENCHMARKS=OFF "${local_service[@]}" >/dev/null
cmake --build build/sanitize -j"$jobs"

step "build and run: fuzzers, ${fuzz_seconds} s each"
FUZZ_BUILD_JOBS="$jobs" bash fuzz/run-fuzzers.sh build/fuzz "$fuzz_seconds"

step "test: under the sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/support/ubsan.supp"
tests/support/test-session.sh ctest --test-dir build/sanitize --output-on-failure -j"$jobs"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

step "test"
tests/support/test-session.sh ctest --test-dir build/test --output-on-failure -j"$jobs"
