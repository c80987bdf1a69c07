// Pushed frames to presented video, against Chromium's own canvas-to-video path in the same run.
//
//   tests/support/run-in-netns.sh node bench/streaming/push_present_bench.js \
//       build/default/bin/vistrel_push_host_internal [seconds]
//
// For each configuration the host pushes StampedPicture frames through VSL_PushFrame at the rate;
// the page reads the counter and time stamped into each presented frame (requestVideoFrameCallback
// and a canvas) and reports frames decoded / frames pushed and the push-to-present latency. The
// reference draws the same stamps into a canvas at the same size and rate, and sends its
// captureStream over a second RTCPeerConnection pair in the same page with the same codec and
// bitrate, measured the same way. Then the encoder alone on the same pictures, the host's resident
// size 10 s into a 60 s 1080p stream and at its end, and across 20 reconnects.
'use strict';
const path = require('path');
const e2e = path.join(__dirname, '..', '..', 'tests', 'e2e');
const { launchBrowser } = require(path.join(e2e, 'chromium'));
const { startHost, command, stopHost, connectToVistrel } = require(path.join(e2e, 'vistrel_host'));
const { selectCodec, openPage, playInPage, inboundInPage, hostStats } =
  require(path.join(e2e, 'vistrel_page'));

const CONFIGS = [
  { codec: 'vp8', width: 1280, height: 720, fps: 60 },
  { codec: 'vp8', width: 1920, height: 1080, fps: 30 },
  { codec: 'h264', width: 1920, height: 1080, fps: 60 },
];
const SECONDS = Number(process.argv[3] || 10);

// Runs in the page: reads the stamps of every presented frame of a video element for a while.
// Layout as tests/support/stamped_picture.h: 40 blocks along the top, 16 counter bits, then the low
// 24 bits of the wall-clock milliseconds.
async function measurePresented([which, ms]) {
  const video = which === 'pushed' ? window.rtc.video : window.reference.video;
  const canvas = document.createElement('canvas');
  const context = canvas.getContext('2d', { willReadFrequently: true });
  const latencies = [];
  const counters = new Set();
  let running = true;
  await new Promise((resolve) => {
    // Ends on time even when no frame is presented at all.
    setTimeout(() => { running = false; resolve(); }, ms);
    const onFrame = (now) => {
      if (!running) return resolve();
      const w = video.videoWidth;
      const h = video.videoHeight;
      const strip = Math.max(1, Math.floor(h / 16));
      if (canvas.width !== w || canvas.height !== strip) { canvas.width = w; canvas.height = strip; }
      context.drawImage(video, 0, 0, w, strip, 0, 0, w, strip);
      const row = context.getImageData(0, Math.floor(strip / 2), w, 1).data;
      let bits = 0n;
      for (let i = 0; i < 40; ++i) {
        const x = Math.floor((i + 0.5) * w / 40);
        const luma = (row[4 * x] + row[4 * x + 1] + row[4 * x + 2]) / 3;
        bits = (bits << 1n) | (luma > 128 ? 1n : 0n);
      }
      const counter = Number(bits >> 24n);
      const stamped = Number(bits & 0xFFFFFFn);
      const presented = Math.floor(performance.timeOrigin + now) % 0x1000000;
      const latency = (presented - stamped + 0x1000000) % 0x1000000;
      if (!counters.has(counter) && latency < 10000) {
        counters.add(counter);
        latencies.push(latency);
      }
      video.requestVideoFrameCallback(onFrame);
    };
    video.requestVideoFrameCallback(onFrame);
  });
  return { latencies, presented: counters.size };
}

