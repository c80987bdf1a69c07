#!/usr/bin/env bash
# The demo: builds what is missing, starts the demo host and says where its viewer page is.
#
#   bash scripts/demo.sh [host flags]     serves the viewer until Ctrl-C (flags go to demo_host:
#                                         --port, --viewer-port, --project, --pipe)
#   bash scripts/demo.sh --check [--screenshot FILE]
#                                         instead runs headless Chromium against the host, both in a
#                                         network namespace of their own (as root), writes a
#                                         screenshot of the playing page (default
#                                         build/default/demo-check.png) and exits 0 only when video
#                                         frames were decoded and a click reached the scene
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

check=false
screenshot=build/default/demo-check.png
host_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=true ;;
    --screenshot)
      screenshot=${2:?--screenshot needs a file}
      shift
      ;;
    *) host_args+=("$1") ;;
  esac
  shift
done

# The host's target depends on the three libraries it loads by name, so they are built with it.
if [ -f build/default/build.ninja ] && [ -d tests/e2e/node_modules ]; then
  cmake --build --preset default -j "$(nproc)" --target demo_host
else
  bash scripts/build.sh default demo_host
fi
host=build/default/bin/demo_host

if $check; then
  mkdir -p "$(dirname "$screenshot")"
  exec tests/support/run-in-netns.sh node tests/e2e/demo_check.js "$host" check "$screenshot"
fi

"$host" "${host_args[@]}" | while IFS= read -r line; do
  printf '%s\n' "$line"
  case $line in
    "viewer: "*) viewer=${line#viewer: } ;;
    "command server port: "*) command_port=${line#command server port: } ;;
    ready)
      printf '\nOpen %s in a browser on this machine; tools reach the command server on port %s.\n' \
        "$viewer" "$command_port"
      printf 'Ctrl-C stops the host.\n\n'
      ;;
  esac
done
