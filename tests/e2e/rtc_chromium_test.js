// A headless browser against our peer, Chromium or (with "firefox" after the peer) Firefox: answers
// our offer or offers itself, with and without video and audio sections; "input" opens,
// messages go both ways, the connection reaches "connected".
'use strict';
const assert = require('assert');
const { startPeer, connectInPage } = require('./chromium');
const { launchBrowser } = require(process.argv[3] === 'firefox' ? './firefox' : './chromium');

async function status(page) {
  return page.evaluate(async () => (await fetch('/status')).json());
}

async function scenario(page, base, media, pageOffers) {
  await page.goto(`${base}/`);
  const result = await page.evaluate(connectInPage, { media, pageOffers });
  assert.strictEqual(result.connectionState, 'connected');
  assert.strictEqual(result.label, 'input');
  if (media) {
    // Both media sections accepted, not rejected with port 0.
    assert.match(result.answerSdp, /^m=video [1-9]\d* UDP\/TLS\/RTP\/SAVPF \d+/m);
    assert.match(result.answerSdp, /^m=audio [1-9]\d* UDP\/TLS\/RTP\/SAVPF \d+/m);
    if (!pageOffers) {
      assert.match(result.answerSdp, /^m=video [1-9]\d* UDP\/TLS\/RTP\/SAVPF 96/m);
      assert.match(result.answerSdp, /^m=audio [1-9]\d* UDP\/TLS\/RTP\/SAVPF 111/m);
    }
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
    for (const pageOffers of [false, true]) {
      for (const media of [false, true]) {
        await scenario(page, base, media, pageOffers);
        console.log(`ok: ${pageOffers ? 'the page' : 'our peer'} offers ${
          media ? 'video, audio and' : 'only'} a data channel`);
      }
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
