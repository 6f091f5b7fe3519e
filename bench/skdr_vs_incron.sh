#!/usr/bin/env bash
# A new-mail agent against Debian's incron: the time from the mail router's event to the
# agent's start (skdr under the fast clock, in simulated seconds; the goal is the event delay
# plus one interval plus 10 s, 130 s with the defaults), beside the time incron takes from a
# file write to the start of the same stub; then the new-mail events one interval of the
# Manager takes without losing one (bench_skdr_events).
#
# usage: bench/skdr_vs_incron.sh BUILD_DIR [EVENTS] [SPEED]
#   EVENTS  events timed on each side (default 10); SPEED the fast clock's factor (default 60).
#   incron needs root (a system table and the daemon); as root it is installed when missing.
#   Nothing is left behind: the run's directory and namespace, the incron table and the incrond
#   the script started go at the end.
set -euo pipefail

build="$(cd "${1:?usage: bench/skdr_vs_incron.sh BUILD_DIR [EVENTS] [SPEED]}" && pwd)"
events="${2:-10}"
speed="${3:-60}"
bin="$build/bin"
for p in skdr vlconsole vldb vlshm skdr_bench_post bench_skdr_events; do
    [ -x "$bin/$p" ] || { echo "skdr_vs_incron: $bin/$p missing (build first)" >&2; exit 1; }
done
work="$(mktemp -d /tmp/vorlin-skdr-incron-XXXXXX)"
ns="skdrincron$$"
manager=""
incron_pid=""
cleanup() {
    if [ -n "$manager" ] && kill -0 "$manager" 2>/dev/null; then
        "$bin/vlconsole" quit 'MQ$SKDR' >/dev/null 2>&1 || true
        for _ in $(seq 1 300); do kill -0 "$manager" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$manager" 2>/dev/null || true
    fi
    "$bin/vlshm" clean "$ns" >/dev/null 2>&1 || true
    [ -n "$incron_pid" ] && kill "$incron_pid" 2>/dev/null || true
    rm -f /etc/incron.d/vorlin-bench
    rm -rf "$work"
}
trap cleanup EXIT

# percentiles of the numbers on stdin: "p50 X max Y" with the unit.
summary() {
    python3 -c '
import sys
v = sorted(float(x) for x in sys.stdin.read().split())
unit = sys.argv[1]
print(f"{len(v)} events, p50 {v[len(v) // 2]:.1f} {unit}, max {v[-1]:.1f} {unit}" if v else "no events")
' "$1"
}

server="CN=Bench/O=Acme"
export VLCORE_NS="$ns" VLCORE_DATA="$work" VLCORE_LOG="$work" VLCORE_HOME="$work" \
    VORLIN_INI="$work/vorlin.ini"
unset VLCORE_CLOCK
printf 'ServerName=%s\nLog_Skedrin=1\n' "$server" >"$work/vorlin.ini"
"$bin/vldb" server --name "$server" ConcurrentAgents=1 >/dev/null
"$bin/vldb" create db1.vdb >/dev/null
"$bin/vldb" agent db1.vdb --name Mail --trigger 2 --action "print fired" --server "$server" \
    --owner "CN=Ann Lee/O=Acme" >/dev/null
"$bin/vlconsole" create SKNewMailEventQueue
export VLCORE_CLOCK="fake:2026-03-02T10:00:00x$speed"
"$bin/skdr" >/dev/null 2>&1 &
manager=$!
starts() {
    local n
    n="$(grep -c "Start executing agent 'Mail'" "$work/vorlin.log" 2>/dev/null || true)"
    echo "${n:-0}"
}
wait_starts() {  # wait_starts N: up to 60 real seconds for N starts
    for _ in $(seq 1 600); do [ "$(starts)" -ge "$1" ] && return 0; sleep 0.1; done
    return 1
}
wait_starts 1 || { echo "skdr: the agent never ran" >&2; exit 1; }
: >"$work/skdr.lat"
for i in $(seq 1 "$events"); do
    # Back in its event queue after the run's result (an interval), then the event.
    sleep "$(echo "180 / $speed" | bc -l)"
    posted="$("$bin/skdr_bench_post" SKNewMailEventQueue db1.vdb)"
    wait_starts $((i + 1)) || { echo "skdr: no start after event $i" >&2; break; }
    started="$(grep "Start executing agent 'Mail'" "$work/vorlin.log" | tail -1 | cut -c12-19)"
    python3 -c '
import sys
s = lambda t: int(t[0:2]) * 3600 + int(t[3:5]) * 60 + int(t[6:8])
print(s(sys.argv[2]) - s(sys.argv[1]))' "$posted" "$started" >>"$work/skdr.lat"
done
echo "skdr (x$speed, delay 1 min, interval 1 min; goal 130 s): event to start $(summary s <"$work/skdr.lat")"

if [ "$(id -u)" -ne 0 ]; then
    echo "incron: needs root (a system table and the daemon); skipped"
else
    command -v incrond >/dev/null || { apt-get update -qq >/dev/null; DEBIAN_FRONTEND=noninteractive apt-get install -qq -y incron >/dev/null; }
    mkdir -p "$work/watch"
    stub="$work/stub.sh"
    printf '#!/bin/sh\ndate +%%s.%%N >>%s/incron.log\n' "$work" >"$stub"
    chmod 755 "$stub"
    mkdir -p /etc/incron.d
    echo "$work/watch IN_CLOSE_WRITE $stub" >/etc/incron.d/vorlin-bench
    if ! pgrep -x incrond >/dev/null; then
        incrond -n &
        incron_pid=$!
    fi
    sleep 2
    : >"$work/incron.lat"
    for i in $(seq 1 "$events"); do
        touch "$work/incron.log"
        before="$(wc -l <"$work/incron.log")"
        written="$(date +%s.%N)"
        echo "$i" >"$work/watch/mail$i"
        for _ in $(seq 1 100); do
            [ "$(wc -l <"$work/incron.log")" -gt "$before" ] && break
            sleep 0.05
        done
        started="$(tail -1 "$work/incron.log" 2>/dev/null || echo "$written")"
        echo "($started - $written) * 1000" | bc -l >>"$work/incron.lat"
        sleep 0.2
    done
    echo "incron (real time): file write to start $(summary ms <"$work/incron.lat")"
fi

echo "new-mail events of one interval (the router's queue holds 4096):"
"$bin/bench_skdr_events" --benchmark_format=console 2>/dev/null | grep BM_ || true
