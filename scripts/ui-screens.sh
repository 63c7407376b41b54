#!/usr/bin/env bash
# Writes PNG pictures of Tarvelo's windows into docs/ui/: the pages of
# the main window, a shortcut page, the finish dialog and the About box. The
# windows run on a virtual X display (Xvfb), so no real display is needed.
#   scripts/ui-screens.sh [build-dir]      (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=$top/docs/ui
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tarvelo-screens -j"$(nproc)" >/dev/null
mkdir -p "$out"
# A fixed UTF-8 locale and the X platform: what a user's desktop gives.
LANG=C.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/tarvelo-screens" "$out"
# The same windows under an English locale (LANGUAGE works with the C locale
# alone): a few of them, named with -en.
english=$(mktemp -d)
trap 'rm -rf "$english"' EXIT
LANGUAGE=en LANG=C.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/tarvelo-screens" "$english" >/dev/null
for picture in main-basic main-texts main-shortcut2 main-project main-progress finish; do
  cp "$english/$picture.png" "$out/$picture-en.png"
  echo "wrote $out/$picture-en.png"
done
