#!/usr/bin/env bash
# scripts/test's help and jobs setting, in a copy of the scripts whose
# helpers and tools are stand-ins that note each start: --help and -h print
# what runs and the settings and start nothing; a bad setting ends it before
# anything starts; the jobs setting reaches the build.
set -euo pipefail
source "$(dirname "$0")/stand_ins.sh"
stand_ins_for "$1" test
unset VELTRIX_TEST_JOBS

for flag in --help -h; do
  help_says "$flag" 'Vitest' 'Playwright' 'ASan' '15-20 minutes' '--jobs N' 'VELTRIX_TEST_JOBS' "here $(nproc)"
done

for bad in "--jobs 0" "--jobs x" "-j" "--frobnicate"; do
  # shellcheck disable=SC2086
  if "$work/repo/scripts/test" $bad 2>/dev/null; then fail "$bad was taken"; fi
  [[ ! -e $started ]] || fail "$bad started: $(cat "$started")"
done

run() { build_jobs 'build' "$@"; }
[[ $(run "") == "$(nproc)" ]] || fail "the default is not nproc"
[[ $(run VELTRIX_TEST_JOBS=3) == 3 ]] || fail "VELTRIX_TEST_JOBS=3 did not reach the build"
[[ $(run VELTRIX_TEST_JOBS=3 --jobs 5) == 5 ]] || fail "--jobs 5 did not reach the build"
[[ $(run "" --jobs=2) == 2 ]] || fail "--jobs=2 did not reach the build"
echo "scripts/test: help and jobs as expected"
