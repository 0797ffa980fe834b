#!/usr/bin/env bash
# scripts/demo's help and jobs setting, in a copy of the scripts whose
# helpers and tools are stand-ins that note each start: --help and -h print
# what the demo does, its option and its settings and start nothing; an
# unknown argument ends with one line naming --help and status 2 before
# anything starts; the jobs setting reaches the build.
set -euo pipefail
source "$(dirname "$0")/stand_ins.sh"
stand_ins_for "$1" demo
unset VELTRIX_DEMO_JOBS

for flag in --help -h; do
  help_says "$flag" 'build-demo' 'demo service' 'demo accounts' 'Xvfb' '--shots DIR' 'screenshots' \
      'VELTRIX_DEMO_JOBS' "here $(nproc)" 'VELTRIX_DEMO_SERVICE_PORT' 'VELTRIX_DEMO_BACKEND_PORT'
done
[[ $(VELTRIX_DEMO_JOBS=3 "$work/repo/scripts/demo" --help) == *"here 3"* ]] || fail "--help does not say the jobs set"

for bad in "--frobnicate" "--shots" "extra" "--shots $work/shots extra"; do
  status=0
  # shellcheck disable=SC2086
  err=$("$work/repo/scripts/demo" $bad 2>&1 >/dev/null) || status=$?
  [[ $status == 2 ]] || fail "$bad ended with status $status, not 2"
  [[ $(wc -l <<<"$err") == 1 && $err == *"--help"* ]] || fail "$bad did not say one line naming --help: $err"
  [[ ! -e $started ]] || fail "$bad started: $(cat "$started")"
  [[ ! -e $work/shots ]] || fail "$bad made the shots folder"
done

run() { build_jobs '[^ ]*/build-demo' "$@"; }
[[ $(run "") == "$(nproc)" ]] || fail "the default is not nproc"
[[ $(run VELTRIX_DEMO_JOBS=3) == 3 ]] || fail "VELTRIX_DEMO_JOBS=3 did not reach the build"
[[ $(run VELTRIX_DEMO_JOBS=3 --shots "$work/shots") == 3 ]] || fail "VELTRIX_DEMO_JOBS=3 did not reach the shots' build"
[[ -d $work/shots ]] || fail "--shots did not make its folder"
echo "scripts/demo: help and jobs as expected"
