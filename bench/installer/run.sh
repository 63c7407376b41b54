#!/usr/bin/env bash
# The installer under wine against an NSIS installer and 7zz x, on the same
# ~350 MB of mixed files (shared libraries, locale catalogues, random and
# repetitive data):
#   - Tarvelo installers around 7zz -mx5 and -mx9 archives, run with -y -o<dir>;
#   - an NSIS installer (Debian's nsis, 64-bit stub, SetCompressor /SOLID lzma), run with /S /D=<dir>;
#   - 7zz x of the -mx5 archive natively.
# One wine prefix with one persistent wineserver; every output is compared
# with the source tree (diff -r), so an installer that wrote elsewhere fails.
#
#   bench/installer/run.sh [BUILD_DIR] [RUNS]       (default build/, 3 runs)
#   SMALL_FILES=1 bench/installer/run.sh ...          100,000 small files instead
# Notes: bench/installer/README.md.
#
# Needs: wine64, 7zip, nsis, hyperfine and a built tarvelo-cli.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-3}
wine=${TARVELO_WINE:-/usr/lib/wine/wine64}
server=$(dirname "$wine")/wineserver
kind=mixed
[ "${SMALL_FILES:-0}" = 1 ] && kind=small
out=${BENCH_DIR:-$top/bench/out}/installer/$kind
mkdir -p "$out"
out=$(cd "$out" && pwd)
tree=$out/tree

if [ ! -d "$tree" ]; then
  mkdir -p "$tree"
  if [ "$kind" = small ]; then
    # 100,000 files of 0.5-4 KiB text in 1,000 folders.
    python3 - "$tree" <<'PY'
import os, random, sys
random.seed(7)
words = open('/usr/share/dict/words').read().split() if os.path.exists('/usr/share/dict/words') else \
    [f'word{i}' for i in range(5000)]
for d in range(1000):
    folder = os.path.join(sys.argv[1], f'd{d:03}')
    os.makedirs(folder)
    for f in range(100):
        n = random.randint(60, 500)
        open(os.path.join(folder, f'f{f:03}.txt'), 'w').write(' '.join(random.choices(words, k=n)))
PY
  else
    mkdir -p "$tree/lib" "$tree/locale" "$tree/blob"
    find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -size +100k | sort | head -400 |
      while read -r f; do
        cp "$f" "$tree/lib/"
        [ "$(du -sm "$tree/lib" | cut -f1)" -ge 100 ] && break
      done
    cp -r /usr/share/locale/. "$tree/locale/" 2>/dev/null || true
    # Names that differ only in case cannot both land on Windows: keep the first.
    (cd "$tree" && find . | sort | awk '{ k = tolower($0); if (seen[k]++) print }' | while read -r f; do rm -rf "$f"; done)
    head -c 50M /dev/urandom > "$tree/blob/random.bin"
    yes "the same line, again and again, for the dictionary to find" | head -c 30M > "$tree/blob/repeat.txt" || true
  fi
fi
echo "tree: $(du -sm "$tree" | cut -f1) MB, $(find "$tree" -type f | wc -l) files"

for level in 5 9; do
  if [ ! -f "$out/mx$level.7z" ]; then
    (cd "$tree" && 7zz a -bd -bso0 -bse0 -mx$level "$out/mx$level.7z" .) || [ -f "$out/mx$level.7z" ]
  fi
  if [ ! -f "$out/tarvelo-mx$level.exe" ]; then
    printf '{"ExtractDir":"C:\\\\bench","BeginPrompt":""}' > "$out/settings.json"
    "$build/bin/tarvelo-cli" --settings "$out/settings.json" --archive "$out/mx$level.7z" \
      --output "$out/tarvelo-mx$level.exe" --quiet
  fi
done
if [ ! -f "$out/nsis.exe" ]; then
  cat > "$out/bench.nsi" <<NSI
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
OutFile "$out/nsis.exe"
InstallDir "C:\\bench"
RequestExecutionLevel user
SilentInstall silent
Section
  SetOutPath "\$INSTDIR"
  File /r "$tree/*"
SectionEnd
NSI
  makensis -V1 "$out/bench.nsi"
fi
ls -l "$out"/*.7z "$out"/*.exe

export WINEPREFIX=$out/prefix HOME=$out/home WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
mkdir -p "$HOME"
if [ ! -d "$WINEPREFIX" ]; then "$wine" wineboot --init >/dev/null 2>&1; fi
# A server left by an earlier run of this prefix would make -p fail.
"$server" -k 2>/dev/null || true
"$server" -w 2>/dev/null || true
"$server" -p
trap '"$server" -k 2>/dev/null || true' EXIT

# Wine sees the tree's folder as Z:, so outputs land where diff can read them.
# Single-quoted: the commands go through sh, which would eat the backslashes
# (and an installer would then write to a relative folder without a word).
winpath() { echo "'Z:${1//\//\\}'"; }
t5="rm -rf $out/o-t5 && $wine $out/tarvelo-mx5.exe -y -o$(winpath "$out/o-t5")"
t9="rm -rf $out/o-t9 && $wine $out/tarvelo-mx9.exe -y -o$(winpath "$out/o-t9")"
ns="rm -rf $out/o-nsis && $wine $out/nsis.exe /S /D=$(winpath "$out/o-nsis")"
nat="rm -rf $out/o-7zz && 7zz x -bd -bso0 $out/mx5.7z -o$out/o-7zz"
for cmd in "$t5" "$t9" "$ns" "$nat"; do sh -c "$cmd" >/dev/null 2>&1 || { echo "failed: $cmd" >&2; exit 1; }; done
for o in o-t5 o-t9 o-nsis o-7zz; do
  diff -r "$tree" "$out/$o" >/dev/null || { echo "$o differs from the tree" >&2; exit 1; }
done
echo "every output identical to the tree"
uptime
hyperfine --runs "$runs" -n "tarvelo mx5 (wine)" "$t5" -n "tarvelo mx9 (wine)" "$t9" -n "nsis lzma solid (wine)" "$ns" \
  -n "7zz x mx5 (native)" "$nat"
uptime
