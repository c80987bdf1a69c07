// Shared by the browser tests and benchmarks: starts our peer program, launches headless
// Chromium on a page served by it, and connects the page to the peer (firefox.js launches Firefox
// the same way).
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const { chromium } = require('playwright-core');

function startPeer(binary) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, [], { stdio: ['ignore', 'pipe', 'inherit'] });
    const lines = readline.createInterface({ input: child.stdout });
    // The peer never outlives the script, however the script ends.
    process.on('exit', () => child.kill());
    const timer = setTimeout(() => reject(new Error('peer did not start')), 10000);
    lines.on('line', (line) => {
      const match = /^port (\d+)$/.exec(line);
      if (match) {
        clearTimeout(timer);
        resolve({ child, base: `http://127.0.0.1:${match[1]}` });
      }
    });
    child.on('exit', (code) => reject(new Error(`peer exited with ${code}`)));
  });
}

async function launchBrowser() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'rtc-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-features=WebRtcHideLocalIpsWithMdns',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // A fresh profile each run: playwright passes it to Chromium as --user-data-dir.
  const browser = await chromium.launchPersistentContext(userDataDir, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    timeout: 30000,
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return { browser, close };
}

// Runs in the page: answers the peer's offer, or offers when pageOffers is set (opening "input"
// and, with media, receive-only video and audio), trickles candidates both ways, and resolves once
// the connection is up and "input" has said hello. Leaves window.rtc for later steps.
async function connectInPage({ media = false, pageOffers = false } = {}) {
  const post = (url, body) => fetch(url, { method: 'POST', body: JSON.stringify(body) })
    .then(async (r) => { const j = await r.json(); if (!r.ok) throw new Error(j.error); return j; });
  const pc = new RTCPeerConnection();
  const rtc = { pc, channel: null, messages: [], waiters: [] };
  window.rtc = rtc;
  rtc.onMessage = (m) => { rtc.messages.push(m); rtc.waiters = rtc.waiters.filter((w) => !w(m)); };
  // Our candidates go out once the peer has a connection to add them to.
  const pending = [];
  let signalled = false;
  const sendCandidate = (c) => post('/candidate', { candidate: c.candidate, sdpMid: c.sdpMid });
  pc.onicecandidate = (e) => {
    if (!e.candidate || !e.candidate.candidate) return;
    if (signalled) sendCandidate(e.candidate); else pending.push(e.candidate);
  };
  const useChannel = (channel) => {
    rtc.channel = channel;
    rtc.channel.binaryType = 'arraybuffer';
    rtc.channel.onmessage = (m) => rtc.onMessage(m.data);
    return new Promise((resolve) => {
      rtc.waiters.push((m) => m === 'hello from peer' && (resolve(), true));
    });
  };
  let hello;
  if (pageOffers) {
    hello = useChannel(pc.createDataChannel('input'));
    if (media) {
      pc.addTransceiver('video', { direction: 'recvonly' });
      pc.addTransceiver('audio', { direction: 'recvonly' });
    }
    await pc.setLocalDescription(await pc.createOffer());
    await pc.setRemoteDescription(await post('/offered', { sdp: pc.localDescription.sdp, media }));
  } else {
    hello = new Promise((resolve) => {
      pc.ondatachannel = (e) => resolve(useChannel(e.channel));
    });
    await pc.setRemoteDescription(await post('/offer', { media }));
    await pc.setLocalDescription(await pc.createAnswer());
    await post('/answer', { sdp: pc.localDescription.sdp });
  }
  signalled = true;
  for (const c of pending.splice(0)) sendCandidate(c);
  let polling = true;
  (async () => {
    while (polling) {
      const list = await (await fetch('/candidates')).json();
      for (const c of list) await pc.addIceCandidate(c);
      await new Promise((r) => setTimeout(r, 50));
    }
  })();
  const connected = new Promise((resolve, reject) => {
    const check = () => {
      if (pc.connectionState === 'connected') resolve();
      if (pc.connectionState === 'failed') reject(new Error('connection failed'));
    };
    pc.onconnectionstatechange = check;
    check();
  });
  await Promise.all([connected, hello]);
  polling = false;
  return {
    connectionState: pc.connectionState,
    label: rtc.channel.label,
    answerSdp: (pageOffers ? pc.remoteDescription : pc.localDescription).sdp,
  };
}

module.exports = { startPeer, launchBrowser, connectInPage };
