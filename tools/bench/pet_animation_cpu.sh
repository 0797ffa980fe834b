#!/usr/bin/env bash
# pet_animation_cpu.sh [BUILD_DIR] [SECONDS]: CPU time the animating pet costs.
# Starts the built program (a test build, under WebDriver only to call
# show_pet) and measures, over SECONDS (default 60) after a warm-up, the CPU
# time of the program's process and of its web processes; then the same page
# (index.html?view=pet, served on 127.0.0.1) in WebKit's MiniBrowser, its
# process and its web process. Prints both and their ratio. Runs itself in a
# throw-away test session.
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

# The web processes among the descendants.
web_processes() {
  local pid
  for pid in $(descendants "$1"); do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == WebKitWebProces* ]] && echo "$pid"
  done
}

sum_ticks() {
  local pid total=0
  for pid in "$@"; do total=$((total + $(ticks "$pid"))); done
  echo "$total"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# json EXPRESSION: reads JSON on stdin and prints the Python expression of it (j).
json() { python3 -c "import json, sys; j = json.load(sys.stdin); print($1)"; }

# Shows the pet through the command a user's tray click ends in.
show_pet() {
  local driver_port=$1 sid= handle
  for _ in $(seq 100); do
    sid=$(curl -s -XPOST "127.0.0.1:$driver_port/session" \
      -d '{"capabilities":{"alwaysMatch":{"browserName":"veltrix-desktop"}}}' | json 'j["value"].get("sessionId", "")' 2>/dev/null) || true
    [[ -n $sid ]] && break
    sleep 0.3
  done
  [[ -n $sid ]] || { echo "no WebDriver session" >&2; return 1; }
  local base=127.0.0.1:$driver_port/session/$sid
  for handle in $(curl -s "$base/window/handles" | json '" ".join(j["value"])'); do
    curl -s -XPOST "$base/window" -d "{\"handle\":\"$handle\"}" >/dev/null
    local label
    label=$(curl -s -XPOST "$base/execute/sync" \
      -d '{"script":"return window.__APP_SHELL__ ? window.__APP_SHELL__.label : null","args":[]}' | json 'j["value"]')
    if [[ $label == pet ]]; then
      curl -s -XPOST "$base/execute/sync" \
        -d '{"script":"return window.__APP_SHELL__.invoke(\"show_pet\", {}).then(() => \"shown\", String)","args":[]}' | json 'j["value"]'
      return
    fi
  done
  echo "no pet window" >&2
  return 1
}

# measure LABEL PID: CPU seconds of the process and of its web process over the run.
measure() {
  local label=$1 pid=$2 web
  sleep "$warmup"
  web=$(web_processes "$pid")
  [[ -n $web ]] || { echo "$label: no web process" >&2; return 1; }
  local p0 w0 p1 w1
  # shellcheck disable=SC2086
  p0=$(ticks "$pid") w0=$(sum_ticks $web)
  sleep "$seconds"
  # shellcheck disable=SC2086
  p1=$(ticks "$pid") w1=$(sum_ticks $web)
  local own=$((p1 - p0)) webt=$((w1 - w0))
  printf '%-12s process %6.2f s  web processes (%d) %6.2f s  total %6.2f s  (%5.2f%% of one core)\n' "$label" \
    "$(bc -l <<<"$own / $tick")" "$(wc -w <<<"$web")" "$(bc -l <<<"$webt / $tick")" "$(bc -l <<<"($own + $webt) / $tick")" \
    "$(bc -l <<<"($own + $webt) * 100 / $tick / $seconds")"
  echo $((own + webt)) >"$results/$label"
}

results=$(mktemp -d)
server_pid=
app_pid=
driver_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  [[ -n $driver_pid ]] && kill "$driver_pid" 2>/dev/null
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
  rm -rf "$results"
}
trap cleanup EXIT

echo "pet animation CPU over $seconds s (warm-up $warmup s), load $(cut -d' ' -f1-3 /proc/loadavg)"

inspector_port=$(free_port)
driver_port=$(free_port)
WEBKIT_INSPECTOR_SERVER=127.0.0.1:$inspector_port "$program" --automation >/dev/null 2>&1 &
app_pid=$!
WebKitWebDriver --port="$driver_port" --target="127.0.0.1:$inspector_port" >/dev/null 2>&1 &
driver_pid=$!
echo "show_pet: $(show_pet "$driver_port")"
measure program "$app_pid"
kill "$app_pid" "$driver_pid"
wait "$app_pid" "$driver_pid" 2>/dev/null || true
app_pid= driver_pid=

port=$(free_port)
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$pages" >/dev/null 2>&1 &
server_pid=$!
sleep 1
"$minibrowser" "http://127.0.0.1:$port/index.html?view=pet" >/dev/null 2>&1 &
app_pid=$!
measure MiniBrowser "$app_pid"

printf 'ratio program / MiniBrowser: %.2f\n' "$(bc -l <<<"$(cat "$results/program") / $(cat "$results/MiniBrowser")")"
