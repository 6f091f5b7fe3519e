#!/usr/bin/env bash
# The agent scheduler against Debian's cron: 10 databases of 1000 agents each (every 5
# minutes, a 50 ms action), run by skdr with 1, 4 and 10 Executives (interval 1) under the fast
# clock, and the same 10,000 jobs as crontab lines running a 50 ms stub.
#
# usage: bench/skdr_vs_cron.sh BUILD_DIR [SECONDS] [SPEED]
#   SECONDS  real seconds each skdr run lasts (default 300, at most 300), SPEED the fast
#            clock's factor (default 60). cron runs in real time until one 5-minute slot has
#            been served (at most 5 minutes' wait for the slot); as root it installs cron when
#            missing. Nothing is left behind: the runs' directories, namespaces, the crontab file
#            and the cron daemon the script started go at the end.
#
# Figures: load time (real seconds of the first scan), due-to-start latency p50 and p99
# (simulated seconds from each run's due time to its start), runs per simulated minute,
# the Manager's CPU while nothing is due (real clock), its resident memory per 1000 tasks.
set -euo pipefail

build="$(cd "${1:?usage: bench/skdr_vs_cron.sh BUILD_DIR [SECONDS] [SPEED]}" && pwd)"
seconds="${2:-300}"
speed="${3:-60}"
[ "$seconds" -gt 300 ] && seconds=300
bin="$build/bin"
for p in skdr vlconsole vldb vlshm skdr_bench_setup; do
    [ -x "$bin/$p" ] || { echo "skdr_vs_cron: $bin/$p missing (build first)" >&2; exit 1; }
done
work="$(mktemp -d /tmp/vorlin-skdr-bench-XXXXXX)"
namespaces=()
cron_pid=""
cleanup() {
    for ns in "${namespaces[@]}"; do "$bin/vlshm" clean "$ns" >/dev/null 2>&1 || true; done
    [ -n "$cron_pid" ] && kill "$cron_pid" 2>/dev/null || true
    rm -f /etc/cron.d/vorlin-bench
    rm -rf "$work"
}
trap cleanup EXIT

# environment DIR NS: the core's variables for a run in DIR.
environment() {
    export VLCORE_NS="$2" VLCORE_DATA="$1" VLCORE_LOG="$1" VLCORE_HOME="$1" \
        VORLIN_INI="$1/vorlin.ini"
    unset VLCORE_CLOCK
}

server="CN=Bench/O=Acme"

# prepare DIR NS AGENTS [KIND MINUTE]: ten databases of AGENTS agents each.
prepare() {
    mkdir -p "$1"
    environment "$1" "$2"
    namespaces+=("$2")
    printf 'ServerName=%s\nLog_Skedrin=1\nDEBUG_SKDR=sp\n' "$server" >"$1/vorlin.ini"
    "$bin/vldb" server --name "$server" "ConcurrentAgents=$4" PercentTime=90 >/dev/null
    "$bin/skdr_bench_setup" 10 "$3" "sleep 50" "${5:-1}" "${6:-0}"
}

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# quit_manager PID: the console's quit, then wait.
quit_manager() {
    "$bin/vlconsole" quit 'MQ$SKDR' >/dev/null
    for _ in $(seq 1 600); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    for c in $(ps -o pid= --ppid "$1"); do kill -KILL "$c" 2>/dev/null || true; done
    kill -KILL "$1" 2>/dev/null || true
}

# latencies LOG: per start, simulated seconds after the due time the Manager announced for it.
latencies() {
    python3 - "$1" <<'PY'
import re, sys
from datetime import datetime
due, lat, starts = {}, [], []
for line in open(sys.argv[1], errors='replace'):
    t = datetime.strptime(line[:19], '%Y-%m-%d %H:%M:%S')
    m = re.search(r"Agent '([^']+)' is scheduled to run next at: (\S+ \S+)", line)
    if m:
        due.setdefault(m.group(1), []).append(datetime.strptime(m.group(2), '%Y-%m-%d %H:%M:%S'))
        continue
    m = re.search(r"Start executing agent '([^']+)'", line)
    if m and due.get(m.group(1)):
        lat.append((t - due[m.group(1)].pop(0)).total_seconds())
        starts.append(t)
lat.sort()
if not lat:
    print('no runs'); sys.exit()
span = max((starts[-1] - starts[0]).total_seconds() / 60, 1)
p = lambda q: lat[min(len(lat) - 1, int(q * len(lat)))]
print(f'{len(lat)} runs, latency p50 {p(0.5):.0f} s p99 {p(0.99):.0f} s, '
      f'{len(lat) / span:.0f} runs per minute')
PY
}

