// Pushed frames become video in headless Chromium: the substitute host pushes a moving picture
// through VSL_PushFrame, the page connects through the streaming server's signalling routes and
// decodes it, in VP8 and in H.264, across a size change; the colours it draws match the pushed ones.
// With the host linked to the library's objects ("audio" argument), a tone fed to the controller's
// audio callback plays in the page as Opus.
'use strict';
const assert = require('assert');
const { launchBrowser } = require('./chromium');
const { startHost, command, stopHost, waitFor, connectToVistrel } = require('./vistrel_host');
const { selectCodec, openPage, playInPage, inboundInPage, waitInPage } = require('./vistrel_page');

// The patches of tests/support/stamped_picture.h: centre and colour.
const PATCHES = [[220, 40, 40], [40, 200, 60], [40, 60, 220], [240, 240, 240]];
const TOLERANCE = 40;

// Runs in the page: the mean colour of a 9 x 9 square at each patch centre of the current frame.
async function patchColoursInPage() {
  const video = window.rtc.video;
  await new Promise((r) => video.requestVideoFrameCallback(() => r()));
  const canvas = document.createElement('canvas');
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(video, 0, 0);
  const colours = [];
  for (let k = 0; k < 4; ++k) {
    const x = Math.floor((2 * k + 1) * canvas.width / 8) - 4;
    const y = Math.floor(canvas.height / 2) - 4;
    const data = context.getImageData(x, y, 9, 9).data;
    const sum = [0, 0, 0];
    for (let i = 0; i < data.length; i += 4) for (let c = 0; c < 3; ++c) sum[c] += data[i + c];
    colours.push(sum.map((s) => Math.round(s / 81)));
  }
  return { width: canvas.width, height: canvas.height, colours };
}

async function expectPictureOfSize(page, width, height, codec, since) {
  const stats = await waitInPage(page, inboundInPage, (s) => s.video &&
    s.video.framesDecoded >= since + 20 && s.video.frameWidth === width &&
    s.video.frameHeight === height, 20000);
  console.log(`${codec} ${width}x${height}: ${JSON.stringify(stats.video)}`);
  assert.strictEqual(stats.video.codec, codec === 'vp8' ? 'video/VP8' : 'video/H264');
  assert.strictEqual(stats.video.frameWidth, width);
  assert.strictEqual(stats.video.frameHeight, height);
  assert.ok(stats.video.framesDecoded >= since + 20, 'frames decoded');
  const drawn = await page.evaluate(patchColoursInPage);
  assert.strictEqual(drawn.width, width);
  assert.strictEqual(drawn.height, height);
  drawn.colours.forEach((colour, k) => colour.forEach((value, c) => assert.ok(
    Math.abs(value - PATCHES[k][c]) <= TOLERANCE, `patch ${k} drawn ${colour}, pushed ${PATCHES[k]}`)));
  return stats.video.framesDecoded;
}

// A new connection, the earlier ones closed, its media playing in the page.
async function connect(page) {
  const result = await page.evaluate(connectToVistrel);
  await page.evaluate(playInPage);
  return result;
}

async function getJson(base, path) {
  return (await fetch(`${base}${path}`)).json();
}

async function videoScenario(host, page, codec) {
  await command(host, 'push 1280 720 30');
  const codecState = await selectCodec(host, codec);
  assert.strictEqual(codecState.active, codec);
  assert.ok(codecState.initialized, 'a pushed frame initialised the new encoder');
  const logFrom = host.stderr.length;
  const { offerSdp: sdp } = await connect(page);
  assert.ok(sdp.includes(codec === 'vp8' ? 'VP8/90000' : 'H264/90000'), 'offer announces the codec');
  let decoded = await expectPictureOfSize(page, 1280, 720, codec, 0);

  // The first frame sent on the new connection is a key frame.
  const sent = host.stderr.slice(logFrom).find((l) => /\[VSL-RTP\] (VP8 frame|Sent NAL) #/.test(l));
  assert.ok(sent && / key=1,/.test(sent), `first frame sent: ${sent}\n` + host.stderr.slice(logFrom)
    .filter((l) => /^\[VSL-(RTP|WebRTC)\] (?!.*SDP)/.test(l)).slice(0, 30).join('\n'));

  await command(host, 'push 1024 768 30');
  decoded = await expectPictureOfSize(page, 1024, 768, codec, decoded);

  // Offers that replace the connection while frames are being sent: the last one gets the picture.
  for (let i = 0; i < 3; ++i) await connect(page);
  await expectPictureOfSize(page, 1024, 768, codec, 0);

  const debug = await getJson(host.base, '/debug/encoder');
  console.log(`${codec} encoder: ${JSON.stringify(debug)}`);
  assert.strictEqual(debug.encoderInitialized, true);
  assert.strictEqual(debug.encoderSize, '1024x768');
  assert.strictEqual(debug.captureSize, '1024x768');
  assert.strictEqual(debug.actualBitrateKbps, 4000);
  assert.strictEqual(debug.webrtcActive, true);
  assert.ok(debug.nalUnits > 0 && debug.rtpSent > 0 && debug.encodedBytes > 0);
  assert.ok(debug.captureFrames >= debug.encodeCalls && debug.encodeCalls >= debug.nalUnits);
  assert.strictEqual(debug.encodeFails, 0);
  // A statistics line a second, for the window's frames at the encoder's size.
  const isStatsLine = (l) => l.startsWith('[VSL-Stats] ') && l.endsWith(' size=1024x768');
  await waitFor(host, 'a statistics line of the new size',
    () => host.stderr.slice(logFrom).some(isStatsLine), 5000);
  const statsLine = host.stderr.slice(logFrom).find(isStatsLine);
  assert.ok(/^\[VSL-Stats\] fps=\d+\.\d bitrate=\d+kbps keyframes=\d+ drops=0\(0\.0%\) /.test(statsLine),
    statsLine);
}

async function audioScenario(host, page) {
  await command(host, 'push 640 480 30');
  await command(host, 'tone');
  const logFrom = host.stderr.length;
  await connect(page);
  const stats = await waitInPage(page, inboundInPage,
    (s) => s.audio && s.audio.totalAudioEnergy > 0.01 && s.audio.packetsReceived >= 100, 20000);
  console.log(`audio: ${JSON.stringify(stats.audio)}`);
  assert.strictEqual(stats.audio.codec, 'audio/opus');
  assert.ok(stats.audio.packetsReceived >= 100, 'audio packets');
  assert.ok(stats.audio.totalAudioEnergy > 0.01, 'audio energy');
  assert.ok(host.stderr.slice(logFrom).includes(
    '[VSL-RTP] Audio Opus sent #1: 441 frames, 1 ch, 44100 Hz'), 'audio counter line');
}

async function main() {
  const [binary, mode] = process.argv.slice(2);
  const host = await startHost(binary);
  const { browser, close } = await launchBrowser();
  try {
    const page = await openPage(browser, host);
    if (mode === 'audio') {
      await audioScenario(host, page);
      console.log('ok: captured audio plays as Opus');
    } else {
      for (const codec of ['vp8', 'h264']) {
        await videoScenario(host, page, codec);
        console.log(`ok: pushed frames decoded as ${codec}`);
      }
    }
  } finally {
    await close();
    await stopHost(host);
  }
}

const deadline = setTimeout(() => { console.error('timed out'); process.exit(1); }, 140000);
main().then(() => { clearTimeout(deadline); process.exit(0); })
  .catch((e) => { console.error(e); process.exit(1); });
