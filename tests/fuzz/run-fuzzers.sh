#!/usr/bin/env bash
# Runs the fuzz targets under libFuzzer with the address and undefined-behaviour sanitizers: builds them
# with clang in build/fuzz (the "fuzz" preset), then runs each in turn for the given time, starting from
# its committed inputs (tests/fuzz/corpus/TARGET) and the inputs earlier runs found
# (build/fuzz/corpus/TARGET). A failing input is written to build/fuzz/findings/TARGET/ and the script
# ends with status 1 after the other targets have run; replay one with build/fuzz/bin/fuzz_TARGET FILE.
#
#   tests/fuzz/run-fuzzers.sh [-t SECONDS] [-j JOBS] [TARGET...]
#
# -t: seconds per target (default 60); -j: build jobs (default 2). Without targets all of them run.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=60
jobs=2
while getopts "t:j:h" option; do
    case $option in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *)
        sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))

all=(update_answer services_file installation_file client_id settings_file scene_reader face_cutting)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=("${all[@]}")
fi

build=$root/build/fuzz
cmake --preset fuzz -S "$root" >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

status=0
summary=()
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    log=$build/fuzz-$target.log
    echo "== $target: $seconds s"
    # New inputs go to the first folder; the committed ones are only read.
    if "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/tests/fuzz/corpus/$target" \
        >"$log" 2>&1; then
        result="no finding"
    else
        result="FINDING (see $log and $findings/)"
        status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
    summary+=("$target: ${runs:-?} runs, ${coverage:-cov: ?}, $(find "$corpus" -type f | wc -l) inputs kept, $result")
    echo "${summary[-1]}"
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
