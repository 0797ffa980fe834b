#!/usr/bin/env bash
# pet_animation_cpu.sh [BUILD_DIR] [SECONDS]: CPU time the pet costs at rest.
# Starts the program (a test build, under WebDriver only to answer the first
# start's question with "show the pet"), leaves the pet animating, the main
# window on its page and the chat hidden, rests the pointer in a corner, and
# measures the CPU time of its whole process tree over SECONDS (default
# VELTRIX_BENCH_SECONDS or 60) after VELTRIX_BENCH_WARMUP_SECONDS (default
# 10). Then the same for WebKit's MiniBrowser showing the pet page alone
# (index.html?view=pet served on 127.0.0.1), with default settings and with
# WEBKIT_DISABLE_COMPOSITING_MODE=1. Prints % of one core per case and the
# ratios. VELTRIX_BENCH_PROGRAM names another build's program to measure.
# Runs itself in a throw-away test session.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
if [[ ${VELTRIX_IN_TEST_SESSION:-} != 1 ]]; then
  exec "$here/scripts/with-test-session" "$0" "$@"
fi
build=$(cd "${1:-$here/build}" && pwd)
seconds=${2:-${VELTRIX_BENCH_SECONDS:-60}}
warmup=${VELTRIX_BENCH_WARMUP_SECONDS:-10}
program=${VELTRIX_BENCH_PROGRAM:-$build/src/veltrix-desktop}
pages=$build/webui/dist
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
[[ -x $program && -d $pages ]] || { echo "no program or pages in $build" >&2; exit 2; }
tick=$(getconf CLK_TCK)
unset WEBKIT_DISABLE_COMPOSITING_MODE

# The process and everything it started, the process first.
tree() {
  local child
  echo "$1"
  # shellcheck disable=SC2013
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$child"; done
}

