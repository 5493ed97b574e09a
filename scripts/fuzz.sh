#!/bin/bash
# Fuzzing: builds the libFuzzer harnesses of fuzz/ with clang and the
# sanitizers in build-fuzz/, writes their seed corpora with our own writers
# and runs every harness for SECONDS (default 30) on its corpus. Fails when
# any harness reports a crash, leak, timeout or sanitizer error; prints the
# executions of each harness and their total. Needs clang and
# libclang-rt-dev (scripts/setup.sh installs them).
#
#   scripts/fuzz.sh [SECONDS]
#
# VEXA_FUZZ_JOBS sets the build's parallel jobs (default: every core);
# VEXA_FUZZ_ONLY="dicom qrplane" runs only the named harnesses;
# VEXA_FUZZ_ARGS passes more libFuzzer options to every harness.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: scripts/fuzz.sh [SECONDS]" >&2
    exit 2
fi
build="$root/build-fuzz"
harnesses=(dicom qrplane qrimage csvline printedlist viewerfile settingsfile listfile databaselocation pageimage multipage)
if [ -n "${VEXA_FUZZ_ONLY:-}" ]; then
    read -r -a harnesses <<<"$VEXA_FUZZ_ONLY"
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DVEXA_BUILD_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vexa_fuzz -j"${VEXA_FUZZ_JOBS:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: see scripts/test-sanitizers.sh (clang 14's runtime
# misreads some dynamic TLS blocks and LeakSanitizer's tracer then crashes).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:symbolize=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks inside Qt's and the system's own libraries only; never our code.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"

rm -rf "$build/corpus"
"$build/bin/vexa_makeseeds" "$build/corpus"
mkdir -p "$build/logs"

failed=()
total=0
summary=()
for name in "${harnesses[@]}"; do
    corpus="$build/corpus/$name"
    artifacts="$build/artifacts/$name"
    log="$build/logs/$name.log"
    mkdir -p "$corpus" "$artifacts"
    seeds=$(find "$corpus" -type f | wc -l)
    echo "== $name: $seeds seeds, ${seconds}s"
    status=0
    "$build/bin/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/" ${VEXA_FUZZ_ARGS:-} "$corpus" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
    if [ "$status" -ne 0 ] || [ -z "$runs" ] \
        || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' "$log"; then
        failed+=("$name")
        echo "   FAILED (exit $status); log: $log"
        grep -E -m 5 'ERROR:|runtime error:|SUMMARY:|Test unit written' "$log" | sed 's/^/   /' || true
        runs="${runs:-0}"
    fi
    total=$((total + runs))
    summary+=("$(printf '%-14s %12s runs' "$name" "$runs")")
done

echo
echo "Executions (${seconds}s each):"
printf '  %s\n' "${summary[@]}"
printf '  %-14s %12s runs\n' total "$total"
if [ "${#failed[@]}" -ne 0 ]; then
    echo "Failed: ${failed[*]}" >&2
    exit 1
fi
