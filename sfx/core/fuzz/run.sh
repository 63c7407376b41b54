#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 600)
# on a seed corpus made here with 7zz.
# usage: sfx/core/fuzz/run.sh [SECONDS] [BUILD_DIR] [TARGETS]   (TARGETS: "FuzzBlock FuzzArchive")
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-600}
build=${2:-$top/build-core/fuzz}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTARVELO_FUZZ=ON -DTARVELO_BUILD_UI=OFF -DTARVELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target FuzzBlock FuzzArchive -j2 >/dev/null

corpus=$build/fuzz-corpus
if [ ! -d "$corpus/archive" ]; then
  mkdir -p "$corpus/archive" "$corpus/block" "$build/fuzz-src"
  src=$build/fuzz-src
  printf 'hello\n' > "$src/a.txt"; : > "$src/empty"; mkdir -p "$src/d/e"
  head -c 3000 /dev/urandom > "$src/d/r.bin"; seq 1 500 > "$src/d/e/seq.txt"
  i=0
  for sw in "" -mx1 -mx9 -ms=off -m0=Copy -mf=Delta:4 -mf=BCJ -mf=BCJ2 -mf=ARM64 -m0=LZMA -mhc=off -m0=PPMd; do
    i=$((i + 1))
    (cd "$src" && 7zz a -bd -bso0 $sw "$corpus/archive/seed$i.7z" . >/dev/null)
  done
  # Blocks: the example block behind a minimal PE image, and plain texts.
  printf ';!@Install@!UTF-8!\r\nTitle="演示"\r\nInstallPath="%%PROGRAMFILES%%\\\\Demo"\r\nRunProgram="%%%%T\\\\a.exe"\r\nShortcut="Du,{%%%%T\\\\a.exe},{},{},{d},{n},{%%T},{}"\r\nBeginPrompt="a\r\n\r\nb"\r\n;!@InstallEnd@!' > "$corpus/block/block.txt"
  python3 - "$corpus/block/pe.bin" "$corpus/block/block.txt" "$corpus/archive/seed1.7z" <<'PY'
import struct, sys
m = bytearray(0x400); m[0:2] = b'MZ'; struct.pack_into('<I', m, 0x3C, 0x40); m[0x40:0x44] = b'PE\0\0'
struct.pack_into('<HH', m, 0x44, 0x8664, 1); struct.pack_into('<H', m, 0x54, 0xF0)
sec = 0x40 + 24 + 0xF0; struct.pack_into('<II', m, sec + 16, 0x200, 0x200)
open(sys.argv[1], 'wb').write(bytes(m) + open(sys.argv[2], 'rb').read() + open(sys.argv[3], 'rb').read())
PY
fi

for t in ${3:-FuzzBlock FuzzArchive}; do
  dir=$corpus/archive
  [ $t = FuzzBlock ] && dir=$corpus/block
  mkdir -p "$build/fuzz-findings/$t"
  [ -x "$build/bin/$t" ] || { echo "missing $build/bin/$t"; exit 1; }
  echo "== $t for ${seconds}s"
  (cd "$build/fuzz-findings/$t" &&
    "$build/bin/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
      "$dir" 2>&1 | grep -E "^(Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss|SUMMARY|==[0-9]+==ERROR)" || true)
  ls "$build/fuzz-findings/$t" | grep -E "^(crash|leak|timeout|oom)-" && echo "$t: FINDINGS above" || echo "$t: no crash, leak, timeout or OOM"
done
