#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARG...]: runs a Windows program headless under Wine in PREFIX, which
# is made on first use.
set -e
prefix=$1
shift
sh "$(dirname "$0")/wine-prefix.sh" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
# The wine server and Wine's own services, started by whichever program comes first, outlive it
# with its output open, and a test run waits for that output to close: the program writes to a
# file instead, shown when it ends. The time limit ends a program whose runner was killed.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
timeout -k 5 600 /usr/lib/wine/wine64 "$@" </dev/null >"$output" 2>&1 || status=$?
cat "$output"
exit $status
