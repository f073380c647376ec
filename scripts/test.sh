#!/usr/bin/env bash
# Sets up, builds and runs the whole Kelvora test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The program and the tests; the benchmarks, which no test runs, are built by
# the start command (scripts/run.sh) and by hand (bench/README.md).
KELVORA_BUILD_TARGETS='Kelvora kelvora_tests' bash scripts/build.sh
BUILD_DIR=${KELVORA_BUILD_DIR:-build/release}
export QT_QPA_PLATFORM=offscreen
# Every test names its own log folder; anything that does not writes here,
# never beside the built program in the source tree.
LOG_DIR=$(mktemp -d)
trap 'rm -rf "$LOG_DIR"' EXIT
export KELVORA_LOG_DIR="$LOG_DIR"
(cd "$BUILD_DIR" && ctest --output-on-failure --timeout 600 -j "$(nproc)")

# The tests of what writes and reads files (reports, data files) again under
# the engineers' locale, ru_RU.UTF-8 (setup makes it): the numbers in the
# files keep their point, and the workbooks are read back by openpyxl. (The
# hostile and very large files tell nothing more here.)
(cd "$BUILD_DIR" && KELVORA_TEST_LOCALE=ru_RU.UTF-8 ctest --output-on-failure --timeout 600 -j "$(nproc)" \
  -L files -E 'HostileFiles|Above4GiB|FuzzSeeds')

# The address sanitizer's run takes every test of the folders whose code runs threads
# or reads outside input: the library, core and the model (the settings
# store, the drawing crew and the kept workers among it; the model's tests
# keep their core_ and datafiles_ names), the data files, acquisition, the
# signal view (its strips drawn on the crew) and the reports (their channel
# jobs, reads and workbooks on kept workers). A new test there is in by
# default; left out, by name and with the reason:
# - acquisition_kill_recording, core_single_instance: they start the whole
#   program, which a tree of chosen tests does not build (and the killed
#   program's exit would read as a leak).
# The main window's, views', settings' and tools' tests are not taken: they
# run no thread of ours and read no outside input beyond the data files, and
# building and running their many tests under a sanitizer would not fit the
# two-core time (their layers are built, for the compile check below).
SANITIZE_FOLDERS='(library|core|datafiles|acquisition|signalview|reports)_.*'
SANITIZE_EXCLUDE='acquisition_kill_recording|core_single_instance'

# Those tests again under the address and undefined-behaviour sanitizers
# (gcc). Qt is not instrumented. A write into the locals of a function that
# has returned is caught too (stack use after return). Any report fails the
# run. The tree builds these tests, what they link and the top layer, with
# line tables for the reports but no full debug information. Each test
# executable runs all its cases in one process (a process started under a
# sanitizer costs seconds), so the time limit is an executable's; ctest
# starts the longest first (their seconds: KELVORA_TEST_COSTS in
# tests/CMakeLists.txt), so that none is left running alone on one core at
# the end of a two-core run.
#
# The same tree is the compile check: each of the program's layers is one
# unity unit there, and it builds the top layer besides the tests, so that
# every layer is compiled whole and a name two files of a layer both define
# (a helper or constant in an anonymous namespace, a file-scope
# using-directive) fails the run instead of some later batch of the release
# build. Without the sanitizers' runs (KELVORA_SKIP_SANITIZE=1) the check
# still builds.
SANITIZE_DIR=${KELVORA_SANITIZE_BUILD_DIR:-build/asan}
CC=gcc CXX=g++ cmake -S . -B "$SANITIZE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O1 -g1 -DNDEBUG' -DCMAKE_C_FLAGS_RELWITHDEBINFO='-O1 -g1 -DNDEBUG' \
  -DKELVORA_SANITIZE=ON -DKELVORA_BUILD_PROGRAM=ON -DKELVORA_UNITY_WHOLE_LAYER=ON -DKELVORA_BUILD_BENCH=OFF \
  -DKELVORA_TESTS="$SANITIZE_FOLDERS" -DKELVORA_TESTS_EXCLUDE="$SANITIZE_EXCLUDE" -DKELVORA_TEST_PER_CASE=OFF >/dev/null
