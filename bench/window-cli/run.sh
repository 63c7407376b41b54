#!/usr/bin/env bash
# One request (a folder packed into an installer) built by the window,
# offscreen with its progress bar, and by tarvelo-cli --settings with the
# project the window saved, in turns; the two installers must be identical.
#   bench/window-cli/run.sh [FOLDER] [BUILD_DIR] [RUNS]
# FOLDER defaults to the ~350 MB mixed tree bench/installer/run.sh makes.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${BENCH_DIR:-$top/bench/out}
folder=${1:-$out/installer-mixed/tree}
build=${2:-$top/build}
runs=${3:-3}
work=$out/window-cli
if [ ! -d "$folder" ]; then
  echo "no folder $folder: run bench/installer/run.sh once to make the mixed tree, or name a folder" >&2
  exit 2
fi
mkdir -p "$work"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tarvelo-window-cli-bench tarvelo-cli -j"$(nproc)" >/dev/null
# A fresh configuration: the window's recent list and remembered answers stay out.
export XDG_CONFIG_HOME=$work/config SOURCE_DATE_EPOCH=1700000000
QT_QPA_PLATFORM=offscreen "$build/bin/tarvelo-window-cli-bench" "$folder" "$work" "$build/bin/tarvelo-cli" "$runs"
