#!/usr/bin/env bash
# Runs every fuzz target for SECONDS on a copy of its corpus (the corpus in git stays as it is).
# Exits non-zero when a target crashes or any sanitizer reports; the input that did it is kept
# in BUILD_DIR/fuzz-artefacts/<target>/.
#
#   fuzz/run-fuzzers.sh BUILD_DIR SECONDS
#
# A BUILD_DIR that does not exist yet is configured for fuzzing with clang (fuzz targets only);
# an existing one must have been configured with -DTONVALE_BUILD_FUZZERS=ON.
set -euo pipefail

if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi

build_dir=$(realpath -m "$1")
seconds=$2
fuzz_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$fuzz_dir")
targets=(FuzzJsonReader FuzzAddressRepair)

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTONVALE_BUILD_FUZZERS=ON -DTONVALE_BUILD_TESTS=OFF -DTONVALE_BUILD_BENCHMARKS=OFF
fi

cmake --build "$build_dir" --target "${targets[@]}" -j "${FUZZ_BUILD_JOBS:-8}"

# UndefinedBehaviorSanitizer only prints and carries on unless told to stop.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$fuzz_dir/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=()

for target in "${targets[@]}"; do
    corpus="$work/$target"
    artefacts="$build_dir/fuzz-artefacts/$target"
    log="$build_dir/fuzz-artefacts/$target.log"
    mkdir -p "$corpus" "$artefacts"
    cp -R "$fuzz_dir/corpus/$target/." "$corpus/"

    options=(-max_total_time="$seconds" -artifact_prefix="$artefacts/" -print_final_stats=1)
    [ -f "$fuzz_dir/$target.dict" ] && options+=(-dict="$fuzz_dir/$target.dict")

    echo "== $target for ${seconds}s"
    status=0
    "$build_dir/fuzz/$target" "${options[@]}" "$corpus" >"$log" 2>&1 || status=$?

    # A sanitizer that was told to carry on still leaves its report in the log.
    if [ $status -ne 0 ] || grep -qE "runtime error:|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|SUMMARY: " "$log"; then
        echo "!! $target failed (exit $status); see $log" >&2
        grep -E "runtime error:|ERROR: |SUMMARY: |Test unit written to" "$log" >&2 || tail -n 20 "$log" >&2
        failed+=("$target")
    else
        grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$log" | sed "s/^/   /"
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing failed: ${failed[*]}" >&2
    exit 1
fi

echo "fuzzing passed: ${targets[*]}"
