// A headless browser, Chromium or (with "firefox" after the host) Firefox, against the streaming
// server through its real routes: offer, answer and candidates, "input" both ways (a zero byte
// inside), a channel the page opens, a second offer replacing the first, both video codecs, audio
// on and off, and an ICE entry the library rejects.
'use strict';
const assert = require('assert');
const { launchBrowser } = require(process.argv[3] === 'firefox' ? './firefox' : './chromium');
const { startHost, waitFor, command, stopHost, connectToVistrel } = require('./vistrel_host');

const hex = (text) => Buffer.from(text, 'latin1').toString('hex');
const ssrcs = (sdp) => [...sdp.matchAll(/^a=ssrc:(\d+) cname:(vsl-\w+)/gm)].map((m) => `${m[2]}=${m[1]}`);

async function connect(page, host) {
  const result = await page.evaluate(connectToVistrel);
  assert.match(result.answerSdp, /^m=application [1-9]\d* /m);
  // The page sees "input" open on the channel's opening message, the server only on the page's
  // acknowledgement of it: until then a send is refused.
  await waitFor(host, 'the connected lines',
    () => host.stderr.includes('[VSL-WebRTC] PeerConnection state: connected (2)') &&
      host.stderr.some((l) => /^\[VSL-WebRTC\] Track open=[01], sending enabled$/.test(l)) &&
      host.stderr.includes("[VSL-WebRTC] Server DataChannel 'input' opened"));
  host.stderr.length = 0;
  return result;
}

async function closeAll(page) {
  await page.evaluate(() => window.sessions.forEach((s) => s.pc.close()));
}

// H.264 with audio: the messages of "input" both ways and of a channel the page opens.
async function messagesBothWays(page, host) {
  const result = await connect(page, host);
  assert.match(result.offerSdp, /^a=rtpmap:96 H264\/90000/m);
  assert.match(result.answerSdp, /^m=video [1-9]\d* UDP\/TLS\/RTP\/SAVPF 96/m);
  assert.match(result.answerSdp, /^m=audio [1-9]\d* UDP\/TLS\/RTP\/SAVPF 111/m);

  const text = 'hello\0world';
  assert.strictEqual(await command(host, `send ${hex(text)}`), 'sent 1');
  const received = await page.evaluate(async ({ index, text }) => {
    const s = window.sessions[index];
    const deadline = Date.now() + 5000;
    while (!s.received.includes(text) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    return s.received;
  }, { index: result.index, text });
  assert.deepStrictEqual(received, [text]);

  await page.evaluate((index) => {
    const input = window.sessions[index].input;
    input.send('ping');
    input.send('a\0b');
    input.send(new Uint8Array([1, 2, 3]));
    input.send('');
    input.send('after-empty');
  }, result.index);
  await waitFor(host, 'the input messages', () => host.inputs.includes('after-empty'));
  assert.deepStrictEqual(host.inputs, ['ping', 'a\0b', '\x01\x02\x03', 'after-empty']);

  host.inputs.length = 0;
  await page.evaluate((index) => new Promise((resolve) => {
    const own = window.sessions[index].pc.createDataChannel('page');
    own.onopen = () => {
      own.send(new Uint8Array([9, 8]));
      own.send('');
      own.send('page-last');
      resolve();
    };
  }), result.index);
  await waitFor(host, 'the page channel messages', () => host.inputs.includes('page-last'));
  assert.deepStrictEqual(host.inputs, ['', 'page-last']);
  host.inputs.length = 0;
  return result;
}

async function secondOfferReplacesTheFirst(page, host, first) {
  const second = await connect(page, host);
  assert.deepStrictEqual(ssrcs(second.offerSdp), ssrcs(first.offerSdp));
  const closed = await page.evaluate(async (index) => {
    const old = window.sessions[index];
    const deadline = Date.now() + 10000;
    while (old.input.readyState !== 'closed' && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    return old.input.readyState;
  }, first.index);
  assert.strictEqual(closed, 'closed');
  assert.strictEqual(await command(host, `send ${hex('to the new one')}`), 'sent 1');
  const got = await page.evaluate(async ({ first, second }) => {
    const deadline = Date.now() + 5000;
    while (!window.sessions[second].received.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    return [window.sessions[first].received.length, window.sessions[second].received];
  }, { first: first.index, second: second.index });
  assert.deepStrictEqual(got, [1, ['to the new one']]);
}

async function vp8(page, host) {
  assert.strictEqual(await command(host, 'codec 1'), 'ok');
  const result = await connect(page, host);
  assert.match(result.offerSdp, /^a=rtpmap:96 VP8\/90000/m);
  assert.doesNotMatch(result.offerSdp, /^a=fmtp:96 /m);
  assert.match(result.answerSdp, /^m=video [1-9]\d* UDP\/TLS\/RTP\/SAVPF 96/m);
  assert.match(result.answerSdp, /^a=rtpmap:96 VP8\/90000/m);
  assert.strictEqual(await command(host, 'codec 0'), 'ok');
}

async function audioOff(page, host) {
  const post = (path, body) => page.evaluate(async ({ path, body }) =>
    (await fetch(path, { method: 'POST', body })).text(), { path, body });
  assert.strictEqual(await post('/audio', '{"enabled":false}'), '{"audio":"muted"}');
  const result = await connect(page, host);
  assert.doesNotMatch(result.offerSdp, /^m=audio/m);
  assert.doesNotMatch(result.answerSdp, /^m=audio/m);
  assert.match(result.answerSdp, /^m=video [1-9]\d* /m);
  assert.strictEqual(await post('/audio', '{"enabled":true}'), '{"audio":"enabled"}');
}

async function rejectedIceEntry(page) {
  const replies = await page.evaluate(async () => {
    const post = async (path, body) => (await fetch(path, { method: 'POST', body })).json();
    const list = await post('/ice-servers', '{"iceServers":["http://stun.invalid"]}');
    const offer = await post('/signaling/offer', '{}');
    const answer = await post('/signaling/answer', '{"sdp":"v=0"}');
    await post('/ice-servers', '{"iceServers":[]}');
    return { list, offer, answer };
  });
  assert.deepStrictEqual(replies.list, { iceServers: ['http://stun.invalid'] });
  assert.deepStrictEqual(Object.keys(replies.offer), ['error']);
  assert.deepStrictEqual(replies.answer, { error: 'no active peer connection' });
}

async function main() {
  const host = await startHost(process.argv[2]);
  const { browser, close } = await launchBrowser();
  try {
    const page = await browser.newPage();
    page.on('console', (m) => console.log(`page: ${m.text()}`));
    await page.goto(`${host.base}/health`);
    const first = await messagesBothWays(page, host);
    console.log('ok: H.264 and audio, input both ways, a channel of the page');
    await secondOfferReplacesTheFirst(page, host, first);
    console.log('ok: a second offer replaces the first');
    await closeAll(page);
    await vp8(page, host);
    console.log('ok: VP8');
    await closeAll(page);
    await audioOff(page, host);
    console.log('ok: audio off');
    await closeAll(page);
    await rejectedIceEntry(page);
    console.log('ok: a rejected ICE entry');
  } finally {
    await close();
    await stopHost(host);
  }
}

const deadline = setTimeout(() => { console.error('timed out'); process.exit(1); }, 100000);
main().then(() => { clearTimeout(deadline); process.exit(0); })
  .catch((e) => { console.error(e); process.exit(1); });
