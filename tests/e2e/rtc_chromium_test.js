// Headless Chromium against our peer: answers our offer (with and without send-only video and
// audio sections), opens "input", exchanges messages both ways and reaches "connected".
'use strict';
const assert = require('assert');
const { startPeer, launchBrowser, connectInPage } = require('./chromium');

async function status(page) {
  return page.evaluate(async () => (await fetch('/status')).json());
}

async function scenario(page, base, media) {
  await page.goto(`${base}/`);
  const result = await page.evaluate(connectInPage, media);
  assert.strictEqual(result.connectionState, 'connected');
  assert.strictEqual(result.label, 'input');
  if (media) {
    // Both media sections accepted, not rejected with port 0.
    assert.match(result.answerSdp, /^m=video [1-9]\d* UDP\/TLS\/RTP\/SAVPF 96/m);
    assert.match(result.answerSdp, /^m=audio [1-9]\d* UDP\/TLS\/RTP\/SAVPF 111/m);
  }
  const echoed = await page.evaluate(() => new Promise((resolve) => {
    window.rtc.waiters.push((m) => m === 'echo:ping from page' && (resolve(true), true));
    window.rtc.channel.send('ping from page');
  }));
  assert.strictEqual(echoed, true);
  const peer = await status(page);
  assert.strictEqual(peer.state, 2); // Connected
  assert.strictEqual(peer.channelOpen, true);
  assert.deepStrictEqual(peer.received, ['ping from page']);
}

async function main() {
  const binary = process.argv[2];
  const { child, base } = await startPeer(binary);
  const { browser, close } = await launchBrowser();
  try {
    const page = await browser.newPage();
    page.on('console', (m) => console.log(`page: ${m.text()}`));
    for (const media of [false, true]) {
      await scenario(page, base, media);
      console.log(`ok: ${media ? 'offer with send-only video and audio' : 'data channel only'}`);
    }
    await page.evaluate(() => fetch('/quit', { method: 'POST' }));
  } finally {
    await close();
    child.kill();
  }
}

const deadline = setTimeout(() => { console.error('timed out'); process.exit(1); }, 90000);
main().then(() => { clearTimeout(deadline); process.exit(0); })
  .catch((e) => { console.error(e); process.exit(1); });
