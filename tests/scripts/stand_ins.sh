# Helpers of the scripts' tests. stand_ins_for SOURCE-DIR NAME copies
# scripts/NAME ($script) into a temporary folder ($work/repo, removed at
# exit) whose helpers and tools are stand-ins that note each start in
# $started; cmake's build step fails, so that a run stops after its first
# build.
stand_ins_for() {
  local source_dir=$1 name=$2 tool
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/repo/scripts" "$work/bin"
  cp "$source_dir/scripts/$name" "$work/repo/scripts/"
  started=$work/started
  script=$work/repo/scripts/$name
  for tool in repo/scripts/install-deps repo/scripts/install-npm repo/scripts/with-test-session \
      bin/cmake bin/ctest bin/apt-get bin/npm bin/npx; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\ncase " $* " in *" --build "*) exit 1 ;; esac\n' \
      "${tool##*/}" "$started" >"$work/$tool"
    chmod +x "$work/$tool"
  done
  export PATH=$work/bin:$PATH
}
fail() { echo "FAIL: $*" >&2; exit 1; }

# help_says FLAG WANTED...: the script with FLAG ends with status 0, its
# output holds each WANTED, and it starts nothing.
help_says() {
  local flag=$1 out wanted; shift
  out=$("$script" "$flag") || fail "$flag exited $?"
  for wanted; do
    [[ $out == *"$wanted"* ]] || fail "$flag does not say '$wanted':"$'\n'"$out"
  done
  [[ ! -e $started ]] || fail "$flag started: $(cat "$started")"
}

# build_jobs FOLDER-PATTERN ENVIRONMENT ARGUMENT...: runs the copied script
# (the last one copied) and prints the jobs of its first build of the folder.
build_jobs() {
  local folder=$1 environment=$2; shift 2
  rm -f "$started"
  # shellcheck disable=SC2086
  env $environment "$script" "$@" >/dev/null 2>&1 && fail "the stand-in build did not stop the run"
  grep -o -- "--build $folder -j [0-9]*" "$started" | awk '{ print $4 }'
}
