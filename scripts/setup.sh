#!/usr/bin/env bash
# Installs the Debian packages that building and running Tarvelo need
# (scripts/packages.txt, and any further lists given) and builds it into build/.
#   scripts/setup.sh [LIST...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mapfile -t pkgs < <(cat "$top/scripts/packages.txt" "$@" | sed 's/#.*//; s/^\s*//; s/\s*$//; /^$/d')
missing=()
for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)"
