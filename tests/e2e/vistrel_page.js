// What the pushed-frame browser tests and benchmark add to vistrel_host.js: the codec switch, a page
// that plays the latest connection's media, and the page's inbound statistics.
'use strict';
const { command } = require('./vistrel_host');

// POST /codec, then waits until a pushed frame has initialised the fresh encoder that the selection
// made: that frame tells the session which codec the next offer announces. Returns the codec state.
async function selectCodec(host, codec) {
  const post = await fetch(`${host.base}/codec`, { method: 'POST', body: JSON.stringify({ codec }) });
  const state = await post.json();
  const deadline = Date.now() + 10000;
  for (;;) {
    const debug = await (await fetch(`${host.base}/debug/encoder`)).json();
    if (debug.encoderInitialized || Date.now() > deadline) {
      return { ...state, initialized: debug.encoderInitialized };
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A page on the server's origin, so that its requests are plain same-origin ones.
async function openPage(browser, host) {
  const page = await browser.newPage();
  page.on('console', (m) => console.log(`page: ${m.text()}`));
  await page.goto(`${host.base}/health`);
  return page;
}

// Runs in the page after connectToVistrel: closes the earlier connections and plays the latest
// one's video and audio. Leaves window.rtc = { pc, video, audio }.
function playInPage() {
  const latest = window.sessions[window.sessions.length - 1];
  for (const s of window.sessions) if (s !== latest) s.pc.close();
  if (window.rtc) for (const e of [window.rtc.video, window.rtc.audio]) e.remove();
  window.rtc = { pc: latest.pc };
  for (const kind of ['video', 'audio']) {
    const element = document.createElement(kind);
    element.muted = kind === 'video';
    element.srcObject = new MediaStream(
      latest.pc.getReceivers().filter((r) => r.track.kind === kind).map((r) => r.track));
    document.body.appendChild(element);
    element.play().catch(() => {});
    window.rtc[kind] = element;
  }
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

// The substitute host's counters: "stats pushed=... accepted=... pushNs=... rss=...".
async function hostStats(host) {
  const line = await command(host, 'stats');
  const value = (k) => Number(new RegExp(`${k}=(\\d+)`).exec(line)[1]);
  return { pushed: value('pushed'), accepted: value('accepted'), pushNs: value('pushNs'), rss: value('rss') };
}

module.exports = { selectCodec, openPage, playInPage, inboundInPage, waitInPage, hostStats };
