#!/usr/bin/env bash
# X.PC session performance beside the link's own figure, measured in the same minutes:
# first the link as xpclink moves a file (two processes over modemsim's paced null-modem
# cable, the way the link's figure was taken), then bench_xpc_sessions (the link again in one
# process as the sessions' reference, sessions with 1 and 15 channels, echo round trips, 100
# channels in the enhanced format). Goodput is bytes per second over the line rate (bit/s
# divided by 10).
#
# usage: bench/xpc_sessions_compare.sh BUILD_DIR [LINE_SECONDS] [BER]
#   LINE_SECONDS  seconds of line time each goodput run moves (default 30)
#   BER           the line's bit error rate (default 0)
# Nothing is left behind: the run's directory, modemsim and the namespaces go at the end.
set -euo pipefail

usage="usage: bench/xpc_sessions_compare.sh BUILD_DIR [LINE_SECONDS] [BER]"
build="$(cd "${1:?$usage}" && pwd)"
seconds="${2:-30}"
ber="${3:-0}"
bin="$build/bin"
for p in xpclink modemsim vlshm bench_xpc_sessions; do
    [ -x "$bin/$p" ] || { echo "xpc_sessions_compare: $bin/$p missing (build first)" >&2; exit 1; }
done
work="$(mktemp -d /tmp/vorlin-xpc-sessions-XXXXXX)"
sim=""
cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null || true
    for side in a b; do "$bin/vlshm" clean "xpcsc$$$side" >/dev/null 2>&1 || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# One file over xpclink at a bit rate; prints the goodput over the line rate.
link_run() {  # link_run BPS
    local bps="$1" bytes
    bytes=$(python3 -c "print(int($seconds * $bps / 10))")
    rm -rf "$work/run"
    mkdir -p "$work/run/a" "$work/run/b" "$work/run/com/a" "$work/run/com/b"
    head -c "$bytes" /dev/urandom >"$work/run/in.bin"
    for side in a b; do
        printf 'XPC_PORTS=COM1\nXPC_PORT_COM1=1,0,0,0,4096,%s,0\n' "$bps" >"$work/run/$side/vorlin.ini"
    done
    "$bin/modemsim" --null --line "a=$work/run/com/a/COM1" --line "b=$work/run/com/b/COM1" \
        --bps "$bps" --ber "$ber" --seed 3 >"$work/run/sim.out" 2>&1 &
    sim=$!
    for _ in $(seq 1 200); do grep -q ready "$work/run/sim.out" 2>/dev/null && break; sleep 0.01; done
    side_env() {
        echo "VLCORE_NS=xpcsc$$$1 VLCORE_DATA=$work/run/$1 VLCORE_LOG=$work/run/$1" \
            "VLCORE_HOME=$work/run/$1 VORLIN_INI=$work/run/$1/vorlin.ini" \
            "VLCORE_COMDIR=$work/run/com/$1"
    }
    env $(side_env a) "$bin/xpclink" --port COM1 --answer --receive "$work/run/out.bin" \
        --timeout 600 >"$work/run/a.out" 2>&1 &
    local answer=$!
    env $(side_env b) "$bin/xpclink" --port COM1 --originate --send "$work/run/in.bin" \
        --timeout 600 >"$work/run/b.out" 2>&1 || true
    wait "$answer" || true
    kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null || true
    sim=""
    if ! cmp -s "$work/run/in.bin" "$work/run/out.bin"; then
        echo "xpclink at $bps bit/s: the file differs" >&2
        cat "$work/run/a.out" "$work/run/b.out" >&2
        return 1
    fi
    tail -n 1 "$work/run/a.out" | python3 -c "
import re, sys
line = sys.stdin.read()
m = dict(re.findall(r'(\w+)=([0-9.]+)', line))
b, s = float(m['bytes']), float(m['seconds'])
print(f'xpclink {$bps:>6} bit/s: {int(b)} bytes in {s:.2f} s, goodput {b / s / ($bps / 10):.3f}'
      f' of line rate, retransmissions {m[\"retransmissions\"]}')
"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
link_run 19200
link_run 115200
XPC_BENCH_LINE_SECONDS="$seconds" XPC_BENCH_BER="$ber" "$bin/bench_xpc_sessions" \
    --benchmark_counters_tabular=true
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
