#!/usr/bin/env bash
# Builds the native programs and tests with AddressSanitizer and UBSan into
# build-sanitize/ and runs the tests there (scripts/test.sh sets up the packages).
#   scripts/sanitize.sh [CTEST ARGS...]
# Left out: label "wine" (the module is a mingw build the sanitizers do not
# reach, and wine itself does not run under them) and label "install" (they
# pack and install the whole build tree, which here holds sanitized programs).
# The two tests that run tarvelo-unsfx under `ulimit -v` skip themselves here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-sanitize"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# Every process the tests start inherits these. Reports also go to files, so
# one from a program whose exit status a test does not look at still fails.
logs="$build/sanitizer-logs"
rm -rf "$logs" && mkdir -p "$logs"
common="halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$logs/report"
export ASAN_OPTIONS="$common:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="$common"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"

status=0
(cd "$build" && ctest --output-on-failure -j"$(nproc)" -LE 'wine|install' "$@") || status=$?
if compgen -G "$logs/report*" >/dev/null; then
  echo "sanitizer reports:" >&2
  for f in "$logs"/report*; do echo "== $f" >&2; cat "$f" >&2; done
  status=1
fi
exit $status
