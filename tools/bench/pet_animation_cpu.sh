#!/usr/bin/env bash
# pet_animation_cpu.sh [BUILD_DIR] [SECONDS]: CPU time the animating pet costs.
# Shows the pet window of the built program (a test build) and measures, over
# SECONDS (default 60) after a warm-up, the CPU time of the program's process
# and of its web process; then the same page (index.html?view=pet, served on
# 127.0.0.1) in WebKit's MiniBrowser, its process and its web process. Prints
# both and their ratio. Runs itself in a throw-away test session.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
if [[ ${VELTRIX_IN_TEST_SESSION:-} != 1 ]]; then
  exec "$here/scripts/with-test-session" "$0" "$@"
fi
build=$(cd "${1:-$here/build}" && pwd)
seconds=${2:-60}
warmup=${WARMUP_SECONDS:-10}
program=$build/src/veltrix-desktop
pages=$build/webui/dist
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
[[ -x $program && -d $pages ]] || { echo "no program or pages in $build" >&2; exit 2; }
tick=$(getconf CLK_TCK)

# CPU ticks (user + system) of one process; 0 once it is gone.
ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  stat=${stat##*) }
  # Fields after the command: utime and stime are the 12th and 13th.
  read -r -a f <<<"$stat"
  echo $((f[11] + f[12]))
}

# The processes started by a process, and theirs.
descendants() {
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

# The web process among the descendants.
web_process() {
  local pid
  for pid in $(descendants "$1"); do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == WebKitWebProces* ]] && { echo "$pid"; return; }
  done
}

# measure LABEL PID: CPU seconds of the process and of its web process over the run.
measure() {
  local label=$1 pid=$2 web
  sleep "$warmup"
  web=$(web_process "$pid")
  [[ -n $web ]] || { echo "$label: no web process" >&2; return 1; }
  local p0 w0 p1 w1
  p0=$(ticks "$pid") w0=$(ticks "$web")
  sleep "$seconds"
  p1=$(ticks "$pid") w1=$(ticks "$web")
  local own=$((p1 - p0)) webt=$((w1 - w0))
  printf '%-12s process %6.2f s  web process %6.2f s  total %6.2f s  (%5.2f%% of one core)\n' "$label" \
    "$(bc -l <<<"$own / $tick")" "$(bc -l <<<"$webt / $tick")" "$(bc -l <<<"($own + $webt) / $tick")" \
    "$(bc -l <<<"($own + $webt) * 100 / $tick / $seconds")"
  echo $((own + webt)) >"$results/$label"
}

results=$(mktemp -d)
server_pid=
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
  rm -rf "$results"
}
trap cleanup EXIT

echo "pet animation CPU over $seconds s (warm-up $warmup s), load $(cut -d' ' -f1-3 /proc/loadavg)"

VELTRIX_TEST_SHOW_WINDOWS=pet "$program" >/dev/null 2>&1 &
app_pid=$!
measure program "$app_pid"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$pages" >/dev/null 2>&1 &
server_pid=$!
sleep 1
"$minibrowser" "http://127.0.0.1:$port/index.html?view=pet" >/dev/null 2>&1 &
app_pid=$!
measure MiniBrowser "$app_pid"

printf 'ratio program / MiniBrowser: %.2f\n' "$(bc -l <<<"$(cat "$results/program") / $(cat "$results/MiniBrowser")")"
