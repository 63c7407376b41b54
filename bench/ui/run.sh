#!/usr/bin/env bash
# A create request through the window (offscreen) on a 1 GiB archive against
# cat on the same archive, in one run.
#   bench/ui/run.sh [build-dir] [runs]     (default: build, 5)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
work=${BENCH_DIR:-$top/bench/out/ui}
mkdir -p "$work"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tarvelo-ui-bench -j"$(nproc)" >/dev/null
if [ ! -f "$work/big.7z" ]; then
  head -c $((1024 * 1024 * 1024)) /dev/urandom > "$work/big.bin"
  (cd "$work" && 7zz a -bd -bso0 -m0=Copy big.7z big.bin)
  rm "$work/big.bin"
fi
# Outputs go to OUT_DIR (default: next to the archive); /dev/shm takes the disk
# out of the figure and leaves the copy loop itself.
QT_QPA_PLATFORM=offscreen "$build/bin/tarvelo-ui-bench" "$work/big.7z" "${OUT_DIR:-$work}" "$runs"
