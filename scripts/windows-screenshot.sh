#!/usr/bin/env bash
# windows-screenshot.sh: photographs the real preferences page, made by foo_opalsong.dll from
# its own resource under Wine, on a virtual X screen, into docs/prefs-page-wine.png (beside
# docs/prefs-page.svg, which the Linux stand-in draws). Needs the Windows build (build-win).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${OPALSONG_PACKAGES[@]}"
[ -e build-win/bin/opalsong-win.exe ] || { echo "Build the Windows target first: scripts/windows.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the build's prefix that draws through X instead of the null driver.
[ -d build-win/wine-prefix.template ] || scripts/wine-run.sh build-win/wine-prefix cmd /c exit
cp -a build-win/wine-prefix.template "$work/prefix"
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
wineserver -w

xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  wine build-win/bin/opalsong-win.exe --config "'"$work"'/settings.bin" prefs --show 4 \
    >/dev/null 2>"'"$work"'/place.txt" &
  sleep 3
  xwd -root -silent >"'"$work"'/screen.xwd"
  wait'
# The program writes its line with Windows' line end.
read -r x y w h < <(tr -d '\r' <"$work/place.txt" \
  | sed -n 's/^page at \(-\?[0-9]*\),\(-\?[0-9]*\) size \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p')
convert "xwd:$work/screen.xwd" -crop "${w}x${h}+${x}+${y}" +repage docs/prefs-page-wine.png
echo "Wrote docs/prefs-page-wine.png (${w}x${h} px)"