if [[ "${KELVORA_SKIP_SANITIZE:-0}" != 1 ]]; then
  cmake --build "$SANITIZE_DIR" --parallel "${KELVORA_JOBS:-$(nproc)}" --target kelvora_tests kelvora_reports
  (cd "$SANITIZE_DIR" &&
    ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1 KELVORA_TEST_TIME_SCALE=2 ctest --output-on-failure --timeout 1800 -j "$(nproc)")
else
  cmake --build "$SANITIZE_DIR" --parallel "${KELVORA_JOBS:-$(nproc)}" --target kelvora_reports
fi

# The same folders' tests under the thread sanitizer (gcc), with the same
# left out for the same reason: a new test there is in by default. Among
# them are the threads of the settings store, the library's monitoring and
# recording, a stop's worker, the record pump, the drawing crew and the
# kept workers (the signal view's strips, the reports' channel jobs and
# reads, a record's read in parts). Their waits and the
# simulated module's clock scale with the sanitizer's slowness. Left out
# besides: the library's computation tests that compare its results with
# plain oracles or closed forms (band bounds, band values, the bands over
# records, views, marks, tracked speeds, transition tones and short records,
# fast paths, spectrum, volume field): they run on the calling thread, and
# the shares of a band's making that the library's crew takes are the same
# code on every record, checked here by the band store's and the work crew's
# tests (bands made on 1, 2, 4 and 8 threads, rooms given back across
# threads). Those sweeps took over half of the run's two-core time; the
# address sanitizer's run keeps them.
# Qt is not instrumented: the test executables (and the program) leave Qt's
# pooled threads and its file lists' file-information thread, which run no
# code of ours, out of the check (program/model/base/QtPoolThreads.h), the tests
# start other programs (openpyxl's read-back, LibreOffice) without forking
# themselves (tests/support/Spawn.h), and scripts/tsan.supp names the few
# reports left by the functions that make them (Qt's pool as it ends,
# glibc's time zone). Every other report
# fails the run, calls our threads make into Qt and GLib included: what our
# threads hand each other goes as copies of its own, never as Qt's
# implicitly shared data, whose reference counts Qt changes in code the
# sanitizer does not see. Its layers are compiled whole too, as the address
# sanitizer's are: each parses Qt's headers once.
if [[ "${KELVORA_SKIP_SANITIZE:-0}" != 1 ]]; then
  TSAN_DIR=${KELVORA_TSAN_BUILD_DIR:-build/tsan}
  TSAN_SUPPRESSIONS=$PWD/scripts/tsan.supp
  CC=gcc CXX=g++ cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O1 -g1 -DNDEBUG' -DCMAKE_C_FLAGS_RELWITHDEBINFO='-O1 -g1 -DNDEBUG' \
    -DKELVORA_SANITIZE_THREAD=ON -DKELVORA_UNITY_WHOLE_LAYER=ON -DKELVORA_BUILD_BENCH=OFF \
    -DKELVORA_TESTS="$SANITIZE_FOLDERS" \
    -DKELVORA_TESTS_EXCLUDE="$SANITIZE_EXCLUDE|library_(band_(bounds|values|record|views|stray_marks|tracking|transition_tones|short_records)|fast_paths|spectrum|volume_field)" \
    -DKELVORA_TEST_PER_CASE=OFF >/dev/null
  cmake --build "$TSAN_DIR" --parallel "${KELVORA_JOBS:-$(nproc)}" --target kelvora_tests
  (cd "$TSAN_DIR" &&
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$TSAN_SUPPRESSIONS" \
    KELVORA_TEST_TIME_SCALE=4 \
    ctest --output-on-failure --timeout 1800 -j "$(nproc)")
  # The routes that make pages ready ahead of their writer again, with the
  # system's fill taken as refused (as before Linux 5.14), so that the host's
  # kernel does not decide which of the two routes is checked.
  (cd "$TSAN_DIR" &&
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$TSAN_SUPPRESSIONS" \
    KELVORA_TEST_TIME_SCALE=4 KELVORA_FORCE_FILL_FALLBACK=1 \
    ctest --output-on-failure --timeout 1800 -j "$(nproc)" \
    -R '^(core_page_block|core_refresh|datafiles_sample_layout|acquisition_record_start)$')
fi

# Fuzzing, bounded: the data-file readers and the channel formulas under
# libFuzzer with address and undefined-behaviour sanitizers, seeded with the
# fixtures the tests write and a few formulas. Any crash, leak or sanitizer
# report fails the run.
if command -v clang++ >/dev/null 2>&1 && [[ "${KELVORA_SKIP_FUZZ:-0}" != 1 ]]; then
  FUZZ_DIR=${KELVORA_FUZZ_BUILD_DIR:-build/fuzz}
  FUZZ_TIME=${KELVORA_FUZZ_SECONDS:-30}
  if [[ ! -f "$FUZZ_DIR/CMakeCache.txt" ]]; then
    CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKELVORA_FUZZ=ON -DKELVORA_BUILD_TESTS=OFF -DKELVORA_BUILD_BENCH=OFF
  fi
  cmake --build "$FUZZ_DIR" --parallel "${KELVORA_JOBS:-$(nproc)}" --target fuzz_klv fuzz_wave fuzz_zen fuzz_dor \
    fuzz_chimport fuzz_formula fuzz_template
  SEEDS=$(mktemp -d)
  trap 'rm -rf "$SEEDS" "$LOG_DIR"' EXIT
  mkdir -p "$SEEDS/klv" "$SEEDS/wave" "$SEEDS/zen" "$SEEDS/dor" "$SEEDS/chimport" "$SEEDS/formula" "$SEEDS/template"
  KELVORA_FUZZ_SEED_DIR="$SEEDS/klv" "$BUILD_DIR/bin/datafiles_klv_format" --gtest_filter='*WriteFuzzSeeds*' >/dev/null
  KELVORA_FUZZ_SEED_DIR="$SEEDS/wave" "$BUILD_DIR/bin/datafiles_wave" --gtest_filter='*WriteFuzzSeeds*' >/dev/null
  KELVORA_FUZZ_SEED_DIR="$SEEDS/zen" "$BUILD_DIR/bin/datafiles_zen_import" --gtest_filter='*WriteFuzzSeeds*' >/dev/null
  KELVORA_FUZZ_SEED_DIR="$SEEDS/dor" "$BUILD_DIR/bin/datafiles_dor_import" --gtest_filter='*WriteFuzzSeeds*' >/dev/null
  KELVORA_FUZZ_SEED_DIR="$SEEDS/chimport" "$BUILD_DIR/bin/datafiles_channel_import" \
    --gtest_filter='*WriteFuzzSeeds*' >/dev/null
  KELVORA_FUZZ_SEED_DIR="$SEEDS/template" "$BUILD_DIR/bin/reports_workbook" --gtest_filter='*WriteFuzzSeeds*' >/dev/null
  i=0
  for f in 'x*2+1' '-x/3' 'x^2' 'exp(x)' 'abs(x-512)\4 mod 7' 'sqr(abs(x))*atn(1)/(2^-3)' \
    '((((x+1)*2)-3)/4)' 'int(log(x+1e3))+sgn(-x)+fix(-2.5)+cos(sin(tan(.5E1)))'; do
    printf '%s' "$f" >"$SEEDS/formula/seed$((i++))"
  done
  # One fuzzer a core at a time: each keeps a whole core for its time.
  fuzz_one() {
    local target=$1 seconds=$FUZZ_TIME max_len=65536
    if [[ $target == formula ]]; then
      seconds=${KELVORA_FUZZ_FORMULA_SECONDS:-20}
      max_len=1024
    fi
    echo "fuzz_$target: ${seconds} s"
    "$FUZZ_DIR/bin/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len="$max_len" -len_control=0 \
      -artifact_prefix="$FUZZ_DIR/fuzz_$target-" "$SEEDS/$target" 2>"$SEEDS/$target.log" || {
      tail -n 60 "$SEEDS/$target.log"
      echo "fuzz_$target failed" >&2
      return 1
    }
  }
  running=0
  failed=0
  for target in klv wave zen dor chimport formula template; do
    if ((running >= $(nproc))); then
      wait -n || failed=1
      running=$((running - 1))
    fi
    fuzz_one "$target" &
    running=$((running + 1))
  done
  while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
  done
  ((failed == 0)) || exit 1
fi
