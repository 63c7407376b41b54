#!/usr/bin/env bash
# Screenshots of the installer module's windows, for a person to look at:
# runs installers made by tarvelo-cli under wine on a virtual X display and
# writes one PNG per screen into docs/sfx/ (or the folder given); then the
# start prompt, the path dialog, the progress window and an error box again
# at 144 and 192 DPI (the prefix's LogPixels) as dpi<N>-<name>.png.
#
#   scripts/sfx-screens.sh [BUILD_DIR] [OUT_DIR] [languages]
#
# With "languages": instead, the path dialog, the progress window and an
# error in each of the fourteen languages, the display language set per run
# through the locale (compiled into a scratch folder), as
# OUT_DIR/languages/<tag>-<name>.png; then those of one language per script
# and the longest Latin ones again at 144 and 192 DPI (dpi<N>-<tag>-<name>).
# About ten minutes: run by hand; the wine test checks the fit on a subset.
#
# Needs: wine64, xvfb, 7zip, python3, locales and a built tarvelo-cli (BUILD_DIR/bin).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=${2:-$top/docs/sfx}
wine=${TARVELO_WINE:-/usr/lib/wine/wine64}
server=$(dirname "$wine")/wineserver
cli=$build/bin/tarvelo-cli
[ -x "$cli" ] || { echo "missing $cli: build tarvelo-cli first" >&2; exit 1; }
[ -x "$wine" ] || { echo "missing $wine (Debian package wine64)" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d /tmp/tarvelo-screens-XXXXXX)
display=:$((90 + RANDOM % 9))
xvfb_pid=""
cleanup() {
  WINEPREFIX=$work/prefix "$server" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home/Desktop" "$work/prefix" "$work/fb"
# Room for the 200 % desktop; each shot keeps only its desktop's corner.
Xvfb "$display" -screen 0 1600x1000x24 -fbdir "$work/fb" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all LC_ALL=C.UTF-8 LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
"$server" -p
"$wine" wineboot --init >/dev/null 2>&1
# Chinese texts need a font with the glyphs: the message and dialog fonts
# fall back to WenQuanYi (Debian's fonts-wqy-zenhei), as font linking does on
# a Windows without Chinese.
for font in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "SimSun" "Microsoft Sans Serif" "Segoe UI" "Microsoft YaHei"; do
  "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d "WenQuanYi Zen Hei" /f >/dev/null 2>&1
done
scale=96  # the DPI of the shots being taken
# set_dpi N: the prefix's screen DPI; the next wineserver start reads it.
set_dpi() {
  scale=$1
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  "$wine" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
}

# Archives: a small one, and a slow one so that the progress window stays up.
mkdir -p "$work/small/docs" "$work/big"
echo "你好" > "$work/small/说明.txt"
echo "readme" > "$work/small/docs/readme.txt"
head -c 150000000 /dev/urandom > "$work/big/data.bin"
7zz a -bd -y "$work/small.7z" "$work/small/*" >/dev/null
7zz a -bd -y -m0=LZMA -mx1 "$work/big.7z" "$work/big/*" >/dev/null

# xwd (Xvfb's frame buffer file) to PNG, with the standard library only.
snap() {
  python3 - "$work/fb/Xvfb_screen0" "$out/$1.png" "$(desk_w)" "$(desk_h)" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', data[:100])
header_size, width, height, bpl, ncolors = h[0], h[4], h[5], h[12], h[19]
width, height = min(width, int(sys.argv[3])), min(height, int(sys.argv[4]))
start = header_size + ncolors * 12
rows = []
for y in range(height):
    line = data[start + y * bpl: start + y * bpl + width * 4]
    row = bytearray(b'\0')
    for x in range(width):
        b, g, r = line[4 * x], line[4 * x + 1], line[4 * x + 2]
        row += bytes((r, g, b))
    rows.append(bytes(row))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
PY
  echo "wrote $out/$1.png"
}

# drawn: true when the desktop shows more than its background and a frame.
drawn() {
  python3 - "$work/fb/Xvfb_screen0" "$(desk_w)" "$(desk_h)" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', data[:100])
start, bpl = h[0] + h[19] * 12, h[12]
w, ht = int(sys.argv[2]), int(sys.argv[3])
colours = {data[start + y * bpl + 4 * x: start + y * bpl + 4 * x + 3] for y in range(0, ht, 3) for x in range(0, w, 3)}
sys.exit(0 if len(colours) > 12 else 1)
PY
}
desk_w() { echo $((800 * scale / 96)); }
desk_h() { echo $((500 * scale / 96)); }

# installer NAME ARCHIVE JSON: writes $work/NAME.exe
installer() {
  printf '%s' "$3" > "$work/$1.json"
  "$cli" --settings "$work/$1.json" --archive "$2" --output "$work/$1.exe" --codepage UTF-8 --quiet
}

# shot NAME SECONDS [ARGS...]: starts the installer, waits, takes the screen, ends it.
shot() {
  local name=$1 wait=$2
  shift 2
  # A wine desktop draws the window frames and captions (Xvfb has no window manager).
  "$wine" explorer /desktop="Tarvelo,$(desk_w)x$(desk_h)" "$work/$name.exe" "$@" >/dev/null 2>&1 &
  local pid=$!
  # On a busy machine wine takes its time: wait for a window on the desktop
  # (more than a handful of colours), then the given seconds for it to settle.
  for _ in $(seq 120); do
    sleep 1
    drawn && break
  done
  sleep "$wait"
  snap "$name"
  "$server" -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 1
}

# spoil FILE: one byte of the archive's end flipped, so the installer reports damage.
spoil() {
  python3 - "$1" <<'PY'
import sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
b[-20] ^= 0xFF
open(p, 'wb').write(bytes(b))
PY
}

dest='C:\\Tarvelo Demo'

if [ "${3:-}" = languages ]; then
  out=$out/languages
  mkdir -p "$out" "$work/locales"
  # The system's CJK UI fonts, as a Windows with them has them.
  for font in "Microsoft YaHei UI" "Microsoft JhengHei UI" "Yu Gothic UI" "Malgun Gothic"; do
    "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d "WenQuanYi Zen Hei" /f >/dev/null 2>&1
  done
  # tag:locale, the tag as tarvelo-cli --languages names it.
  langs="en:C.UTF-8 zh-Hans:zh_CN.UTF-8 zh-Hant:zh_TW.UTF-8 ja:ja_JP.UTF-8 ko:ko_KR.UTF-8 de:de_DE.UTF-8
    fr:fr_FR.UTF-8 es:es_ES.UTF-8 pt-BR:pt_BR.UTF-8 ru:ru_RU.UTF-8 it:it_IT.UTF-8 pl:pl_PL.UTF-8 tr:tr_TR.UTF-8
    nl:nl_NL.UTF-8"
  for pair in $langs; do
    locale=${pair#*:}
    [ "$locale" = C.UTF-8 ] || localedef -i "${locale%.UTF-8}" -f UTF-8 "$work/locales/$locale" 2>/dev/null || true
  done
  export LOCPATH=$work/locales
  # No author texts: every word on these windows is the module's own.
  installer path-dialog "$work/small.7z" "{\"ExtractDir\":\"$dest\",\"BeginPrompt\":\"\",\"GuiFlags\":128,\"Title\":\"Tarvelo Demo\"}"
  installer progress "$work/big.7z" "{\"ExtractDir\":\"$dest\\\\progress\",\"BeginPrompt\":\"\",\"GuiFlags\":46,\"Display\":true,\"Title\":\"Tarvelo Demo\"}"
  installer damaged "$work/small.7z" "{\"ExtractDir\":\"$dest\",\"BeginPrompt\":\"\",\"GuiFlags\":8,\"Title\":\"Tarvelo Demo\"}"
  spoil "$work/damaged.exe"
  # lang_shots PREFIX TAGS...: the three windows in each language named.
  lang_shots() {
    local prefix=$1
    shift
    for pair in $langs; do
      local tag=${pair%%:*} locale=${pair#*:}
      case " $* " in *" $tag "*|"  ") ;; *) continue ;; esac
      for name in path-dialog progress damaged; do
        cp "$work/$name.exe" "$work/$prefix$tag-$name.exe"
        LC_ALL=$locale shot "$prefix$tag-$name" 2
      done
    done
  }
  lang_shots ""
  for dpi in 144 192; do
    set_dpi "$dpi"
    lang_shots "dpi$dpi-" de nl it ru ja ko zh-Hant
  done
  set_dpi 96
  exit 0
fi

installer begin-prompt "$work/small.7z" "{\"ExtractDir\":\"$dest\",\"BeginPrompt\":\"要安装演示程序吗？\"}"
shot begin-prompt 2
installer path-dialog "$work/small.7z" \
  "{\"ExtractDir\":\"$dest\",\"BeginPrompt\":\"\",\"GuiFlags\":128,\"PathDlgWidth\":520,\"ExtractPathTitle\":\"选择位置\",\"ExtractPathText\":\"请选择安装位置：\"}"
shot path-dialog 2
# Display true makes GUIMode 1 (the file name under the text).
for variant in "progress-styled:191" "progress-classic-right:1" "progress-no-caption-percent:6"; do
  IFS=: read -r name flags <<<"$variant"
  display=true
  installer "$name" "$work/big.7z" \
    "{\"ExtractDir\":\"$dest\\\\$name\",\"BeginPrompt\":\"\",\"GuiFlags\":$((flags & ~128)),\"Display\":$display,\"ExtractDlgWidth\":460,\"ExtractTitle\":\"演示安装\",\"ExtractDialogText\":\"正在安装演示程序，请稍候……\",\"ExtractDialogCancelText\":\"停止\"}"
  shot "$name" 1
done
installer finish "$work/small.7z" "{\"ExtractDir\":\"$dest\",\"BeginPrompt\":\"\",\"GuiFlags\":8,\"FinishMessage\":\"安装完成。\"}"
shot finish 2
installer help "$work/small.7z" "{\"ExtractDir\":\"$dest\",\"GuiFlags\":8}"
shot help 2 -?
# The cancel question: the test helper presses Cancel in the progress window.
clicker=$build/bin/module-test-clicker.exe
if [ -f "$clicker" ]; then
  installer cancel-prompt "$work/big.7z" \
    "{\"ExtractDir\":\"$dest\\\\cancel\",\"BeginPrompt\":\"\",\"GuiFlags\":46,\"ExtractTitle\":\"演示安装\",\"CancelPrompt\":\"确定要取消安装吗？\"}"
  "$wine" explorer /desktop="Tarvelo,800x500" "$clicker" "演示安装" 2 >/dev/null 2>&1 &
  shot cancel-prompt 4
fi
installer damaged "$work/small.7z" "{\"ExtractDir\":\"$dest\",\"BeginPrompt\":\"\",\"GuiFlags\":8,\"ErrorTitle\":\"安装出错\"}"
spoil "$work/damaged.exe"
shot damaged 2

# The same four kinds of window at 150 % and 200 %: the windows grow with the
# DPI and the message font, nothing clipped. Shot names: dpi<N>-<name>.
for dpi in 144 192; do
  set_dpi "$dpi"
  for name in begin-prompt path-dialog progress-styled damaged; do
    cp "$work/$name.exe" "$work/dpi$dpi-$name.exe"
    shot "dpi$dpi-$name" 3
  done
done
set_dpi 96
