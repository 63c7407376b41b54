#!/usr/bin/env bash
# tarvelo-rsrc on a 100 MB installer (warm cache): the icon step against a
# plain copy of the same file, for the module's checksummed header (every byte
# is summed) and with the checksum field cleared (the tail is copied in the
# kernel). Also the editor's peak memory, which must not follow the size.
# Usage: bench/rsrc/run.sh [build-dir]   (needs hyperfine, icotool, GNU time)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
cli=$build/bin/tarvelo-cli
rsrc=$build/bin/tarvelo-rsrc
work=${BENCH_DIR:-$top/bench/out/rsrc}
mkdir -p "$work"
cd "$work"

if [ ! -f big.7z ]; then
  head -c $((100 * 1024 * 1024)) /dev/urandom > big.bin
  7zz a -bd -bso0 -m0=Copy big.7z big.bin
  rm big.bin
fi
if [ ! -f icon.ico ]; then
  # 16/32/48 BMP and a 256 PNG entry, from plain PNGs written here.
  python3 - <<'PY'
import struct, zlib
def png(n, c):
    raw = b''.join(b'\0' + bytes(c) * n for _ in range(n))
    ch = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    return b'\x89PNG\r\n\x1a\n' + ch(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, 6, 0, 0, 0)) + ch(b'IDAT', zlib.compress(raw)) + ch(b'IEND', b'')
for n in (16, 32, 48, 256):
    open('i%d.png' % n, 'wb').write(png(n, (n % 256, 90, 160, 255)))
PY
  icotool -c -o icon.ico i16.png i32.png i48.png -r i256.png
fi
"$cli" --quiet --archive big.7z --output base.exe
# The same installer with the checksum field cleared.
python3 - <<'PY'
import struct
b = bytearray(open('base.exe', 'rb').read(4096))
field = struct.unpack_from('<I', b, 0x3c)[0] + 24 + 64
with open('base.exe', 'rb') as f, open('nosum.exe', 'wb') as o:
    o.write(f.read())
with open('nosum.exe', 'r+b') as o:
    o.seek(field); o.write(b'\0\0\0\0')
PY
cat base.exe nosum.exe > /dev/null  # warm the cache
ls -l base.exe

line() { echo "-addoverwrite $1,out.exe,icon.ico,IconGroup,101,0"; }
hyperfine --warmup 2 --runs 10 \
  "cp base.exe copy.exe" \
  "$rsrc $(line base.exe)" \
  "$rsrc $(line nosum.exe)"

/usr/bin/time -f "peak RSS %M KiB" "$rsrc" $(line base.exe)
wrestool -l out.exe | grep -c 'type=3 ' | sed 's/^/icons in the result: /'
cmp <(tail -c 104857600 big.7z) <(tail -c 104857600 out.exe) && echo "archive intact at the end"
rm -f copy.exe out.exe
