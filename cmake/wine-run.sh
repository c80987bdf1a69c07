#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARG...]: runs a Windows program headless under Wine in PREFIX, which
# is made on first use.
set -e
prefix=$1
shift
sh "$(dirname "$0")/wine-prefix.sh" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
exec /usr/lib/wine/wine64 "$@"