// Runs in the page: Chromium's own path. A canvas painted like StampedPicture at the rate, its
// captureStream sent from one RTCPeerConnection to another with the codec and bitrate given.
async function startReference({ codec, width, height, fps, kbps }) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  const stream = canvas.captureStream(0);
  const [track] = stream.getVideoTracks();
  let counter = 0;
  const paint = () => {
    ++counter;
    context.fillStyle = `rgb(${(counter * 3) % 256},${(counter * 2) % 256},96)`;
    context.fillRect(0, 0, width, height);
    const colours = ['rgb(220,40,40)', 'rgb(40,200,60)', 'rgb(40,60,220)', 'rgb(240,240,240)'];
    const side = Math.floor(height / 6);
    colours.forEach((c, k) => {
      context.fillStyle = c;
      context.fillRect(Math.floor((2 * k + 1) * width / 8) - side / 2, height / 2 - side / 2, side, side);
    });
    const stamp = (BigInt(counter & 0xFFFF) << 24n) | BigInt(Date.now() % 0x1000000);
    for (let i = 0; i < 40; ++i) {
      context.fillStyle = (stamp >> BigInt(39 - i)) & 1n ? '#fff' : '#000';
      const x0 = Math.floor(i * width / 40);
      context.fillRect(x0, 0, Math.floor((i + 1) * width / 40) - x0, Math.floor(height / 16));
    }
    track.requestFrame();
  };
  const a = new RTCPeerConnection();
  const b = new RTCPeerConnection();
  a.onicecandidate = (e) => e.candidate && b.addIceCandidate(e.candidate);
  b.onicecandidate = (e) => e.candidate && a.addIceCandidate(e.candidate);
  const video = document.createElement('video');
  video.muted = true;
  b.ontrack = (e) => { video.srcObject = new MediaStream([e.track]); video.play().catch(() => {}); };
  const transceiver = a.addTransceiver(track, { direction: 'sendonly' });
  const mime = codec === 'vp8' ? 'video/VP8' : 'video/H264';
  const codecs = RTCRtpSender.getCapabilities('video').codecs.filter((c) => c.mimeType === mime);
  if (!codecs.length) throw new Error(`no ${mime} sender in this Chromium`);
  transceiver.setCodecPreferences(codecs);
  await a.setLocalDescription();
  await b.setRemoteDescription(a.localDescription);
  await b.setLocalDescription();
  await a.setRemoteDescription(b.localDescription);
  const parameters = transceiver.sender.getParameters();
  parameters.encodings[0].maxBitrate = kbps * 1000;
  await transceiver.sender.setParameters(parameters);
  document.body.appendChild(video);
  const timer = setInterval(paint, 1000 / fps);
  window.reference = { a, b, video, timer, painted: () => counter };
  await new Promise((r) => { const wait = () => (video.videoWidth ? r() : setTimeout(wait, 50)); wait(); });
}

async function referenceStats() {
  const result = { painted: window.reference.painted() };
  (await window.reference.b.getStats()).forEach((s) => {
    if (s.type === 'inbound-rtp' && s.kind === 'video') Object.assign(result, s);
  });
  return result;
}

// Where the receiver spends its time, per frame, between two readings of inbound-rtp: in the jitter
// buffer and in the decoder, in milliseconds.
const receiverMs = (before, after) => ({
  jitterBuffer: 1000 * (after.jitterBufferDelay - before.jitterBufferDelay) /
    (after.jitterBufferEmittedCount - before.jitterBufferEmittedCount),
  decode: 1000 * (after.totalDecodeTime - before.totalDecodeTime) /
    (after.framesDecoded - before.framesDecoded),
});
const receiverText = (r) => `jitter buffer ${r.jitterBuffer.toFixed(1)} ms, decode ${r.decode.toFixed(1)} ms`;

function stopReference() {
  clearInterval(window.reference.timer);
  window.reference.a.close();
  window.reference.b.close();
  window.reference.video.remove();
}

const percentile = (values, p) => {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] : NaN;
};
const summary = (latencies) => ({ median: percentile(latencies, 0.5), p95: percentile(latencies, 0.95) });

async function connect(page) {
  await page.evaluate(connectToVistrel);
  await page.evaluate(playInPage);
}

async function pushedRun(host, page, config) {
  await command(host, `push ${config.width} ${config.height} ${config.fps}`);
  await selectCodec(host, config.codec);
  await connect(page);
  await page.evaluate(measurePresented, ['pushed', 2000]);  // settle
  const before = { host: await hostStats(host), page: (await page.evaluate(inboundInPage)).video };
  const measured = await page.evaluate(measurePresented, ['pushed', SECONDS * 1000]);
  const after = { host: await hostStats(host), page: (await page.evaluate(inboundInPage)).video };
  await command(host, 'push 0 0 0');
  const pushed = after.host.pushed - before.host.pushed;
  return {
    pushed, pushRate: pushed / SECONDS,
    decodedRatio: (after.page.framesDecoded - before.page.framesDecoded) / pushed,
    pushMs: (after.host.pushNs - before.host.pushNs) / pushed / 1e6,
    latency: summary(measured.latencies), receiver: receiverMs(before.page, after.page),
  };
}

