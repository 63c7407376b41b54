#!/usr/bin/env bash
# A create request through the window (offscreen) on a 1 GiB archive against
# cat on the same archive, in one run.
#   bench/ui/run.sh [BUILD_DIR] [RUNS] [INSTALLER_DIR]     (default: build/, 5)
# The installers go to INSTALLER_DIR (default: beside the archive); a folder in
# /dev/shm takes the disk out of the figure and leaves the copy loop itself.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
out=${BENCH_DIR:-$top/bench/out}/ui
mkdir -p "$out"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tarvelo-ui-bench -j"$(nproc)" >/dev/null
if [ ! -f "$out/big.7z" ]; then
  head -c $((1024 * 1024 * 1024)) /dev/urandom > "$out/big.bin"
  (cd "$out" && 7zz a -bd -bso0 -m0=Copy big.7z big.bin)
  rm "$out/big.bin"
fi
QT_QPA_PLATFORM=offscreen "$build/bin/tarvelo-ui-bench" "$out/big.7z" "${3:-$out}" "$runs"
