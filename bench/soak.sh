#!/usr/bin/env bash
# A day in the field, shortened: the program's own main window, offscreen,
# with the signal and spectrum views open and the refresh step redrawing
# them, records from the simulated module (32 channels, 200 kHz in all,
# counter pattern, real time) for ten minutes in recording mode 0 (to a
# file) and in mode 1 (into memory), the two side by side. Not run by CI.
#
#   bash bench/soak.sh [build folder]      (default build/release)
#
# KELVORA_SOAK_SECONDS shortens or lengthens the run (default 600), then as
# long again with the machine busy (KELVORA_SOAK_BUSY_SECONDS to change);
# KELVORA_SOAK_SERIAL=1 runs the modes one after the other. Each mode prints
# one line with its four figures against their goals: frames lost or
# doubled (0), the program's own memory growth after the first minute, from
# its allocator (< 1 MiB; the resident growth of the quiet part beside it),
# the longest gap between pump ticks (<= 100 ms) and the stop (<= 500 ms),
# then a line on what filled that gap (the largest event handler in it:
# the pump tick, the refresh step, a view's picture, the settings store
# writing its file out; all handlers together; the rest) and one with the
# longest handlers by name (none over 50 ms), each in wall time and in the
# interface thread's own CPU time (which a wait for a core on a busy machine
# does not lengthen), with the count over 50 ms in each; and the start's
# longest hold of the event loop between two of its turns and its longest
# stretch between events (the command and the handlers of its first
# seconds), in both clocks (goal: <= 20 ms of thread CPU).
set -euo pipefail

build=${1:-build/release}
bench="$build/bin/bench_acquisition_run"
[ -x "$bench" ] || { echo "no $bench: build the target bench_acquisition_run first" >&2; exit 1; }
export KELVORA_SOAK_SECONDS=${KELVORA_SOAK_SECONDS:-600}
export KELVORA_SOAK_VIEWS=1
export QT_QPA_PLATFORM=offscreen
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {
  "$bench" --benchmark_filter="$1" >"$out/$2.txt" 2>"$out/$2.err" || true
}

echo "soak: ${KELVORA_SOAK_SECONDS} s per mode, signal and spectrum views open"
if [ "${KELVORA_SOAK_SERIAL:-0}" = 1 ]; then
  run BM_RunRecordingToFile mode0
  run BM_RunMonitoring mode1
else
  run BM_RunRecordingToFile mode0 &
  run BM_RunMonitoring mode1 &
  wait
fi

status=0
for m in mode0 mode1; do
  line=$(grep '^soak mode' "$out/$m.txt" || true)
  if [ -z "$line" ]; then
    echo "$m: no result" >&2
    tail -5 "$out/$m.err" >&2 || true
    status=1
    continue
  fi
  echo "$line"
  grep -E "^  (the longest (gap|handlers)|the start|the program's handlers)" "$out/$m.txt" || true
  grep '^BM_' "$out/$m.txt" || true
done
exit $status
