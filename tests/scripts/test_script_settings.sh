#!/usr/bin/env bash
# scripts/test's help and jobs setting, in a copy of the scripts whose
# helpers and tools are stand-ins that note each start: --help and -h print
# what runs and the settings and start nothing; a bad setting ends it before
# anything starts; the jobs setting reaches the build.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/repo/scripts" "$work/bin"
cp "$source_dir/scripts/test" "$work/repo/scripts/"
started=$work/started
for tool in repo/scripts/install-deps repo/scripts/install-npm repo/scripts/with-test-session \
    bin/cmake bin/ctest bin/apt-get bin/npm bin/npx; do
  # cmake's build step fails, so that a run stops after its first build.
  printf '#!/bin/sh\necho "%s $*" >>"%s"\ncase " $* " in *" --build "*) exit 1 ;; esac\n' \
    "${tool##*/}" "$started" >"$work/$tool"
  chmod +x "$work/$tool"
done
export PATH=$work/bin:$PATH
unset VELTRIX_TEST_JOBS
fail() { echo "FAIL: $*" >&2; exit 1; }

for flag in --help -h; do
  out=$("$work/repo/scripts/test" "$flag") || fail "$flag exited $?"
  for wanted in 'Vitest' 'Playwright' 'ASan' '15-20 minutes' '--jobs N' 'VELTRIX_TEST_JOBS' "here $(nproc)"; do
    [[ $out == *"$wanted"* ]] || fail "$flag does not say '$wanted':"$'\n'"$out"
  done
  [[ ! -e $started ]] || fail "$flag started: $(cat "$started")"
done

for bad in "--jobs 0" "--jobs x" "-j" "--frobnicate"; do
  # shellcheck disable=SC2086
  if "$work/repo/scripts/test" $bad 2>/dev/null; then fail "$bad was taken"; fi
  [[ ! -e $started ]] || fail "$bad started: $(cat "$started")"
done

# run ENVIRONMENT ARGUMENT...: the jobs that the build gets.
run() {
  local environment=$1; shift
  rm -f "$started"
  # shellcheck disable=SC2086
  env $environment "$work/repo/scripts/test" "$@" >/dev/null 2>&1 && fail "the stand-in build did not stop the run"
  grep -o -- '--build build -j [0-9]*' "$started" | awk '{ print $4 }'
}
[[ $(run "") == "$(nproc)" ]] || fail "the default is not nproc"
[[ $(run VELTRIX_TEST_JOBS=3) == 3 ]] || fail "VELTRIX_TEST_JOBS=3 did not reach the build"
[[ $(run VELTRIX_TEST_JOBS=3 --jobs 5) == 5 ]] || fail "--jobs 5 did not reach the build"
[[ $(run "" --jobs=2) == 2 ]] || fail "--jobs=2 did not reach the build"
echo "scripts/test: help and jobs as expected"