async function referenceRun(page, config, kbps) {
  await page.evaluate(startReference, { ...config, kbps });
  await page.evaluate(measurePresented, ['reference', 2000]);
  const before = await page.evaluate(referenceStats);
  const measured = await page.evaluate(measurePresented, ['reference', SECONDS * 1000]);
  const after = await page.evaluate(referenceStats);
  await page.evaluate(stopReference);
  const painted = after.painted - before.painted;
  return {
    painted, decodedRatio: (after.framesDecoded - before.framesDecoded) / painted,
    latency: summary(measured.latencies), receiver: receiverMs(before, after),
  };
}

async function main() {
  const host = await startHost(process.argv[2]);
  const { browser, close } = await launchBrowser();
  try {
    const page = await openPage(browser, host);
    for (const config of CONFIGS) {
      const name = `${config.codec} ${config.width}x${config.height}@${config.fps}`;
      const alone = await command(host, 
        `encode ${config.codec} ${config.width} ${config.height} ${config.fps} ${config.fps * 5}`);
      const encodeMs = Number(/ns=(\d+)/.exec(alone)[1]) / (config.fps * 5) / 1e6;
      const ours = await pushedRun(host, page, config);
      // The bitrate the server picks for pushed frames, which come without a capture start's rate.
      const kbps = Math.min(10000, Math.max(4000,
        Math.trunc(config.width * config.height * 15 * 0.1 / 1000)));
      const reference = await referenceRun(page, config, kbps);
      console.log(`${name}: pushed ${ours.pushed} (${ours.pushRate.toFixed(1)}/s), decoded/pushed ` +
        `${ours.decodedRatio.toFixed(3)}, push-to-present median ${ours.latency.median} ms p95 ` +
        `${ours.latency.p95} ms; VSL_PushFrame ${ours.pushMs.toFixed(2)} ms, encoder alone ` +
        `${encodeMs.toFixed(2)} ms (ratio ${(ours.pushMs / encodeMs).toFixed(2)}); ` +
        receiverText(ours.receiver));
      console.log(`${name} reference (Chromium canvas -> RTCPeerConnection): decoded/painted ` +
        `${reference.decodedRatio.toFixed(3)}, median ${reference.latency.median} ms p95 ` +
        `${reference.latency.p95} ms; median ratio ours/reference ` +
        `${(ours.latency.median / reference.latency.median).toFixed(2)}; ${receiverText(reference.receiver)}`);
    }

    // Memory: a 60 s 1080p stream, then 20 reconnects.
    await command(host, 'push 1920 1080 30');
    await selectCodec(host, 'vp8');
    await connect(page);
    await new Promise((r) => setTimeout(r, 10000));
    const at10 = (await hostStats(host)).rss;
    await new Promise((r) => setTimeout(r, 50000));
    const at60 = (await hostStats(host)).rss;
    console.log(`memory, 1080p30 VP8 stream: resident ${at10} KiB at 10 s, ${at60} KiB at 60 s ` +
      `(${(at60 - at10 >= 0 ? '+' : '')}${at60 - at10} KiB)`);
    const sizes = [];
    for (let i = 0; i < 22; ++i) {
      await connect(page);
      await new Promise((r) => setTimeout(r, 500));
      sizes.push((await hostStats(host)).rss);
    }
    console.log(`memory, 20 reconnects: resident ${sizes[1]} KiB after the 2nd, ${sizes[21]} KiB ` +
      `after the 22nd (${sizes[21] - sizes[1] >= 0 ? '+' : ''}${sizes[21] - sizes[1]} KiB)`);
  } finally {
    await close();
    await stopHost(host);
  }
}

main().then(() => process.exit(0)).catch((e) => { console.error(e); process.exit(1); });
