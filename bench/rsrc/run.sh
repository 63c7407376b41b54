#!/usr/bin/env bash
# tarvelo-rsrc on a 100 MB installer (warm cache): the icon step against a
# plain copy of the same file, for the module's checksummed header (every byte
# is summed) and with the checksum field cleared (the tail is copied in the
# kernel). Also the editor's peak memory, which must not follow the size.
# usage: bench/rsrc/run.sh [BUILD_DIR]   (needs hyperfine, icoutils, GNU time)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=${BENCH_DIR:-$top/bench/out}/rsrc
mkdir -p "$out"
cd "$out"
cli=$build/bin/tarvelo-cli
rsrc=$build/bin/tarvelo-rsrc

if [ ! -f big.7z ]; then
  head -c $((100 * 1024 * 1024)) /dev/urandom > big.bin
  7zz a -bd -bso0 -m0=Copy big.7z big.bin
  rm big.bin
fi
# The test icon (two small BMP images); its size hardly matters here.
cp "$top/tests/rsrc/data/Old.ico" icon.ico
"$cli" --quiet --archive big.7z --output base.exe
# The same installer with the checksum field cleared.
cp base.exe nosum.exe
pe=$(od -An -tu4 -j60 -N4 base.exe | tr -d ' ')
printf '\0\0\0\0' | dd of=nosum.exe bs=1 seek=$((pe + 24 + 64)) conv=notrunc status=none
cat base.exe nosum.exe > /dev/null  # warm the cache
ls -l base.exe

line() { echo "-addoverwrite $1,out.exe,icon.ico,IconGroup,101,0"; }
hyperfine --warmup 2 --runs 10 \
  "cp base.exe copy.exe" \
  "$rsrc $(line base.exe)" \
  "$rsrc $(line nosum.exe)"

/usr/bin/time -f "peak RSS %M KiB" "$rsrc" $(line base.exe)
wrestool -l out.exe | grep -c 'type=3 ' | sed 's/^/icons in the result: /'
bytes=$(stat -c %s big.7z)
cmp <(tail -c "$bytes" big.7z) <(tail -c "$bytes" out.exe) && echo "archive intact at the end"
rm -f copy.exe out.exe
