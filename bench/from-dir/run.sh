#!/usr/bin/env bash
# Time and peak memory of tarvelo-cli --from-dir on folders of links that
# reach one folder many ways: LINKS links, two per level, so 2^(LINKS/2)
# paths lead to the deepest folder. Each must end (refused, listing the links)
# in about a second and a few MB whatever LINKS is; a plain folder of the same
# levels, packed, is the yardstick.
# usage: bench/from-dir/run.sh [BUILD_DIR] [LINKS...]   (default build/, 20 36 40)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
shift $(($# > 0 ? 1 : 0))
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(20 36 40)
out=${BENCH_DIR:-$top/bench/out}/from-dir
rm -rf "$out"
mkdir -p "$out"

# LINKS/2 levels level00 ... side by side, each with a file; in each but the
# last, links a and b to the next one.
make_links() {
  local root=$1 levels=$2 i
  for ((i = 0; i < levels; i++)); do
    mkdir -p "$root/$(printf 'level%02d' $i)"
    echo "$i" > "$root/$(printf 'level%02d' $i)/file.txt"
    if ((i + 1 < levels)); then
      ln -s "../$(printf 'level%02d' $((i + 1)))" "$root/$(printf 'level%02d' $i)/a"
      ln -s "../$(printf 'level%02d' $((i + 1)))" "$root/$(printf 'level%02d' $i)/b"
    fi
  done
}

printf '%-14s %6s %5s %9s %8s  %s\n' folder links exit peak_KiB seconds message
for links in "${counts[@]}"; do
  for kind in links plain; do
    root=$out/$kind-$links
    # one level more than links/2 pairs, so there are exactly `links` links
    make_links "$root" $((links / 2 + 1))
    [ $kind = plain ] && find "$root" -type l -delete
    n=$(find "$root" -type l | wc -l)
    set +e
    /usr/bin/time -v -o "$out/time.txt" "$build/bin/tarvelo-cli" -q --from-dir "$root" \
      --output "$out/$kind-$links.exe" 2> "$out/err.txt" > /dev/null
    code=$?
    set -e
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/time.txt")
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out/time.txt")
    printf '%-14s %6s %5s %9s %8s  %s\n' "$kind-$links" "$n" "$code" "$peak" "$wall" \
      "$(head -n 2 "$out/err.txt" | tail -n 1 | head -c 100)"
  done
done
