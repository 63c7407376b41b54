#!/usr/bin/env bash
# One request (a folder packed into an installer) built by the window,
# offscreen with its progress bar, and by tarvelo-cli --settings with the
# project the window saved, in turns: the window should take within 5% of the
# CLI, and the two installers must be identical.
# usage: bench/window-cli/run.sh [BUILD_DIR] [RUNS] [FOLDER]   (default: build/, 3)
# FOLDER defaults to the ~350 MB mixed tree bench/installer/run.sh makes, its
# links to outside files replaced by copies (a folder packed may hold none).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-3}
bench=${BENCH_DIR:-$top/bench/out}
out=$bench/window-cli
mkdir -p "$out"
folder=${3:-$out/tree}
if [ ! -d "$folder" ]; then
  mixed=$bench/installer-mixed/tree
  if [ ! -d "$mixed" ]; then
    echo "no $mixed: run bench/installer/run.sh once to make the mixed tree, or name a folder" >&2
    exit 2
  fi
  cp -a "$mixed" "$folder.part"
  find "$folder.part" -type l | while read -r link; do
    target=$(readlink -f "$link")
    case $target in "$(cd "$folder.part" && pwd)"/*) ;; *) rm "$link" && cp "$target" "$link" ;; esac
  done
  mv "$folder.part" "$folder"
fi
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tarvelo-window-cli-bench tarvelo-cli -j"$(nproc)" >/dev/null
# A fresh configuration: no recent list, no remembered answer.
export XDG_CONFIG_HOME=$out/config SOURCE_DATE_EPOCH=1700000000
QT_QPA_PLATFORM=offscreen "$build/bin/tarvelo-window-cli-bench" "$folder" "$out" "$build/bin/tarvelo-cli" "$runs"
