// One WebRTC connection to the streaming server through its signalling routes: the server offers,
// the page answers, candidates go both ways (ours posted once the answer is in, the server's
// polled, since it never says its gathering is complete). The server opens the data channel
// "input", which carries our input events and heartbeats and brings its replies.

const CONNECT_TIMEOUT_MS = 15000;
const CANDIDATE_POLL_MS = 100;

export class ViewerSession {
  constructor(api, { onMessage = () => {}, onStateChange = () => {} } = {}) {
    this.api = api;
    this.onMessage = onMessage;
    this.onStateChange = onStateChange;
    this.pc = null;
    this.input = null;
    this.offered = null;  // { codec, audio } of the offer the current connection was made from
  }

  // Replaces any earlier connection; resolves once connected with "input" open.
  async connect() {
    this.close();
    const pc = new RTCPeerConnection();
    this.pc = pc;
    pc.onconnectionstatechange = () => this.onStateChange(pc.connectionState);
    const inputOpen = new Promise((resolve) => {
      pc.ondatachannel = ({ channel }) => {
        if (channel.label !== 'input') return;
        this.input = channel;
        channel.onmessage = (m) => this.onMessage(typeof m.data === 'string' ? m.data : '(binary)');
        if (channel.readyState === 'open') resolve();
        else channel.onopen = () => resolve();
      };
    });
    let answered = false;
    const early = [];
    const postCandidate = (c) =>
      this.api.post('/signaling/ice', { candidate: c.candidate, sdpMid: c.sdpMid }).catch(() => {});
    pc.onicecandidate = ({ candidate }) => {
      if (!candidate || !candidate.candidate) return;
      if (answered) postCandidate(candidate);
      else early.push(candidate);
    };

    const offer = await this.api.post('/signaling/offer', {});
    this.offered = {
      codec: /a=rtpmap:\d+ VP8\//i.test(offer.sdp) ? 'vp8' : 'h264',
      audio: /^m=audio /m.test(offer.sdp),
    };
    await pc.setRemoteDescription({ type: 'offer', sdp: offer.sdp });
    await pc.setLocalDescription(await pc.createAnswer());
    await this.api.post('/signaling/answer', { type: 'answer', sdp: pc.localDescription.sdp });
    answered = true;
    early.forEach(postCandidate);

    const deadline = performance.now() + CONNECT_TIMEOUT_MS;
    while (pc.connectionState !== 'connected') {
      if (this.pc !== pc) throw new Error('replaced by a newer connection');
      if (pc.connectionState === 'failed' || performance.now() > deadline) {
        throw new Error(`connection ${pc.connectionState}`);
      }
      for (const c of await this.api.get('/signaling/ice')) await pc.addIceCandidate(c);
      await new Promise((r) => setTimeout(r, CANDIDATE_POLL_MS));
    }
    await inputOpen;
    return pc;
  }

  tracks(kind) {
    if (!this.pc) return [];
    return this.pc.getReceivers().map((r) => r.track).filter((t) => t && t.kind === kind);
  }

  // Sends one message on "input"; false while it is not open.
  send(message) {
    if (!this.input || this.input.readyState !== 'open') return false;
    this.input.send(typeof message === 'string' ? message : JSON.stringify(message));
    return true;
  }

  close() {
    if (this.pc) this.pc.close();
    this.pc = null;
    this.input = null;
    this.offered = null;
  }
}