# CPU ticks (user + system) of the processes of the tree that run now.
tree_ticks() {
  local pid stat total=0
  for pid in $(tree "$1"); do
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    # Fields after the command: utime and stime are the 12th and 13th.
    read -r -a f <<<"${stat##*) }"
    total=$((total + f[11] + f[12]))
  done
  echo "$total"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Moves the pointer to the screen's bottom-left corner, away from every window (XTest).
rest_pointer() {
  python3 - <<'EOF'
import ctypes
x11, xtst = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
xtst.XTestFakeMotionEvent(display, -1, 4, 1076, 0)
x11.XSync(display, 0)
x11.XCloseDisplay(display)
EOF
}

# json EXPRESSION: reads JSON on stdin and prints the Python expression of it (j).
json() { python3 -c "import json, sys; j = json.load(sys.stdin); print($1)"; }

# wd METHOD PATH [BODY]: one request in the WebDriver session.
wd() { curl -s -X"$1" "$base$2" ${3:+-d "$3"}; }

# run SCRIPT: the value of a script in the current window.
run() { wd POST /execute/sync "{\"script\":$(json_string "$1"),\"args\":[]}" | json 'j["value"]'; }
json_string() { python3 -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$1"; }

# until_true SCRIPT: polls the script in the current window until it returns true (15 s at most).
until_true() {
  for _ in $(seq 75); do
    [[ $(run "$1" 2>/dev/null) == True ]] && return 0
    sleep 0.2
  done
  return 1
}

# to_window LABEL: switches to the window whose page has this shell label.
to_window() {
  local handle
  for handle in $(wd GET /window/handles | json '" ".join(j["value"])'); do
    wd POST /window "{\"handle\":\"$handle\"}" >/dev/null
    [[ $(run 'return window.__APP_SHELL__ ? window.__APP_SHELL__.label : null') == "$1" ]] && return 0
  done
  return 1
}

# Answers the main view's first-start question with "show the pet" and waits for the pet.
show_pet() {
  local sid='' element
  for _ in $(seq 100); do
    sid=$(curl -s -XPOST "127.0.0.1:$driver_port/session" \
      -d '{"capabilities":{"alwaysMatch":{"browserName":"veltrix-desktop"}}}' | json 'j["value"].get("sessionId", "")' 2>/dev/null) || true
    [[ -n $sid ]] && break
    sleep 0.3
  done
  [[ -n $sid ]] || { echo "no WebDriver session" >&2; return 1; }
  base=127.0.0.1:$driver_port/session/$sid
  wd DELETE /window >/dev/null  # the session's own blank window
  to_window veltrix || { echo "no main window" >&2; return 1; }
  until_true "return !!document.querySelector('.main-pet-onboarding');" || { echo "no question" >&2; return 1; }
  element=$(wd POST /element '{"using":"css selector","value":".main-onboarding-actions .main-button--primary"}' |
    json 'list(j["value"].values())[0]')
  wd POST "/element/$element/click" '{}' >/dev/null
  if ! to_window pet || ! until_true "return document.visibilityState === 'visible';"; then
    echo "the pet did not show" >&2
    return 1
  fi
}

# measure LABEL PID: CPU of the process tree over the run, as % of one core.
measure() {
  local label=$1 pid=$2
  rest_pointer
  sleep "$warmup"
  local t0 t1 start end
  t0=$(tree_ticks "$pid") start=$(date +%s.%N)
  sleep "$seconds"
  t1=$(tree_ticks "$pid") end=$(date +%s.%N)
  awk -v l="$label" -v d=$((t1 - t0)) -v k="$tick" -v s="$start" -v e="$end" -v n="$(tree "$pid" | wc -l)" \
    'BEGIN { printf "%-32s %7.2f s CPU over %6.2f s, %d processes: %6.2f%% of one core\n", l, d / k, e - s, n, 100 * d / k / (e - s) }'
  awk -v d=$((t1 - t0)) -v k="$tick" -v s="$start" -v e="$end" 'BEGIN { print 100 * d / k / (e - s) }' >"$results/$label"
}

# stop PID: ends the process and waits until its whole tree is gone.
stop() {
  local pids
  pids=$(tree "$1")
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  for _ in $(seq 100); do
    # shellcheck disable=SC2086
    ps -o stat= -p $pids 2>/dev/null | grep -qv Z || return 0
    sleep 0.1
  done
}

# home: a fresh HOME and XDG folders, as env arguments.
home() {
  local root
  root=$(mktemp -d "$results/home.XXXXXX")
  mkdir -p "$root"/{home,config,data,cache,state,runtime}
  chmod 700 "$root/runtime"
  echo "HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache" \
    "XDG_STATE_HOME=$root/state XDG_RUNTIME_DIR=$root/runtime"
}

results=$(mktemp -d)
server_pid='' app_pid='' driver_pid=''
cleanup() {
  for pid in $app_pid $driver_pid $server_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$results"
}
trap cleanup EXIT

echo "pet CPU at rest over $seconds s (warm-up $warmup s), load $(cut -d' ' -f1-3 /proc/loadavg)"

inspector_port=$(free_port)
driver_port=$(free_port)
# shellcheck disable=SC2046
env $(home) WEBKIT_INSPECTOR_SERVER="127.0.0.1:$inspector_port" "$program" --automation >/dev/null 2>&1 &
app_pid=$!
WebKitWebDriver --port="$driver_port" --target="127.0.0.1:$inspector_port" >/dev/null 2>&1 &
driver_pid=$!
show_pet
measure program "$app_pid"
kill "$driver_pid"
wait "$driver_pid" 2>/dev/null || true
stop "$app_pid"
app_pid='' driver_pid=''

port=$(free_port)
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$pages" >/dev/null 2>&1 &
server_pid=$!
until curl -s -o /dev/null "http://127.0.0.1:$port/"; do sleep 0.1; done
for mode in default no-compositing; do
  flag=()
  [[ $mode == no-compositing ]] && flag=(WEBKIT_DISABLE_COMPOSITING_MODE=1)
  # shellcheck disable=SC2046
  env $(home) "${flag[@]}" "$minibrowser" "http://127.0.0.1:$port/index.html?view=pet" >/dev/null 2>&1 &
  app_pid=$!
  measure "MiniBrowser $mode" "$app_pid"
  stop "$app_pid"
  app_pid=''
done

for anchor in default no-compositing; do
  awk -v a="$(cat "$results/program")" -v b="$(cat "$results/MiniBrowser $anchor")" -v n="$anchor" \
    'BEGIN { printf "ratio program / MiniBrowser %s: %.2f\n", n, a / b }'
done
