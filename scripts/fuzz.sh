#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs each one, by default for 10 minutes, printing per target its
# executions and its coverage (the edges and features libFuzzer counts). Any crash, leak,
# undefined behaviour, time-out or out-of-memory fails the run; the input that caused it is
# kept in build-fuzz/artifacts/<target>/ (minimize it with the fuzzer's -minimize_crash=1 and
# add it to fuzz/regressions/<target>/, which every run replays first).
#
#   scripts/fuzz.sh [--seconds N] [--jobs N] [--build-only] [TARGET...]
#   scripts/fuzz.sh --smoke        the CI run: 20 s per target, four at a time
#
# Targets are named without "_fuzzer" (html, sync_answer, ...); all by default. What a run
# finds stays in build-fuzz/corpus/<target>/, so the next run goes on from there.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET=600
JOBS=1
BUILD_ONLY=false
TARGETS=()
while (($# > 0)); do
  case "$1" in
    --seconds) SECONDS_PER_TARGET="$2"; shift 2 ;;
    --jobs) JOBS="$2"; shift 2 ;;
    --smoke) SECONDS_PER_TARGET=20; JOBS=4; shift ;;
    --build-only) BUILD_ONLY=true; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) TARGETS+=("$1"); shift ;;
  esac
done

bash scripts/install-deps.sh --fuzz
BUILD_DIR=${ZV_FUZZ_BUILD_DIR:-build-fuzz}
CXX_COMPILER=${ZV_FUZZ_CXX:-clang++-16}
started=$(date +%s)
cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$CXX_COMPILER" \
    -DZV_FUZZ=ON \
    -DZV_COMPANY_PROFILE="$PWD/profiles/development.cmake" >/dev/null
cmake --build "$BUILD_DIR" --target zv_fuzzers
built=$(date +%s)
echo "fuzz build: $((built - started)) s"
if [[ $BUILD_ONLY == true ]]; then
  exit 0
fi

if ((${#TARGETS[@]} == 0)); then
  for f in fuzz/*_fuzzer.cpp; do
    f=${f#fuzz/}
    TARGETS+=("${f%_fuzzer.cpp}")
  done
fi

SEEDS="$BUILD_DIR/seeds"
rm -rf "$SEEDS"
"$BUILD_DIR/fuzz/zv_fuzz_seeds" "$SEEDS"

dictionary_of() {
  case "$1" in
    html|markdown) echo fuzz/html.dict ;;
    identifiers|olm_decrypt) echo "" ;;
    *) echo fuzz/matrix_json.dict ;;
  esac
}

LOGS="$BUILD_DIR/fuzz-logs"
mkdir -p "$LOGS"
run_target() {
  local target=$1
  local corpus="$BUILD_DIR/corpus/$target" artifacts="$BUILD_DIR/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  local inputs=("$corpus")
  for extra in "$SEEDS/$target" "fuzz/corpus/$target" "fuzz/regressions/$target"; do
    [[ -d $extra ]] && inputs+=("$extra")
  done
  local dict
  dict=$(dictionary_of "$target")
  # The limits are generous for a loaded machine: one input may take 60 s, 2 GB. The outer
  # time-out only catches a fuzzer that never comes back (its own limit ends it first).
  local status=0
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  QT_QPA_PLATFORM=offscreen \
    timeout --kill-after=30 $((SECONDS_PER_TARGET + 300)) \
    "$BUILD_DIR/fuzz/${target}_fuzzer" \
      -max_total_time="$SECONDS_PER_TARGET" -timeout=60 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" \
      ${dict:+-dict="$dict"} "${inputs[@]}" >"$LOGS/$target.log" 2>&1 || status=$?
  echo "$status" >"$LOGS/$target.status"
}

running=0
for target in "${TARGETS[@]}"; do
  if [[ ! -x "$BUILD_DIR/fuzz/${target}_fuzzer" ]]; then
    echo "no fuzz target $target" >&2
    exit 2
  fi
  rm -f "$LOGS/$target.status"
  run_target "$target" &
  running=$((running + 1))
  if ((running >= JOBS)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
printf '%-18s %12s %9s %9s %8s  %s\n' target executions coverage features corpus result
for target in "${TARGETS[@]}"; do
  log="$LOGS/$target.log"
  status=$(cat "$LOGS/$target.status" 2>/dev/null || echo "?")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
  result=ok
  if [[ $status != 0 ]] || grep -qE '^==[0-9]+==ERROR|runtime error:|^SUMMARY: ' "$log"; then
    result="FAILED (status $status, log $log)"
    failed=1
  fi
  printf '%-18s %12s %9s %9s %8s  %s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" \
    "${corp:-?}" "$result"
done
for target in "${TARGETS[@]}"; do
  if grep -qE '^==[0-9]+==ERROR|runtime error:|^SUMMARY: |^==[0-9]+== ERROR' "$LOGS/$target.log" ||
     [[ $(cat "$LOGS/$target.status" 2>/dev/null) != 0 ]]; then
    echo "---- $target"
    grep -E -A25 'runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)' \
      "$LOGS/$target.log" | head -60 || tail -40 "$LOGS/$target.log"
    ls "$BUILD_DIR/artifacts/$target" 2>/dev/null | sed 's/^/  input: /'
  fi
done
echo "fuzz run: $(($(date +%s) - built)) s"
exit $failed
