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
