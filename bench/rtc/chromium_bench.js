// Data-channel round trip and throughput between headless Chromium and our peer, against two
// peer connections inside the same Chromium page as the reference. Run it in a network namespace:
//   tests/support/run-in-netns.sh node bench/rtc/chromium_bench.js build/default/bin/rtc_browser_peer
'use strict';
const path = require('path');
const { startPeer, launchBrowser, connectInPage } = require(path.join(__dirname, '../../tests/e2e/chromium'));

const PINGS = 300;
const CHUNK = 16 * 1024;
const TOTAL = 32 * 1024 * 1024;

// In the page: measures over an open channel whose far end echoes text and counts binary.
async function measure({ pings, chunk, total, reference }) {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  let channel, received;
  if (reference) {
    // Two connections inside the page; the far one echoes text and counts binary like our peer.
    const a = new RTCPeerConnection(), b = new RTCPeerConnection();
    a.onicecandidate = (e) => e.candidate && b.addIceCandidate(e.candidate);
    b.onicecandidate = (e) => e.candidate && a.addIceCandidate(e.candidate);
    let count = 0;
    received = async () => count;
    b.ondatachannel = (e) => {
      e.channel.onmessage = (m) => {
        if (typeof m.data === 'string') e.channel.send('echo:' + m.data);
        else count += m.data.byteLength;
      };
    };
    channel = a.createDataChannel('input');
    channel.binaryType = 'arraybuffer';
    const open = new Promise((r) => { channel.onopen = r; });
    await a.setLocalDescription(await a.createOffer());
    await b.setRemoteDescription(a.localDescription);
    await b.setLocalDescription(await b.createAnswer());
    await a.setRemoteDescription(b.localDescription);
    await open;
  } else {
    channel = window.rtc.channel;
    received = async () => (await (await fetch('/status')).json()).binaryBytes;
  }

  let pending = null;
  channel.onmessage = (m) => { if (pending && m.data === pending.expect) pending.resolve(); };
  const rtts = [];
  for (let i = 0; i < pings; ++i) {
    const t0 = performance.now();
    await new Promise((resolve) => { pending = { expect: 'echo:' + i, resolve }; channel.send(String(i)); });
    rtts.push(performance.now() - t0);
  }
  rtts.sort((x, y) => x - y);

  const data = new Uint8Array(chunk);
  channel.bufferedAmountLowThreshold = 1 << 20;
  const start = performance.now();
  for (let sent = 0; sent < total; sent += chunk) {
    if (channel.bufferedAmount > (4 << 20))
      await new Promise((r) => { channel.onbufferedamountlow = r; });
    channel.send(data);
  }
  while ((await received()) < total) await sleep(reference ? 1 : 5);
  const seconds = (performance.now() - start) / 1000;
  return { rttMedianMs: rtts[rtts.length >> 1], rttMeanMs: rtts.reduce((s, x) => s + x, 0) / rtts.length,
           megabytesPerSecond: total / seconds / 1e6 };
}

async function downstream(page, total, chunk) {
  return page.evaluate(async ({ total, chunk }) => {
    let bytes = 0;
    const done = new Promise((resolve) => {
      window.rtc.channel.onmessage = (m) => {
        if (typeof m.data !== 'string') bytes += m.data.byteLength;
        if (bytes >= total) resolve();
      };
    });
    const start = performance.now();
    fetch('/blast', { method: 'POST', body: JSON.stringify({ count: total / chunk, size: chunk }) });
    await done;
    return total / ((performance.now() - start) / 1000) / 1e6;
  }, { total, chunk });
}

async function main() {
  const { base } = await startPeer(process.argv[2]);
  const { browser, close } = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(`${base}/`);
    await page.evaluate(connectInPage, { media: false });
    const ours = await page.evaluate(measure, { pings: PINGS, chunk: CHUNK, total: TOTAL, reference: false });
    const down = await downstream(page, TOTAL, CHUNK);
    const reference = await page.evaluate(measure, { pings: PINGS, chunk: CHUNK, total: TOTAL, reference: true });
    const f = (x) => x.toFixed(3);
    console.log(`round trip, median ms:      Chromium<->ours ${f(ours.rttMedianMs)}   Chromium<->Chromium ${f(reference.rttMedianMs)}   ratio ${f(ours.rttMedianMs / reference.rttMedianMs)}`);
    console.log(`round trip, mean ms:        Chromium<->ours ${f(ours.rttMeanMs)}   Chromium<->Chromium ${f(reference.rttMeanMs)}`);
    console.log(`throughput Chromium->ours:  ${f(ours.megabytesPerSecond)} MB/s   Chromium->Chromium ${f(reference.megabytesPerSecond)} MB/s   ratio ${f(ours.megabytesPerSecond / reference.megabytesPerSecond)}`);
    console.log(`throughput ours->Chromium:  ${f(down)} MB/s   ratio to Chromium->Chromium ${f(down / reference.megabytesPerSecond)}`);
    await page.evaluate(() => fetch('/quit', { method: 'POST' }));
  } finally {
    await close();
  }
}

main().then(() => process.exit(0)).catch((e) => { console.error(e); process.exit(1); });
