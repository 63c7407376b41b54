#!/usr/bin/env bash
# The pre-flight of a 300 MB folder with problems: how long tarvelo-cli takes
# to tell every one of them (nothing is packed). 3,000 files of 100 KiB in 30
# folders, and a bad name, a case clash, a FIFO, a link outside, a PNG named
# .ico, a version file without a number and a wrong password.
# usage: bench/preflight/run.sh [BUILD_DIR]   (needs hyperfine, openssl)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=${BENCH_DIR:-$top/bench/out}/preflight
mkdir -p "$out"
cd "$out"
cli=$build/bin/tarvelo-cli

if [ ! -d tree ]; then
  for d in $(seq 1 30); do
    mkdir -p "tree/part$d"
    for f in $(seq 1 100); do head -c 102400 /dev/urandom > "tree/part$d/file$f.bin"; done
  done
  touch tree/aux.txt tree/README.TXT tree/readme.txt
  mkfifo tree/pipe
  ln -s /etc/passwd tree/outside
  printf '\x89PNG\r\n\x1a\n' > picture.ico
  printf '{"ProductName": "Bench"}\n' > version.json
  printf 'bench-only\n' > pass.txt
  printf 'not-it\n' > wrong.txt
  openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 30 -subj /CN=bench \
    -addext extendedKeyUsage=codeSigning 2>/dev/null
  openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.p12 -passout file:pass.txt
fi
du -sh tree
"$cli" --from-dir tree --icon picture.ico --version-info version.json --sign-pkcs12 cert.p12 \
  --sign-password-file wrong.txt --output setup.exe 2>&1 | head -20 || true
hyperfine --warmup 1 --runs 10 -i \
  "$cli --from-dir tree --icon picture.ico --version-info version.json --sign-pkcs12 cert.p12 --sign-password-file wrong.txt --output setup.exe"
