// Capture control end to end: a headless browser (Chromium, or Firefox with "firefox" last) asks the
// streaming server for each kind of stream through its routes, while vistrel_push_host_internal
// plays the managed side on the simulated desktop. One scenario a run:
//
//   window     a window stream of a painted window: its pixels in the page, a click and a key on
//              "input" posted to the window, and system audio of the endpoint as Opus
//   offscreen  the off-screen request reaches the host, its pushed frames play, a heartbeat is
//              answered, the host reads the page's messages, a resize makes three key frames
//   docked     a docked view whose undock is never answered: region capture of its rectangle
'use strict';
const assert = require('assert');
const { startHost, command, stopHost, waitFor } = require('./vistrel_host');
const { openPage, connectAndPlay, inboundInPage, waitInPage, expectPatches, expectOpusAudio } =
  require('./vistrel_page');

const WM = { KEYDOWN: 0x100, KEYUP: 0x101, LBUTTONDOWN: 0x201, LBUTTONUP: 0x202 };

// Runs in the page: POSTs a control route, resolves to its reply.
async function postInPage([path, body]) {
  return (await fetch(path, { method: 'POST', body: JSON.stringify(body) })).json();
}

// Runs in the page: sends each message on the latest connection's "input".
function sendInPage(messages) {
  const input = window.sessions[window.sessions.length - 1].input;
  for (const m of messages) input.send(m);
}

// Frames of width x height decoded since `since`, whose patches match.
async function expectVideo(page, width, height, since = 0) {
  const stats = await waitInPage(page, inboundInPage, (s) => s.video &&
    s.video.framesDecoded >= since + 10 && s.video.frameWidth === width &&
    s.video.frameHeight === height, 20000);
  console.log(`video: ${JSON.stringify(stats.video)}`);
  assert.ok(stats.video.framesDecoded >= since + 10, 'frames decoded');
  assert.deepStrictEqual([stats.video.frameWidth, stats.video.frameHeight], [width, height]);
  await expectPatches(page);
  return stats.video;
}

// Collects what was posted to the window, [message, wParam, lParam, wall-clock us] each, until
// there are count.
async function posted(host, into, count) {
  const deadline = Date.now() + 10000;
  while (into.length < count && Date.now() < deadline) {
    const line = await command(host, 'posted');
    for (const item of line.split(' ').slice(1)) into.push(item.split(',').map(Number));
    if (into.length < count) await new Promise((r) => setTimeout(r, 20));
  }
  return into;
}

async function windowScenario(host, page) {
  const id = Number((await command(host, 'window 100 100 640 360')).split(' ')[1]);
  // Connected before the start: the offer announced the codec the start then sends.
  await connectAndPlay(page);
  assert.strictEqual(await command(host, 'play 20'), 'ok play');
  const reply = await page.evaluate(postInPage,
    ['/stream/start', { windowId: id, fps: 30, width: 640, height: 360 }]);
  assert.strictEqual(reply.status, 'capturing', JSON.stringify(reply));
  await expectVideo(page, 640, 360);
  console.log('ok: the window\'s pixels');

  await page.evaluate(sendInPage, [
    JSON.stringify({ type: 'mousedown', x: 120, y: 80, button: 0 }),
    JSON.stringify({ type: 'mouseup', x: 120, y: 80, button: 0 }),
    JSON.stringify({ type: 'keydown', keyCode: 65 }),
    JSON.stringify({ type: 'keyup', keyCode: 65 }),
  ]);
  const messages = (await posted(host, [], 4)).map(([m, w, l]) => [m, w, l]);
  const at = (80 << 16) | 120;
  assert.deepStrictEqual(messages, [
    [WM.LBUTTONDOWN, 0, at], [WM.LBUTTONUP, 0, at], [WM.KEYDOWN, 65, 0], [WM.KEYUP, 65, 0]]);
  console.log('ok: a click and a key posted to the window');

  await expectOpusAudio(page);
  console.log('ok: system audio as Opus');
}

