// The demo end to end, as a person would use it: starts demo_host, opens its viewer page in
// headless Chromium, streams the editor's main window from the page's list, waits for decoded
// frames, clicks a point of the picture, reads the host's GET /state until the click has reached
// the scene at that point, and writes a screenshot of the page.
//
//   node demo_check.js <demo_host binary> check <screenshot.png>
//   node demo_check.js <demo_host binary> views   the page's other paths (see views below)
'use strict';
const assert = require('assert');
const { execFileSync, spawn } = require('child_process');
const readline = require('readline');
const { launchBrowser } = require('./chromium');
const { inboundInPage, waitInPage, expectOpusAudio } = require('./vistrel_page');

// How far, in scene pixels, the click may land from the point aimed at: the page's mapping
// rounds once each way.
const CLICK_TOLERANCE = 2;

// Starts the host on free ports, with a companion pipe of its own (pipes are files, shared by every
// network namespace); resolves once it has said "ready", with the addresses it printed.
function startDemoHost(binary) {
  return new Promise((resolve, reject) => {
    const args = ['--port', '0', '--viewer-port', '0', '--pipe', `vistrel-demo-check-${process.pid}`];
    const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    process.on('exit', () => child.kill());
    const host = { child, output: [] };
    const timer = setTimeout(() => reject(new Error('the host did not say ready')), 30000);
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      host.output.push(line);
      const field = /^(control|viewer|command server port): (\S+)$/.exec(line);
      if (field) host[field[1]] = field[2];
      if (line === 'ready') {
        clearTimeout(timer);
        resolve(host);
      }
    });
    child.on('exit', (code, signal) => reject(new Error(`the host exited with ${code ?? signal}`)));
  });
}

function stopDemoHost(host) {
  if (host.child.exitCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    host.child.on('exit', resolve);
    host.child.kill('SIGTERM');
  });
}

async function hostState(host) {
  return (await fetch(new URL('state', host.viewer))).json();
}

// Polls fn every 100 ms until accept takes its result or ms have passed; returns the last result.
async function poll(fn, accept, ms = 10000) {
  const deadline = Date.now() + ms;
  let last = await fn();
  while (!accept(last) && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, 100));
    last = await fn();
  }
  return last;
}

// The network namespace's IPv6 addresses change once they have passed duplicate detection, a
// second or two after it was made, and Chromium aborts the requests in flight when its addresses
// change (ERR_NETWORK_CHANGED): the page is opened once they are settled.
async function addressesSettled() {
  const tentative = () => execFileSync('ip', ['-6', '-o', 'addr', 'show', 'tentative']).toString();
  assert.strictEqual(await poll(tentative, (out) => out === '', 10000), '', 'tentative addresses');
}

// Runs in the page: where to click to hit scene pixel (fx, fy) of the frame, given as fractions
// of its size, with the video letterboxed in its element.
function aimInPage([fx, fy]) {
  const video = window.rtc.video;
  const rect = video.getBoundingClientRect();
  const width = video.videoWidth;
  const height = video.videoHeight;
  const scale = Math.min(rect.width / width, rect.height / height);
  const scene = { x: Math.floor(width * fx), y: Math.floor(height * fy) };
  return {
    scene,
    client: {
      x: rect.left + (rect.width - width * scale) / 2 + (scene.x + 0.5) * scale,
      y: rect.top + (rect.height - height * scale) / 2 + (scene.y + 0.5) * scale,
    },
  };
}

// Clicks a row's button in the page's window list (action stream or offscreen) and waits until the
// page is connected.
async function streamFromList(page, id, action) {
  await page.click(`#windows li[data-id="${id}"] button[data-action="${action}"]`, { timeout: 10000 });
  await page.waitForFunction(() => window.rtc.pc && window.rtc.pc.connectionState === 'connected',
    null, { timeout: 20000 });
}

// Waits until the page's connection has decoded ten frames more than `since` and accept() takes its
// video stats; returns them.
async function expectFrames(page, what, since = 0, accept = () => true) {
  const ok = (s) => s.video && s.video.framesDecoded >= since + 10 && accept(s.video);
  const stats = await waitInPage(page, inboundInPage, ok, 30000);
  assert.ok(ok(stats), `${what}: ${JSON.stringify(stats.video)}`);
  const { framesDecoded, frameWidth, frameHeight, codec } = stats.video;
  console.log(`ok: ${what}: ${framesDecoded} frames of ${frameWidth}x${frameHeight} ${codec} decoded`);
  return stats.video;
}

async function hostWindows(host) {
  return (await fetch(new URL('windows', host.control))).json();
}

