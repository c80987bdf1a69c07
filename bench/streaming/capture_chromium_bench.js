// A window stream in headless Chromium: the time from POST /stream/start (a 1280 x 720 window of
// the simulated desktop) to the first frame presented in the connected page, with the page's
// connection setup in the same run as the reference; then the
// time from a mouse move sent on "input" to the message posted to the window, over 200 events,
// one every 10 ms, both ends on the wall clock (the host samples the window's queue every 100 us).
//
//   tests/support/run-in-netns.sh node bench/streaming/capture_chromium_bench.js \
//       build/default/bin/vistrel_push_host_internal
'use strict';
const path = require('path');
const e2e = path.join(__dirname, '..', '..', 'tests', 'e2e');
const { launchBrowser } = require(path.join(e2e, 'chromium'));
const { startHost, command, stopHost } = require(path.join(e2e, 'vistrel_host'));
const { openPage, connectAndPlay } = require(path.join(e2e, 'vistrel_page'));

const EVENTS = 200;

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

// Runs in the page, connected: the start's POST to the first presented frame, in milliseconds.
async function startToFirstFrame(windowId) {
  const started = performance.now();
  const presented = new Promise((resolve) => window.rtc.video.requestVideoFrameCallback(resolve));
  const reply = await (await fetch('/stream/start', {
    method: 'POST', body: JSON.stringify({ windowId, fps: 60, width: 1280, height: 720 }),
  })).json();
  if (reply.status !== 'capturing') throw new Error(JSON.stringify(reply));
  const answered = performance.now() - started;
  await presented;
  return { answered, firstFrame: performance.now() - started };
}

// Runs in the page: mouse moves to x = 0..count-1 on "input", each with its wall-clock send time.
async function sendMoves(count) {
  const input = window.sessions[window.sessions.length - 1].input;
  const sent = [];
  for (let x = 0; x < count; ++x) {
    sent.push(performance.timeOrigin + performance.now());
    input.send(JSON.stringify({ type: 'mousemove', x, y: 10 }));
    await new Promise((r) => setTimeout(r, 10));
  }
  return sent;
}

async function main() {
  const host = await startHost(process.argv[2]);
  const { browser, close } = await launchBrowser();
  try {
    const page = await openPage(browser, host);
    const id = Number((await command(host, 'window 100 100 1280 720')).split(' ')[1]);
    const { connectedMs } = await connectAndPlay(page);
    const start = await page.evaluate(startToFirstFrame, id);
    console.log(`start to first presented frame: ${start.firstFrame.toFixed(1)} ms (start answered ` +
      `after ${start.answered.toFixed(1)} ms; reference, the page's connection setup: ` +
      `${connectedMs.toFixed(1)} ms)`);

    const sent = await page.evaluate(sendMoves, EVENTS);
    const latencies = [];
    for (let tries = 0; latencies.length < EVENTS && tries < 100; ++tries) {
      const line = await command(host, 'posted');
      for (const item of line.split(' ').slice(1)) {
        const [message, , lParam, us] = item.split(',').map(Number);
        if (message === 0x200) latencies.push(us / 1000 - sent[lParam & 0xffff]);
      }
      if (latencies.length < EVENTS) await new Promise((r) => setTimeout(r, 50));
    }
    console.log(`input to posted message over ${latencies.length} events: median ` +
      `${quantile(latencies, 0.5).toFixed(2)} ms, p95 ${quantile(latencies, 0.95).toFixed(2)} ms, ` +
      `max ${Math.max(...latencies).toFixed(2)} ms`);
  } finally {
    await close();
    await stopHost(host);
  }
}

main().then(() => process.exit(0)).catch((e) => { console.error(e); process.exit(1); });
