#!/usr/bin/env bash
# tarvelo-unsfx against 7zz x -mmt1 on the same LZMA2 archive, warm cache:
# wall time (hyperfine) and peak memory (/usr/bin/time -v). Notes:
# bench/unsfx/README.md.
# usage: bench/unsfx/run.sh [BUILD_DIR]   (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=${BENCH_DIR:-$top/bench/out}/unsfx
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The input, made once: a mixed tree (shared libraries, text, locale
# catalogues, random and repetitive data) and its LZMA2 archive of ~200 MB,
# made with 7zz's defaults.
tree=$out/tree
if [ ! -f "$out/data.7z" ]; then
  rm -rf "$tree"
  mkdir -p "$tree/lib" "$tree/doc" "$tree/locale" "$tree/blob"
  # Executable code: the first ~150 MB of shared libraries, in name order.
  find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -size +100k | sort | head -400 |
    while read -r f; do
      cp "$f" "$tree/lib/"
      [ "$(du -sm "$tree/lib" | cut -f1)" -ge 150 ] && break
    done
  cp -r /usr/share/doc/. "$tree/doc/" 2>/dev/null || true
  cp -r /usr/share/locale/. "$tree/locale/" 2>/dev/null || true
  # Names that differ only in case cannot both land on Windows: keep the first.
  (cd "$tree" && find . | sort | awk '{ k = tolower($0); if (seen[k]++) print }' | while read -r f; do rm -rf "$f"; done)
  # Incompressible and highly compressible data.
  head -c 60M /dev/urandom > "$tree/blob/random.bin"
  yes "the same line, again and again, for the dictionary to find" | head -c 40M > "$tree/blob/repeat.txt" || true
  # Warnings (unreadable links in the doc tree) leave exit code 1 and a good archive.
  (cd "$tree" && 7zz a -bd -bso0 -bse0 "$out/data.7z" .) || [ -f "$out/data.7z" ]
fi
ls -l "$out/data.7z"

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