// What demo.sh --check proves: frames of the editor's main window, the largest operating-system
// window of the list, and a click on them that reaches the scene.
async function check(host, page, screenshot) {
  const windows = await hostWindows(host);
  const editor = windows.filter((w) => !w.docked).reduce((a, b) => (b.w * b.h > a.w * a.h ? b : a));
  await streamFromList(page, editor.id, 'stream');
  const played = await expectFrames(page, 'the editor window');

  const before = (await hostState(host)).input.count;
  const { scene, client } = await page.evaluate(aimInPage, [0.45, 0.4]);
  await page.mouse.click(client.x, client.y);
  const near = (last) => last && Math.abs(last.x - scene.x) <= CLICK_TOLERANCE &&
    Math.abs(last.y - scene.y) <= CLICK_TOLERANCE;
  const state = await poll(() => hostState(host), (s) => s.input.count > before && near(s.input.last));
  // The picture after the click, which the editor marks where it landed, with the page's own
  // figures, once it has two samples to make rates of.
  await expectFrames(page, 'the frames after the click', played.framesDecoded);
  await page.waitForFunction(() => / [1-9]\d* fps/.test(document.getElementById('video-stats').textContent),
    null, { timeout: 10000 });
  await page.screenshot({ path: screenshot });
  console.log(`ok: screenshot ${screenshot}`);

  const { count, last } = state.input;
  assert.ok(count > before, `input count stayed at ${before}`);
  assert.ok(near(last), `clicked ${JSON.stringify(scene)}, the host's last input ${JSON.stringify(last)}`);
  console.log(`ok: the click at ${scene.x},${scene.y} reached the scene ` +
    `(${last.type} at ${last.x},${last.y}, ${count - before} events)`);
}

// The page's other paths: a docked view (undocked for the stream), a key on it and its sound with
// the audio switch, the codec switch, which needs a new connection, and an off-screen stream, which
// the page keeps alive with heartbeats.
async function views(host, page) {
  const windows = await hostWindows(host);
  const docked = windows.find((w) => w.docked);
  await streamFromList(page, docked.id, 'stream');
  await expectFrames(page, `the docked ${docked.title} view`);
  // Keys go to the picture once a click has given it the focus; events arrive in order, so a
  // key-up last means the key has landed.
  await page.click('#video');
  const before = (await hostState(host)).input.count;
  await page.keyboard.press('KeyA');
  const keyUpLast = (s) => s.input.last && s.input.last.type === 'keyup';
  const keyed = (await poll(() => hostState(host), keyUpLast)).input;
  assert.ok(keyed.count >= before + 2 && keyed.last.type === 'keyup', JSON.stringify(keyed));
  console.log('ok: a key on the picture reached the view');

  // The editor's sound rides along; the audio box mutes it and brings it back.
  await expectOpusAudio(page);
  const audioPackets = async () => (await page.evaluate(inboundInPage)).audio.packetsReceived;
  await page.uncheck('#audio-enabled');
  // The count once it has stood still for 300 ms, null while packets keep coming.
  const settled = async () => {
    const before = await audioPackets();
    await new Promise((r) => setTimeout(r, 300));
    return (await audioPackets()) === before ? before : null;
  };
  const muted = await poll(settled, (n) => n !== null, 5000);
  assert.notStrictEqual(muted, null, 'audio packets still arrive after muting');
  await page.check('#audio-enabled');
  const resumed = await poll(audioPackets, (n) => n >= muted + 25, 5000);
  assert.ok(resumed >= muted + 25, `audio packets ${muted} muted, ${resumed} after unmuting`);
  console.log('ok: the audio box mutes and unmutes the sound');

  const codec = await page.evaluate(() => document.getElementById('codec').value);
  const other = codec === 'vp8' ? 'h264' : 'vp8';
  const mime = { vp8: 'video/VP8', h264: 'video/H264' }[other];
  await page.evaluate(() => { window.previousPc = window.rtc.pc; });
  await page.selectOption('#codec', other);
  await page.waitForFunction(() => window.rtc.pc !== window.previousPc &&
    window.rtc.pc.connectionState === 'connected', null, { timeout: 20000 });
  await expectFrames(page, `switched to ${other}`, 0, (v) => v.codec === mime);

  const offscreen = windows.find((w) => !w.docked && w.typeName);
  const since = (await page.evaluate(inboundInPage)).video.framesDecoded;
  await streamFromList(page, offscreen.id, 'offscreen');
  assert.strictEqual((await poll(() => hostState(host), (s) => s.mode === 'offscreen')).mode, 'offscreen');
  await expectFrames(page, `${offscreen.typeName} off screen`, since);
  const heartbeat = () => /answered in \d+ ms/.test(document.getElementById('heartbeat').textContent);
  await page.waitForFunction(heartbeat, null, { timeout: 10000 });
  console.log('ok: the page\'s heartbeats are answered');
}

async function main() {
  const [binary, scenario, screenshot] = process.argv.slice(2);
  const [host] = await Promise.all([startDemoHost(binary), addressesSettled()]);
  const { browser, close } = await launchBrowser();
  try {
    const page = await browser.newPage();
    page.on('console', (m) => console.log(`page: ${m.text()}`));
    await page.setViewportSize({ width: 1200, height: 680 });
    await page.goto(host.viewer);
    await { check, views }[scenario](host, page, screenshot);
  } catch (e) {
    console.error(`host output:\n${host.output.join('\n')}`);
    throw e;
  } finally {
    await close();
    await stopDemoHost(host);
  }
}

const deadline = setTimeout(() => { console.error('timed out'); process.exit(1); }, 110000);
main().then(() => { clearTimeout(deadline); process.exit(0); })
  .catch((e) => { console.error(e); process.exit(1); });
