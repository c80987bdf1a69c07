#!/usr/bin/env bash
# bench/rtc against the real libdatachannel in one run: the data-channel and media-send benchmarks
# built against rtc/ (build/default) and against libdatachannel (build/with-libdatachannel, which
# scripts/test-libdatachannel.sh makes), one after the other in one network namespace, then side by
# side with their ratios. Needs root, like the WebRTC tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
repetitions=${REPETITIONS:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for build in build/default build/with-libdatachannel; do
  for bench in rtc_bench rtc_media_bench; do
    if [ ! -x "$build/bin/$bench" ]; then
      echo "bench-rtc: $build/bin/$bench is missing: build the default preset and run" \
        "scripts/test-libdatachannel.sh first" >&2
      exit 1
    fi
  done
done

cat >"$out/run.sh" <<RUN
set -e
for bench in rtc_bench rtc_media_bench; do
  for side in ours:build/default theirs:build/with-libdatachannel; do
    "\${side#*:}/bin/\$bench" --benchmark_repetitions=$repetitions \
      --benchmark_report_aggregates_only=true --benchmark_format=json \
      --benchmark_out="$out/\${side%%:*}-\$bench.json" >/dev/null 2>&1
  done
done
RUN
tests/support/run-in-netns.sh bash "$out/run.sh"
for bench in rtc_bench rtc_media_bench; do
  node bench/rtc/compare.js "$out/ours-$bench.json" "$out/theirs-$bench.json"
done