async function offscreenScenario(host, page) {
  assert.strictEqual(await command(host, 'offscreen'), 'ok offscreen');
  const reply = await page.evaluate(postInPage,
    ['/stream/start-offscreen', { fps: 30, width: 640, height: 360, dpr: 1 }]);
  assert.strictEqual(reply.status, 'offscreen', JSON.stringify(reply));
  await connectAndPlay(page);
  await expectVideo(page, 640, 360);
  assert.match(await command(host, 'state'), /^state request=UnityEditor\.GameView:640x360@30 /);
  console.log('ok: the off-screen request reached the host, its frames play');

  const heartbeat = JSON.stringify({ type: 'heartbeat', t: 1 });
  await page.evaluate(sendInPage, [heartbeat, 'to the host']);
  await waitFor(host, 'the page\'s messages', () => host.inputs.includes('to the host'));
  assert.deepStrictEqual(host.inputs, [heartbeat, 'to the host']);
  const acks = await page.evaluate(async () => {
    const s = window.sessions[window.sessions.length - 1];
    const deadline = Date.now() + 5000;
    while (!s.received.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    return s.received;
  });
  assert.deepStrictEqual(acks, ['{"type":"heartbeat_ack"}']);
  assert.match(await command(host, 'state'), / heartbeat=\d+\.\d$/);
  console.log('ok: heartbeat answered, the host reads the page\'s messages');

  // Pushes stopped and every frame in flight decoded, then the resize: three more pushed frames.
  assert.strictEqual(await command(host, 'push 0 0 0'), 'ok push');
  let before = await page.evaluate(inboundInPage);
  for (;;) {
    await new Promise((r) => setTimeout(r, 300));
    const now = await page.evaluate(inboundInPage);
    if (now.video.framesDecoded === before.video.framesDecoded) break;
    before = now;
  }
  const resized = await page.evaluate(postInPage, ['/stream/resize', { width: 480, height: 270, dpr: 1 }]);
  assert.deepStrictEqual(resized, { status: 'ok', width: 480, height: 270 });
  // The decoder's key-frame count can be reported a moment after its frame count.
  const after = await waitInPage(page, inboundInPage,
    (s) => s.video.framesDecoded >= before.video.framesDecoded + 3 &&
           s.video.keyFramesDecoded >= before.video.keyFramesDecoded + 3, 10000);
  assert.match(await command(host, 'state'), / resize=480x270 /);
  assert.strictEqual(after.video.framesDecoded - before.video.framesDecoded, 3);
  assert.strictEqual(after.video.keyFramesDecoded - before.video.keyFramesDecoded, 3);
  console.log('ok: a resize reached the host, the next three frames are key frames');
}

async function dockedScenario(host, page) {
  assert.strictEqual(await command(host, 'dock 9 200 150 480 270'), 'ok dock');
  const logFrom = host.stderr.length;
  const reply = await page.evaluate(postInPage,
    ['/stream/start', { windowId: 0x10000009, fps: 30, width: 480, height: 270 }]);
  assert.strictEqual(reply.status, 'capturing', JSON.stringify(reply));
  // The line and the reply come through different pipes: either may be read first.
  await waitFor(host, 'the region capture line', () => host.stderr.slice(logFrom).includes(
    '[VSL] Starting region capture for virtual window 0x10000009: (200,150 480x270)'));
  await connectAndPlay(page);
  await expectVideo(page, 480, 270);
  console.log('ok: an unanswered undock falls back to region capture');
}

const SCENARIOS = { window: windowScenario, offscreen: offscreenScenario, docked: dockedScenario };

async function main() {
  const [binary, scenario, browserName] = process.argv.slice(2);
  const { launchBrowser } = require(browserName === 'firefox' ? './firefox' : './chromium');
  const host = await startHost(binary);
  const { browser, close } = await launchBrowser();
  try {
    await SCENARIOS[scenario](host, await openPage(browser, host));
  } finally {
    await close();
    await stopHost(host);
  }
}

const deadline = setTimeout(() => { console.error('timed out'); process.exit(1); }, 55000);
main().then(() => { clearTimeout(deadline); process.exit(0); })
  .catch((e) => { console.error(e); process.exit(1); });
