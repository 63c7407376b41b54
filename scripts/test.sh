#!/usr/bin/env bash
# Sets up (packages, build) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
TARVELO_EXTRA_PACKAGES="$top/scripts/packages-test.txt" "$top/scripts/setup.sh"
cd "$top/build"
ctest --output-on-failure -j"$(nproc)" "$@"
