#!/usr/bin/env bash
# Size of the installer module (tarvelo-sfx.exe) and what takes the room.
#
#   bench/module-size/run.sh
#
# Builds sfx/ on its own twice with mingw-w64 (no build folder of the project
# needed): as shipped (the figure that counts, budget 102,400 bytes = 100 KiB;
# NSIS's amd64 stub, 97,792 bytes, is the reference), and once without LTO so
# that the linker map can name each object's share (LTO merges them). Both
# builds stay in BENCH_DIR/module-size/ (a later run only rebuilds what
# changed); the report goes to stdout and to BENCH_DIR/module-size/report.txt.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${BENCH_DIR:-$top/bench/out}/module-size
mkdir -p "$work"
work=$(cd "$work" && pwd)
toolchain=$top/cmake/mingw-w64-x86_64.cmake

build() {  # build DIR EXTRA_FLAGS
  cmake -S "$top/sfx" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=MinSizeRel \
    "-DSFX_TRY_FLAGS=$2" >/dev/null
  cmake --build "$1" -j2 >/dev/null
}
build "$work/shipped" ""
build "$work/parts" "-fno-lto"

report() {
  local exe=$work/shipped/tarvelo-sfx.exe
  local size
  size=$(stat -c %s "$exe")
  echo "tarvelo-sfx.exe: $size bytes ($((size / 1024)) KiB; budget 102400 = 100 KiB; NSIS amd64 stub 97792)"
  echo
  echo "Sections (shipped build):"
  x86_64-w64-mingw32-objdump -h "$exe" | while read -r idx name size _; do
    if [[ $idx =~ ^[0-9]+$ ]]; then printf '  %-8s %6d bytes\n' "$name" "$((16#$size))"; fi
  done
  echo
  echo "Without LTO: $(stat -c %s "$work/parts/tarvelo-sfx.exe") bytes; code and data by object:"
  TOP=$top python3 - "$work/parts/tarvelo-sfx.map" <<'PY'
import collections, re, sys
lines = open(sys.argv[1]).read().split('\n')
start = next(i for i, l in enumerate(lines) if l.startswith('Linker script and memory map'))
kept = ('.text', '.rdata', '.data', '.pdata', '.xdata')
sizes = collections.Counter()
i = start
while i < len(lines):
    l = lines[i]
    m = re.match(r'^ (\.\w+)\S*\s*(?:(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S+))?$', l)
    if m and m.group(1) in kept:
        if m.group(2) is None and i + 1 < len(lines):
            m2 = re.match(r'^\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S+)', lines[i + 1])
            if m2:
                sizes[m2.group(3)] += int(m2.group(2), 16)
                i += 1
        elif m.group(4):
            sizes[m.group(4)] += int(m.group(3), 16)
    i += 1
import os
top = os.environ['TOP']
win = set(os.listdir(os.path.join(top, 'sfx/win')))
core = set(os.listdir(os.path.join(top, 'sfx/core'))) | {'LzmaDec.c'}
words = set(os.listdir(os.path.join(top, 'sfx/texts')))
groups = collections.Counter()
for name, size in sizes.items():
    m = re.search(r'\(([^()]+)\.obj\)$', name)
    source = m.group(1) if m else ''
    if source in core:
        groups['extraction core (sfx/core, LzmaDec)'] += size
    elif source in words:
        groups["words and texts (sfx/texts)"] += size
    elif source in win:
        groups['Windows side (sfx/win)'] += size
    else:
        groups['runtime and libraries'] += size
for g, s in groups.most_common():
    print(f'  {g:40s} {s:7d}')
print()
for name, size in sizes.most_common(25):
    print(f'  {size:7d}  {re.sub(r".*/", "", name)}')
PY
}
report | tee "$work/report.txt"
