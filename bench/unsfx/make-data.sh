#!/usr/bin/env bash
# Builds the benchmark's input: a mixed tree (shared libraries, text, locale
# catalogues, random and repetitive data) and its LZMA2 archive of ~200 MB,
# made with 7zz's defaults. Output in bench/out/unsfx/ (not committed).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/bench/out/unsfx}
mkdir -p "$out"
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
