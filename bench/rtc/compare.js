// Prints two Google Benchmark JSON reports side by side, ours against the real libdatachannel's,
// with the figure each comparison is about and its ratio (ours / theirs):
//   node bench/rtc/compare.js ours.json theirs.json
'use strict';
const fs = require('fs');

// Medians of repeated runs, or the single run.
function load(file) {
  const rows = new Map();
  for (const b of JSON.parse(fs.readFileSync(file, 'utf8')).benchmarks) {
    if (b.run_type === 'aggregate' && b.aggregate_name !== 'median') continue;
    rows.set(b.run_name, b);
  }
  return rows;
}

const figures = {
  bytes_per_second: { label: 'MB/s', scale: 1e-6 },
  real_time: { label: 'us (real)', scale: 1 },
  cpu_time: { label: 'us (CPU)', scale: 1 },
};
// What each benchmark measures: throughput, round trip, or CPU per frame.
const figureOf = (name) => (/Throughput/.test(name) ? 'bytes_per_second'
  : /RoundTrip/.test(name) ? 'real_time' : 'cpu_time');
const inMicroseconds = (b, key) => {
  const perUnit = { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 }[b.time_unit || 'ns'];
  return b[key] * perUnit;
};

const [ours, theirs] = process.argv.slice(2).map(load);
console.log(`${'benchmark'.padEnd(42)}${'figure'.padEnd(12)}${'ours'.padStart(12)}` +
  `${'libdatachannel'.padStart(16)}${'ratio'.padStart(8)}`);
for (const [name, a] of ours) {
  const b = theirs.get(name);
  if (!b) continue;
  const key = figureOf(name);
  const value = (r) => (key === 'bytes_per_second' ? r[key] * figures[key].scale
    : inMicroseconds(r, key));
  const x = value(a), y = value(b);
  console.log(`${name.padEnd(42)}${figures[key].label.padEnd(12)}${x.toFixed(1).padStart(12)}` +
    `${y.toFixed(1).padStart(16)}${(x / y).toFixed(2).padStart(8)}`);
}
