// Signalling time, from POST /signaling/offer to the "connected" state, of headless Chromium
// against the streaming server through its real routes, beside Chromium connecting to itself in
// the same page (the same sections: send-only video and audio, the "input" channel). Median of 20
// each. Run it in a network namespace:
//   tests/support/run-in-netns.sh node bench/streaming/signalling_chromium_bench.js \
//       build/default/bin/vistrel_browser_host
'use strict';
const path = require('path');
const e2e = path.join(__dirname, '../../tests/e2e');
const { launchBrowser } = require(path.join(e2e, 'chromium'));
const { startHost, stopHost, connectToVistrel } = require(path.join(e2e, 'vistrel_host'));

const ROUNDS = 20;

// In the page: two connections, the offerer with the sections the server offers; from the
// offer's creation to the offerer's "connected".
async function connectToItself() {
  const a = new RTCPeerConnection(), b = new RTCPeerConnection();
  a.onicecandidate = (e) => e.candidate && b.addIceCandidate(e.candidate);
  b.onicecandidate = (e) => e.candidate && a.addIceCandidate(e.candidate);
  const started = performance.now();
  const connected = new Promise((resolve) => {
    a.onconnectionstatechange = () => { if (a.connectionState === 'connected') resolve(performance.now()); };
  });
  a.addTransceiver('video', { direction: 'sendonly' });
  a.addTransceiver('audio', { direction: 'sendonly' });
  a.createDataChannel('input');
  await a.setLocalDescription(await a.createOffer());
  await b.setRemoteDescription(a.localDescription);
  await b.setLocalDescription(await b.createAnswer());
  await a.setRemoteDescription(b.localDescription);
  const ms = (await connected) - started;
  a.close();
  b.close();
  return ms;
}

const median = (values) => values.slice().sort((x, y) => x - y)[values.length >> 1];

async function main() {
  const host = await startHost(process.argv[2]);
  const { browser, close } = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(`${host.base}/health`);
    const ours = [], reference = [];
    for (let i = 0; i < ROUNDS; ++i) {
      ours.push((await page.evaluate(connectToVistrel)).connectedMs);
      await page.evaluate(() => window.sessions.forEach((s) => s.pc.close()));
      reference.push(await page.evaluate(connectToItself));
    }
    const f = (x) => x.toFixed(1);
    const o = median(ours), r = median(reference);
    console.log(`offer to connected, median of ${ROUNDS}, ms:  Chromium<->Vistrel ${f(o)}   Chromium<->Chromium ${f(r)}   ratio ${(o / r).toFixed(2)}`);
    console.log(`  Chromium<->Vistrel:  ${ours.map(f).join(' ')}`);
    console.log(`  Chromium<->Chromium: ${reference.map(f).join(' ')}`);
  } finally {
    await close();
    await stopHost(host);
  }
}

main().then(() => process.exit(0)).catch((e) => { console.error(e); process.exit(1); });
