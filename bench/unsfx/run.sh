#!/usr/bin/env bash
# tarvelo-unsfx against 7zz x -mmt1 on the same LZMA2 archive, warm cache:
# wall time (hyperfine) and peak memory (/usr/bin/time -v).
# usage: bench/unsfx/run.sh [BUILD_DIR]   (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
out=$top/bench/out/unsfx
"$top/bench/unsfx/make-data.sh" "$out"
unsfx=$build/bin/tarvelo-unsfx
ours="rm -rf $out/x1 && $unsfx $out/data.7z -o $out/x1"
ours1="rm -rf $out/x1 && $unsfx $out/data.7z -j1 -o $out/x1"
ref="rm -rf $out/x2 && 7zz x -bd -bso0 -mmt1 $out/data.7z -o$out/x2"
cat "$out/data.7z" > /dev/null  # warm the cache
hyperfine --warmup 1 --runs 5 -n "tarvelo-unsfx (2 threads)" "$ours" -n "tarvelo-unsfx -j1" "$ours1" \
  -n "7zz x -mmt1" "$ref"
for cmd in "$ours" "$ours1" "$ref"; do
  sh -c "$cmd" >/dev/null 2>&1  # leave the folders as the next run finds them
  /usr/bin/time -v sh -c "$cmd" 2>&1 | grep -E "Maximum resident|Elapsed" | sed "s|^|${cmd#*&& }: |"
done
diff -r "$out/x1" "$out/x2" >/dev/null && echo "trees identical"
