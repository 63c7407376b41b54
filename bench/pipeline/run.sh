#!/usr/bin/env bash
# The one-command pipeline against the same steps by hand (7zz a, then
# tarvelo-cli --archive): what packing through tarvelo-cli, the version step
# and signing add. A 40 MiB build folder: half text, half incompressible.
# usage: bench/pipeline/run.sh [BUILD_DIR]   (needs hyperfine, osslsigncode, openssl)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=${BENCH_DIR:-$top/bench/out}/pipeline
mkdir -p "$out"
cd "$out"
cli=$build/bin/tarvelo-cli

if [ ! -d app ]; then
  mkdir -p app/lib app/doc
  head -c $((20 * 1024 * 1024)) /dev/urandom > app/lib/data.bin
  for i in $(seq 1 200); do seq 1 12000 | sed "s/^/line $i /" | head -c 100000 > "app/doc/page$i.txt"; done
  cp "$build/bin/tarvelo-sfx.exe" app/app.exe
fi
if [ ! -f cert.p12 ]; then
  printf 'bench-only\n' > pass.txt
  openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 30 -subj /CN=bench \
    -addext extendedKeyUsage=codeSigning 2>/dev/null
  openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.p12 -passout file:pass.txt
fi
printf '{"ProductName": "Bench", "FileVersion": "1.0.0.1"}\n' > version.json
export SOURCE_DATE_EPOCH=1700000000

hyperfine --warmup 1 --runs 5 \
  "rm -f by-hand.7z && (cd app && 7zz a -bd -bso0 -mx=5 -mmt=2 ../by-hand.7z '*') && $cli --quiet --archive by-hand.7z --output by-hand.exe" \
  "$cli --quiet --from-dir app --output from-dir.exe" \
  "$cli --quiet --from-dir app --version-info version.json --sign-pkcs12 cert.p12 --sign-password-file pass.txt --output signed.exe"
ls -l by-hand.exe from-dir.exe signed.exe
