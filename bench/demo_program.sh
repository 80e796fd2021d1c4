# demo_program.sh: sourced by the bench scripts that work on the demo company.
# lay_out_demo_program DIR: DIR becomes an installed program folder (the program's tables, the
# shipped tables under "etalon", the books' templates under "KONYV", a PARAM.INI of this
# version) holding the demo company in DIR/DEMO, as etalonbuild makes it. Needs $root (the
# source tree) and $bin and $out (build/bin, build/etalon-out).
lay_out_demo_program() {
  local dir=$1
  cp -r "$out/program/." "$dir"
  cp -r "$out/etalon" "$dir/etalon"
  cp -r "$out/konyv" "$dir/KONYV"
  printf '[global]\r\nverzio=2024-1.0\r\n' > "$dir/PARAM.INI"
  "$bin/etalonbuild" --company "$root/demo-company" "$root/etalon" "$dir" > /dev/null
}

# cached_demo_company DIR GEN-ARGS...: DIR holds the demo program with its company DIR/DEMO
# filled by `posttool gen DIR/DEMO GEN-ARGS...`, made once: DIR/ready marks it made, so a run
# cut short makes it again.
cached_demo_company() {
  local dir=$1
  shift
  [ -f "$dir/ready" ] && return
  rm -rf "$dir"
  mkdir -p "$dir"
  lay_out_demo_program "$dir"
  "$bin/posttool" gen "$dir/DEMO" "$@" > /dev/null
  echo "made by posttool gen" > "$dir/ready"
}

# cached_invoice_export DIR INVOICES ENTRIES: DIR holds the demo program with its company DIR/DEMO
# filled by `posttool gen --entries ENTRIES --lines-per-entry 4 --accounts 2000 --seed 1`, and
# the export DIR/szamlak-INVOICES.xml of `posttool invoices --count INVOICES --items 1-5 --seed
# 1`, made once (DIR/ready).
cached_invoice_export() {
  local dir=$1 invoices=$2 entries=$3
  [ -f "$dir/ready" ] && return
  rm -rf "$dir"
  mkdir -p "$dir"
  lay_out_demo_program "$dir"
  "$bin/posttool" gen "$dir/DEMO" --entries "$entries" --lines-per-entry 4 --accounts 2000 --seed 1 > /dev/null
  # The made-up export is dated early in 2025: the demo company keeps 2025 open before its
  # current year, with a booking rate of the euro from the year's first day.
  printf 'EV,NYITAS\n2025,20250101\n' > "$dir/evek.csv"
  printf 'FORMA,TIPUS,DNEM,DATUM,ARF\n1,0,EUR,20250102,410.25\n' > "$dir/arfolyam.csv"
  for table in evek arfolyam; do
    "$bin/dbftool" load "$dir/DEMO/$table.dbf" "$dir/$table.csv" > /dev/null
    "$bin/dbftool" reindex "$dir/DEMO/$table.dbf" > /dev/null
    rm "$dir/$table.csv"
  done
  "$bin/posttool" invoices "$dir/szamlak-$invoices.xml" --count "$invoices" --items 1-5 --seed 1
  echo "made by posttool gen and posttool invoices" > "$dir/ready"
}

# measure NAME COMMAND...: one run, its wall seconds and peak resident kilobytes appended to
# $work/NAME; standard output to $work/NAME.out. Needs $work.
measure() {
  local name=$1
  shift
  /usr/bin/time -v -o "$work/time.txt" "$@" > "$work/$name.out"
  local wall rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  echo "$wall $rss" >> "$work/$name"
}
