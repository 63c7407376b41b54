#!/usr/bin/env bash
# The CRC check's share: incompressible data (LZMA2 stores it, so decoding
# is a copy and the CRC is most of the work), tarvelo-unsfx on one and two
# threads against 7zz x on one and two. Warm cache.
# usage: bench/unsfx-crc/run.sh [BUILD_DIR] [MIB]   (default build/, 1024 MiB in four files)
#        RUNS=n sets hyperfine's runs (default 5)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
mib=${2:-1024}
out=${BENCH_DIR:-$top/bench/out}/unsfx-crc/$mib-MiB
mkdir -p "$out/src"
out=$(cd "$out" && pwd)
if [ ! -f "$out/data.7z" ]; then
  for i in 1 2 3 4; do head -c "$((mib / 4))M" /dev/urandom > "$out/src/part$i.bin"; done
  (cd "$out/src" && 7zz a -bd -bso0 -mx1 "$out/data.7z" .)
fi
unsfx=$build/bin/tarvelo-unsfx
cat "$out/data.7z" > /dev/null
hyperfine --warmup 1 --runs "${RUNS:-5}" \
  -n "tarvelo-unsfx (2 threads)" "rm -rf $out/x && $unsfx $out/data.7z -o $out/x" \
  -n "tarvelo-unsfx -j1" "rm -rf $out/x && $unsfx $out/data.7z -j1 -o $out/x" \
  -n "7zz x -mmt2" "rm -rf $out/y && 7zz x -bd -bso0 -mmt2 $out/data.7z -o$out/y" \
  -n "7zz x -mmt1" "rm -rf $out/y && 7zz x -bd -bso0 -mmt1 $out/data.7z -o$out/y"
diff -r "$out/x" "$out/y" >/dev/null && echo "outputs identical"
