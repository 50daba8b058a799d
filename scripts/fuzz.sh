#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, seeds them, and runs each for SECONDS (default 60):
# one after the other, or all at once (one core each) with VOREL_FUZZ_PARALLEL=1. Seeds: PKCS#12 files
# made now, and the texts the fake gateway sends while the Python tests run (so the module must be
# built and installed first: scripts/test.sh). Exits non-zero when a target finds a crash, a leak or a
# hang; the input that shows it is kept in build/fuzz/findings. With CI=true warnings are errors, as in
# scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
py=${PYTHON:-python3}
jobs=${VOREL_JOBS:-$(nproc 2>/dev/null || echo 2)}
targets=(p12_reader incoming_text reply_readers line_machine)
werror=${VOREL_WERROR:-$([ "${CI:-}" = true ] && echo ON || echo OFF)}

bash scripts/setup.sh

cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVOREL_BUILD_FUZZERS=ON -DVOREL_BUILD_MODULE=OFF \
      -DVOREL_BUILD_TESTS=OFF -DVOREL_WERROR="$werror" >/dev/null
cmake --build build/fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

seeds=build/fuzz/seeds
if [ ! -d "$seeds/p12" ]; then
  tmp=$(mktemp -d)
  "$py" p12/tests/make_pfx_files.py "$tmp" >/dev/null
  mkdir -p "$seeds/p12.tmp" && cp "$tmp"/*.p12 "$seeds/p12.tmp/" && mv "$seeds/p12.tmp" "$seeds/p12"
  rm -rf "$tmp"
fi
if [ ! -d "$seeds/texts" ]; then
  testkit="$root/build/release/testkit"
  if [ ! -d "$testkit" ] || ! (cd /tmp && "$py" -c "import _vorel_qon" 2>/dev/null); then
    echo "fuzz.sh: the gateway texts are captured from the Python tests: run scripts/test.sh first" >&2
    exit 1
  fi
  rm -rf "$seeds/texts.tmp"
  # The tests are judged by scripts/test.sh; here a failing one only means fewer seeds.
  VOREL_FUZZ_CAPTURE="$root/$seeds/texts.tmp" PYTHONPATH="$root/fuzz:$testkit${PYTHONPATH:+:$PYTHONPATH}" \
    "$py" -m pytest -q -p capture_texts -p no:cacheprovider binding/tests >build/fuzz/capture.log 2>&1 ||
    echo "fuzz.sh: some Python tests failed while capturing the gateway texts (build/fuzz/capture.log)" >&2
  compgen -G "$seeds/texts.tmp/*" >/dev/null ||
    { echo "fuzz.sh: no gateway text was captured (build/fuzz/capture.log)" >&2; exit 1; }
  mv "$seeds/texts.tmp" "$seeds/texts"
fi
echo "fuzz seeds: $(ls "$seeds/p12" | wc -l) PKCS#12 files, $(ls "$seeds/texts" | wc -l) gateway texts"

findings=build/fuzz/findings
mkdir -p "$findings"
run() {  # target name, seed folder, extra options
  local name=$1 seed=$2; shift 2
  local corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  build/fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$name-" "$@" "$corpus" "$seed" \
    >"build/fuzz/$name.log" 2>&1
}
start() {  # target name
  case $1 in
    p12_reader) run p12_reader "$seeds/p12" ;;
    incoming_text) run incoming_text "$seeds/texts" -dict=fuzz/json.dict ;;
    reply_readers) run reply_readers "$seeds/texts" -dict=fuzz/json.dict ;;
    line_machine) mkdir -p "$seeds/none" && run line_machine "$seeds/none" ;;
  esac
}

failed=()
if [ "${VOREL_FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for t in "${targets[@]}"; do start "$t" & pids+=($!); done
  for i in "${!targets[@]}"; do wait "${pids[$i]}" || failed+=("${targets[$i]}"); done
else
  for t in "${targets[@]}"; do start "$t" || failed+=("$t"); done
fi

for t in "${targets[@]}"; do
  echo "fuzz_$t: $(grep -E '^stat::number_of_executed_units' "build/fuzz/$t.log" | awk '{print $2}') runs," \
       "$(ls "build/fuzz/corpus/$t" | wc -l) inputs in the corpus"
done
if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "--- fuzz_$t found a fault (build/fuzz/$t.log):" >&2
    grep -v -E '^(#[0-9]+|INFO:|Done )' "build/fuzz/$t.log" | tail -60 >&2
  done
  echo "fuzz: $(( ${#targets[@]} - ${#failed[@]} )) passed, ${#failed[@]} failed"
  exit 1
fi
echo "fuzz: ${#targets[@]} passed, 0 failed"
