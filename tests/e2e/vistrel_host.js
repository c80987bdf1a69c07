// Shared by the Vistrel browser tests and benchmark: runs vistrel_browser_host (the streaming
// server), talks to it over its standard input and output, and connects a page to it through the
// real signalling routes the way the viewer page does. VISTREL_HOST_LOG=1 echoes the server's
// standard error, time-stamped.
'use strict';
const { spawn } = require('child_process');
const readline = require('readline');

function startHost(binary) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    process.on('exit', () => child.kill());
    const host = { child, inputs: [], stderr: [], replies: [], waiters: [] };
    const wake = () => { host.waiters = host.waiters.filter((w) => !w()); };
    readline.createInterface({ input: child.stderr }).on('line', (line) => {
      host.stderr.push(line);
      if (process.env.VISTREL_HOST_LOG) console.error(`${new Date().toISOString().slice(11, 23)} host: ${line}`);
      wake();
    });
    const timer = setTimeout(() => reject(new Error('host did not start')), 15000);
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const port = /^port (\d+)$/.exec(line);
      if (port) {
        clearTimeout(timer);
        host.base = `http://127.0.0.1:${port[1]}`;
        resolve(host);
      } else if (line.startsWith('input ')) {
        host.inputs.push(Buffer.from(line.slice(6), 'hex').toString('latin1'));
      } else {
        host.replies.push(line);
      }
      wake();
    });
    child.on('exit', (code) => reject(new Error(`host exited with ${code}`)));
  });
}

// Resolves once check() holds; rejects after timeoutMs.
function waitFor(host, what, check, timeoutMs = 10000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), timeoutMs);
    const attempt = () => {
      if (!check()) return false;
      clearTimeout(timer);
      resolve();
      return true;
    };
    if (!attempt()) host.waiters.push(attempt);
  });
}

async function command(host, line) {
  const before = host.replies.length;
  host.child.stdin.write(`${line}\n`);
  await waitFor(host, `a reply to ${line}`, () => host.replies.length > before);
  return host.replies[before];
}

function stopHost(host) {
  return new Promise((resolve) => {
    host.child.on('exit', resolve);
    host.child.stdin.end();
  });
}

// Runs in the page. What the viewer page does: POST /signaling/offer, answer, post its candidates
// to POST /signaling/ice once the answer is in, poll GET /signaling/ice until connected. Resolves
// once connected with "input" open; the session is kept in window.sessions for later steps.
async function connectToVistrel() {
  const started = performance.now();
  const post = (path, body) => fetch(path, { method: 'POST', body: JSON.stringify(body) })
    .then((r) => r.json());
  const pc = new RTCPeerConnection();
  const session = { pc, input: null, received: [], connectedAt: 0 };
  pc.onconnectionstatechange = () => {
    if (pc.connectionState === 'connected' && !session.connectedAt) session.connectedAt = performance.now();
  };
  window.sessions = window.sessions || [];
  window.sessions.push(session);
  const inputOpen = new Promise((resolve) => {
    pc.ondatachannel = (e) => {
      if (e.channel.label !== 'input') return;
      session.input = e.channel;
      e.channel.binaryType = 'arraybuffer';
      e.channel.onmessage = (m) => session.received.push(m.data);
      if (e.channel.readyState === 'open') resolve();
      else e.channel.onopen = () => resolve();
    };
  });
  let answered = false;
  const early = [];
  const sendCandidate = (c) => post('/signaling/ice', { candidate: c.candidate, sdpMid: c.sdpMid });
  pc.onicecandidate = (e) => {
    if (!e.candidate || !e.candidate.candidate) return;
    if (answered) sendCandidate(e.candidate);
    else early.push(e.candidate);
  };
  const offer = await post('/signaling/offer', {});
  if (offer.error) throw new Error(`offer: ${offer.error}`);
  await pc.setRemoteDescription(offer);
  await pc.setLocalDescription(await pc.createAnswer());
  const applied = await post('/signaling/answer', { type: 'answer', sdp: pc.localDescription.sdp });
  if (applied.error) throw new Error(`answer: ${applied.error}`);
  answered = true;
  for (const c of early) sendCandidate(c);
  const deadline = performance.now() + 15000;
  while (pc.connectionState !== 'connected') {
    if (pc.connectionState === 'failed' || performance.now() > deadline)
      throw new Error(`connection ${pc.connectionState}`);
    const list = await (await fetch('/signaling/ice')).json();
    for (const c of list) await pc.addIceCandidate(c);
    await new Promise((r) => setTimeout(r, 20));
  }
  const connectedMs = (session.connectedAt || performance.now()) - started;
  await inputOpen;
  return {
    index: window.sessions.length - 1,
    offerSdp: offer.sdp,
    answerSdp: pc.localDescription.sdp,
    connectedMs,
  };
}

module.exports = { startHost, waitFor, command, stopHost, connectToVistrel };