echo "skdr: 10 databases x 1000 agents every 5 minutes, 50 ms each; ${seconds} s at x${speed}"
for executives in 1 4 10; do
    dir="$work/skdr$executives"
    prepare "$dir" "skdrbench$$x$executives" 1000 "$executives"
    export VLCORE_CLOCK="fake:2026-03-02T10:03:30x$speed"
    "$bin/skdr" >/dev/null 2>&1 &
    manager=$!
    for _ in $(seq 1 600); do grep -q "Finished loading all tasks" "$dir/vorlin.log" 2>/dev/null && break; sleep 0.1; done
    load="$(sed -n "s/.*Elapsed time \([0-9]*\) minutes and \([0-9]*\) seconds.*/\1 \2/p" "$dir/vorlin.log")"
    rss="$(rss_kb "$manager")"
    sleep "$seconds"
    quit_manager "$manager"
    read -r lm ls <<<"$load"
    printf '  %2d Executives: load %.1f s real, Manager RSS %d KB with 10000 tasks; %s\n' \
        "$executives" "$(echo "($lm * 60 + $ls) / $speed" | bc -l)" "$rss" \
        "$(latencies "$dir/vorlin.log")"
done

# Idle figures, on the real clock: 10000 daily agents due in an hour, and none.
dir="$work/idle"
minute=$(( ($(date +%H) * 60 + $(date +%M) + 60) % 1440 ))
prepare "$dir" "skdrbench$$idle" 1000 1 2 "$minute"
"$bin/skdr" -d >/dev/null 2>&1 &
manager=$!
for _ in $(seq 1 600); do grep -q "Finished loading all tasks" "$dir/vorlin.log" 2>/dev/null && break; sleep 0.1; done
sleep 5
before="$(cpu_ticks "$manager")"
sleep 30
after="$(cpu_ticks "$manager")"
rss_full="$(rss_kb "$manager")"
quit_manager "$manager"
dir="$work/empty"
mkdir -p "$dir"
environment "$dir" "skdrbench$$empty"
namespaces+=("skdrbench$$empty")
printf 'ServerName=%s\n' "$server" >"$dir/vorlin.ini"
"$bin/vldb" server --name "$server" >/dev/null
"$bin/skdr" -d >/dev/null 2>&1 &
manager=$!
sleep 3
rss_empty="$(rss_kb "$manager")"
quit_manager "$manager"
hz="$(getconf CLK_TCK)"
printf '  idle Manager: %.2f %% CPU over 30 s with 10000 tasks; %.0f KB per 1000 tasks\n' \
    "$(echo "($after - $before) * 100 / $hz / 30" | bc -l)" \
    "$(echo "($rss_full - $rss_empty) / 10" | bc -l)"

# cron: the same 10000 jobs, one crontab line each, the same 50 ms stub.
if [ "$(id -u)" -ne 0 ]; then
    echo "cron: needs root (a system crontab file and the daemon); skipped"
    exit 0
fi
command -v cron >/dev/null || { apt-get update -qq >/dev/null; DEBIAN_FRONTEND=noninteractive apt-get install -qq -y cron >/dev/null; }
stub="$work/stub.sh"
printf '#!/bin/sh\necho "$1 $(date +%%s.%%N)" >>%s/cron.log\nsleep 0.05\n' "$work" >"$stub"
chmod 755 "$stub"
for i in $(seq 1 10000); do echo "*/5 * * * * root $stub $i"; done >/etc/cron.d/vorlin-bench
chmod 644 /etc/cron.d/vorlin-bench
if ! pgrep -x cron >/dev/null; then
    cron -f -L 0 &
    cron_pid=$!
fi
# The next 5-minute slot at least 70 s away (cron reads new files each minute), then 60 s.
now=$(date +%s)
slot=$(( (now / 300 + 1) * 300 ))
[ $((slot - now)) -lt 70 ] && slot=$((slot + 300))
sleep $((slot - now + 60))
python3 - "$work/cron.log" "$slot" <<'PY'
import sys
slot = int(sys.argv[2])
lat = sorted(float(l.split()[1]) - slot for l in open(sys.argv[1]) if float(l.split()[1]) >= slot)
p = lambda q: lat[min(len(lat) - 1, int(q * len(lat)))]
span = max((lat[-1] - lat[0]) / 60, 1 / 60)
print(f'cron: {len(lat)} runs of 10000, latency p50 {p(0.5):.1f} s p99 {p(0.99):.1f} s, '
      f'{len(lat) / span:.0f} runs per minute')
PY
