#!/bin/sh
# wine-prefix.sh PREFIX [fresh]: makes the Wine prefix PREFIX unless it is ready; with "fresh", makes
# it anew. Headless: the null display driver; no Mono or Gecko download (mscoree and mshtml are off).
set -e
prefix=$1
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ "$2" != fresh ] && [ -f "$prefix/ready" ] && exit 0
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k 2>/dev/null || true
rm -rf "$prefix"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -w
touch "$prefix/ready"
