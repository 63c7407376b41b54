#!/usr/bin/env bash
# Sets up with the test and benchmark packages too, builds and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/scripts/packages-test.txt"
cd "$top/build"
ctest --output-on-failure -j"$(nproc)" "$@"
