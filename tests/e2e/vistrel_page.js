// Shared by the pushed-frame browser tests and benchmark: runs the substitute host (which starts the
// streaming server), opens a page on the server's origin and connects it through the server's own
// signalling routes, as the viewer page does.
'use strict';
const { spawn } = require('child_process');
const readline = require('readline');

// The host answers each command with one line on standard output; its standard error (the
// library's log) is kept in lines and echoed when VISTREL_HOST_LOG is set.
function startHost(binary) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    process.on('exit', () => child.kill());
    const log = [];
    readline.createInterface({ input: child.stderr }).on('line', (line) => {
      log.push(line);
      if (process.env.VISTREL_HOST_LOG) console.error(`host: ${line}`);
    });
    const replies = [];
    const waiting = [];
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const match = /^port (\d+)$/.exec(line);
      if (match) {
        clearTimeout(timer);
        resolve({ child, log, base: `http://127.0.0.1:${match[1]}`, command });
      } else if (waiting.length) {
        waiting.shift()(line);
      } else {
        replies.push(line);
      }
    });
    const command = (text) => new Promise((done) => {
      waiting.push(done);
      child.stdin.write(`${text}\n`);
    });
    const timer = setTimeout(() => reject(new Error('host did not start')), 15000);
    child.on('exit', (code) => reject(new Error(`host exited with ${code}`)));
  });
}

// POST /codec, then waits until a pushed frame has initialised the fresh encoder that the selection
// made: that frame tells the session which codec the next offer announces. Returns the codec state.
async function selectCodec(host, codec) {
  const post = await fetch(`${host.base}/codec`, { method: 'POST', body: JSON.stringify({ codec }) });
  const state = await post.json();
  const deadline = Date.now() + 10000;
  for (;;) {
    const debug = await (await fetch(`${host.base}/debug/encoder`)).json();
    if (debug.encoderInitialized || Date.now() > deadline) return { ...state, initialized: debug.encoderInitialized };
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A page whose origin is the server's, so that the page's requests are plain same-origin ones.
async function openPage(browser, base) {
  const page = await browser.newPage();
  page.on('console', (m) => console.log(`page: ${m.text()}`));
  await page.route(`${base}/page`,
    (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><body></body>' }));
  await page.goto(`${base}/page`);
  return page;
}

// Runs in the page: drops any previous connection, offers through POST /signaling/offer, answers,
// trickles candidates both ways and plays what arrives. Leaves window.rtc = { pc, video, audio }.
async function connectInPage() {
  const post = async (url, body) => (await fetch(url, { method: 'POST', body: JSON.stringify(body) })).json();
  if (window.rtc) {
    window.rtc.polling = false;
    window.rtc.pc.close();
    for (const e of [window.rtc.video, window.rtc.audio]) e.remove();
  }
  const pc = new RTCPeerConnection();
  const rtc = { pc, polling: true };
  window.rtc = rtc;
  const tracks = { video: new MediaStream(), audio: new MediaStream() };
  pc.ontrack = (e) => tracks[e.track.kind].addTrack(e.track);
  pc.onicecandidate = (e) => {
    if (e.candidate && e.candidate.candidate)
      post('/signaling/ice', { candidate: e.candidate.candidate, sdpMid: e.candidate.sdpMid });
  };
  const offer = await post('/signaling/offer', {});
  if (offer.error) throw new Error(offer.error);
  await pc.setRemoteDescription(offer);
  await pc.setLocalDescription(await pc.createAnswer());
  const applied = await post('/signaling/answer', { type: 'answer', sdp: pc.localDescription.sdp });
  if (applied.error) throw new Error(applied.error);
  (async () => {
    while (rtc.polling) {
      for (const c of await (await fetch('/signaling/ice')).json()) await pc.addIceCandidate(c);
      await new Promise((r) => setTimeout(r, 50));
    }
  })();
  await new Promise((resolve, reject) => {
    const check = () => {
      if (pc.connectionState === 'connected') resolve();
      if (pc.connectionState === 'failed') reject(new Error('connection failed'));
    };
    pc.onconnectionstatechange = check;
    check();
  });
  rtc.polling = false;
  for (const kind of ['video', 'audio']) {
    const element = document.createElement(kind);
    element.muted = kind === 'video';
    element.srcObject = tracks[kind];
    document.body.appendChild(element);
    element.play().catch(() => {});
    rtc[kind] = element;
  }
  return offer.sdp;
}

// Runs in the page: the inbound streams' stats, with each codec's mime type.
async function inboundInPage() {
  const stats = await window.rtc.pc.getStats();
  const result = {};
  stats.forEach((s) => {
    if (s.type !== 'inbound-rtp') return;
    result[s.kind] = {
      framesDecoded: s.framesDecoded, keyFramesDecoded: s.keyFramesDecoded,
      frameWidth: s.frameWidth, frameHeight: s.frameHeight, pliCount: s.pliCount,
      totalAudioEnergy: s.totalAudioEnergy, packetsReceived: s.packetsReceived,
      jitterBufferDelay: s.jitterBufferDelay, jitterBufferEmittedCount: s.jitterBufferEmittedCount,
      totalDecodeTime: s.totalDecodeTime,
      codec: s.codecId && stats.get(s.codecId) ? stats.get(s.codecId).mimeType : undefined,
    };
  });
  return result;
}

// Polls fn in the page every 200 ms until check accepts its result or the time runs out; returns the
// last result either way.
async function waitInPage(page, fn, check, ms) {
  const deadline = Date.now() + ms;
  let last;
  for (;;) {
    last = await page.evaluate(fn);
    if (check(last) || Date.now() > deadline) return last;
    await new Promise((r) => setTimeout(r, 200));
  }
}

module.exports = { startHost, selectCodec, openPage, connectInPage, inboundInPage, waitInPage };
