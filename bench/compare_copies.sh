# compare_copies.sh: sourced by the scripts that prove two builds of posttool write the same
# bytes (import_tables_same.sh, currency_tables_same.sh).
# make_copies CACHE: $work, a scratch folder removed at exit, holds two copies of the program
# folder CACHE, $work/before and $work/after; differ=0.
make_copies() {
  work=$(mktemp -d)
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$work'" EXIT
  differ=0
  cp -r "$1" "$work/before"
  cp -r "$1" "$work/after"
}

# compare_copies STEP: what each build printed at STEP ($work/before.STEP.out, after.STEP.out)
# and every .dbf, .cdx and .fpt of the two company copies $work/before and $work/after compared
# with cmp; a table only one side holds counts as a difference too. Sets differ=1 on any.
compare_copies() {
  local step=$1 n=0
  cmp -s "$work/before.$step.out" "$work/after.$step.out" || { echo "$step: the output differs"; differ=1; }
  while IFS= read -r rel; do
    n=$((n + 1))
    if ! cmp -s "$work/before/$rel" "$work/after/$rel"; then
      echo "$step: $rel differs"
      differ=1
    fi
  done < <(cd "$work/before" && find . -type f \( -iname '*.dbf' -o -iname '*.cdx' -o -iname '*.fpt' \) | sort)
  if ! diff <(cd "$work/before" && find . -type f | sort) <(cd "$work/after" && find . -type f | sort) > /dev/null; then
    echo "$step: the two copies hold different files"
    differ=1
  fi
  echo "$step: $n tables and indexes compared"
}
