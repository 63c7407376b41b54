#!/usr/bin/env bash
# Assembly throughput against cat on a 1 GiB archive, warm cache, and the
# assembler's peak memory for two archive sizes (it must not grow with them).
# Then the check before the assembly on a header-heavy archive (50,000 files).
# usage: bench/assembly/run.sh [BUILD_DIR]   (needs hyperfine and GNU time)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=${BENCH_DIR:-$top/bench/out}/assembly
mkdir -p "$out"
cd "$out"
cli=$build/bin/tarvelo-cli

if [ ! -f big.7z ]; then
  head -c $((1024 * 1024 * 1024)) /dev/urandom > big.bin
  7zz a -bd -bso0 -m0=Copy big.7z big.bin
  rm big.bin
fi
[ -f small.7z ] || { head -c $((64 * 1024 * 1024)) /dev/urandom > small.bin; 7zz a -bd -bso0 -m0=Copy small.7z small.bin; rm small.bin; }
cp "$build/bin/tarvelo-sfx.exe" module.exe
"$cli" --print-block > block.txt
cat big.7z > /dev/null  # warm the cache

hyperfine --warmup 1 --runs 5 \
  "$cli --quiet --archive big.7z --output out-tarvelo.exe" \
  "cat module.exe block.txt big.7z > out-cat.exe"
cmp out-tarvelo.exe out-cat.exe && echo "outputs identical"

for a in small.7z big.7z; do
  /usr/bin/time -f "$a: peak RSS %M KiB" "$cli" --quiet --archive "$a" --output out-mem.exe
done
rm -f out-tarvelo.exe out-cat.exe out-mem.exe

# The module's own reader checks every name before anything is written: its
# cost shows with many names, not with many bytes.
if [ ! -f many.7z ]; then
  mkdir -p many && (cd many && seq -f "dir%g" 0 99 | xargs mkdir -p &&
    for d in $(seq 0 99); do for f in $(seq 0 499); do echo "$d $f" > "dir$d/file$f.txt"; done; done)
  7zz a -bd -bso0 many.7z ./many/* && rm -r many
fi
hyperfine --warmup 1 --runs 5 \
  "$cli --quiet --archive many.7z --output out-many.exe" \
  "cat module.exe block.txt many.7z > out-many-cat.exe"
/usr/bin/time -f "many.7z: peak RSS %M KiB" "$cli" --quiet --archive many.7z --output out-many.exe
rm -f out-many.exe out-many-cat.exe
