// A headless browser, Chromium or (with "firefox" after the peer) Firefox, receives our media: a
// send-only VP8 track (libvpx frames, RFC 7741 packets), a send-only H.264 track (OpenH264 frames)
// and an Opus tone, with our peer offering and with the page offering. The page decodes the video
// at its size and hears the tone; the video packets we lose on purpose come back when the page
// NACKs them.
'use strict';
const assert = require('assert');
const { startPeer, connectInPage } = require('./chromium');
const { launchBrowser } = require(process.argv[3] === 'firefox' ? './firefox' : './chromium');

// Video packets lost on the way, counted from the first one sent: in the key frame and later.
const DROP = [3, 4, 200, 201, 202, 350];

// Runs in the page: plays what arrives, and waits, bounded, until the stats show everything.
async function receiveInPage(drop) {
  const pc = window.rtc.pc;
  const byKind = (kind) => pc.getReceivers().filter((r) => r.track.kind === kind).map((r) => r.track);
  for (const [tag, kind] of [['video', 'video'], ['audio', 'audio']]) {
    const element = document.createElement(tag);
    element.muted = kind === 'video';
    element.srcObject = new MediaStream(byKind(kind));
    document.body.appendChild(element);
    element.play().catch(() => {});
  }
  const post = (url, body) => fetch(url, { method: 'POST', body: JSON.stringify(body) });
  await post('/media/play', { seconds: 15, drop });

  const inbound = async () => {
    const result = {};
    (await pc.getStats()).forEach((s) => { if (s.type === 'inbound-rtp') result[s.kind] = s; });
    return result;
  };
  const deadline = Date.now() + 14000;
  let last = {};
  while (Date.now() < deadline) {
    last = await inbound();
    const peer = await (await fetch('/media/status')).json();
    const video = last.video || {};
    const audio = last.audio || {};
    const done = video.framesDecoded >= 90 && video.frameWidth === 640 && video.frameHeight === 480 &&
      audio.totalAudioEnergy > 0 && peer.dropped.length === drop.length && video.nackCount > 0 &&
      video.packetsLost === 0;
    last.peer = peer;
    if (done) break;
    await new Promise((r) => setTimeout(r, 200));
  }
  await post('/media/play', { seconds: 0 });
  const v = last.video || {};
  const a = last.audio || {};
  return {
    framesDecoded: v.framesDecoded, frameWidth: v.frameWidth, frameHeight: v.frameHeight,
    nackCount: v.nackCount, packetsLost: v.packetsLost, packetsReceived: v.packetsReceived,
    codec: v.codecId && (await pc.getStats()).get(v.codecId).mimeType,
    totalAudioEnergy: a.totalAudioEnergy, audioPackets: a.packetsReceived, peer: last.peer,
  };
}

async function scenario(page, base, video, pageOffers) {
  await page.goto(`${base}/`);
  await page.evaluate(connectInPage, { media: { video }, pageOffers });
  const r = await page.evaluate(receiveInPage, DROP);
  console.log(`${video}${pageOffers ? ', page offers' : ''}: ${JSON.stringify(r)}`);
  assert.strictEqual(r.codec, video === 'vp8' ? 'video/VP8' : 'video/H264');
  assert.ok(r.framesDecoded >= 90, 'frames decoded');
  assert.strictEqual(r.frameWidth, 640);
  assert.strictEqual(r.frameHeight, 480);
  assert.ok(r.totalAudioEnergy > 0, 'audio energy');
  // Every lost packet was asked for and arrived after all.
  assert.strictEqual(r.peer.dropped.length, DROP.length);
  for (const seq of r.peer.dropped) assert.ok(r.peer.nacked.includes(seq), `NACK for ${seq}`);
  assert.ok(r.nackCount > 0);
  assert.strictEqual(r.packetsLost, 0);
}

async function main() {
  const { child, base } = await startPeer(process.argv[2]);
  const { browser, close } = await launchBrowser();
  try {
    const page = await browser.newPage();
    page.on('console', (m) => console.log(`page: ${m.text()}`));
    for (const pageOffers of [false, true]) {
      for (const video of ['vp8', 'h264']) {
        await scenario(page, base, video, pageOffers);
        console.log(`ok: ${video} video and Opus audio, ${pageOffers ? 'the page' : 'our peer'} offers`);
      }
    }
    await page.evaluate(() => fetch('/quit', { method: 'POST' }));
  } finally {
    await close();
    child.kill();
  }
}

const deadline = setTimeout(() => { console.error('timed out'); process.exit(1); }, 200000);
main().then(() => { clearTimeout(deadline); process.exit(0); })
  .catch((e) => { console.error(e); process.exit(1); });
