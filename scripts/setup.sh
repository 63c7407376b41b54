#!/usr/bin/env bash
# Installs every Debian package Tarvelo needs and builds it into build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The tests are built too, so their packages (packages-test.txt) come along.
mapfile -t pkgs < <(cat "$top/scripts/packages.txt" "$top/scripts/packages-test.txt" 2>/dev/null | grep -v '^#' |
  sed '/^\s*$/d')
missing=()
for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)"
