#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset) and runs each for a fixed time from its seed corpus;
# fails when any target finds a crash, a leak or undefined behaviour.
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
names=()
while IFS= read -r name; do
  [ -n "$name" ] || continue
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/$name/corpus/"; fi
  build/fuzz/bin/"$name" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/$name/artifacts/" "$work/$name/corpus" >"$work/$name/log" 2>&1 &
  pids+=($!)
  names+=("$name")
done < build/fuzz/fuzzers.txt

failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/${names[$i]}/log" | grep -o '[0-9]*$') runs, nothing found"
  else
    failed=1
    echo "fuzz ${names[$i]}: FOUND A FAULT" >&2
    tail -n 60 "$work/${names[$i]}/log" >&2
    for artifact in "$work/${names[$i]}/artifacts/"*; do
      [ -f "$artifact" ] && { echo "input ($(basename "$artifact")):" >&2; od -A d -c "$artifact" | head -n 20 >&2; }
    done
  fi
done
exit $failed
