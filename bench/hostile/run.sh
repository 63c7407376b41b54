#!/usr/bin/env bash
# Peak memory and time of tarvelo-unsfx on small hostile archives (header,
# name and dictionary bombs); each must end cleanly, well under 100 MiB.
# usage: bench/hostile/run.sh [BUILD_DIR]   (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=${BENCH_DIR:-$top/bench/out}/hostile
rm -rf "$out"
/usr/bin/python3 "$top/bench/hostile/make-bombs.py" "$out"
printf '%-22s %9s %6s %9s %8s  %s\n' archive bytes exit peak_KiB seconds message
for a in "$out"/*.7z; do
  rm -rf "$out/x"
  set +e
  /usr/bin/time -v -o "$out/time.txt" "$build/bin/tarvelo-unsfx" "$a" -o "$out/x" 2> "$out/err.txt" >/dev/null
  code=$?
  set -e
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out/time.txt")
  printf '%-22s %9s %6s %9s %8s  %s\n' "$(basename "$a")" "$(stat -c %s "$a")" "$code" "$peak" "$wall" \
    "$(head -c 120 "$out/err.txt" | tr '\n' ' ')"
done
rm -rf "$out/x"
