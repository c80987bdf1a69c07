// The received video's resolution, frame rate and bitrate from getStats, the rates over the
// interval since the previous sample.

export class VideoStats {
  constructor() {
    this.previous = null;
  }

  // Resolves to { width, height, fps, kbps, framesDecoded, codec }, or null without a video stream.
  async sample(pc) {
    const report = await pc.getStats();
    let inbound = null;
    report.forEach((s) => {
      if (s.type === 'inbound-rtp' && s.kind === 'video') inbound = s;
    });
    if (!inbound) return null;
    const codec = inbound.codecId && report.get(inbound.codecId);
    const now = {
      time: inbound.timestamp,
      frames: inbound.framesDecoded || 0,
      bytes: inbound.bytesReceived || 0,
    };
    const before = this.previous;
    this.previous = now;
    const seconds = before ? (now.time - before.time) / 1000 : 0;
    const rate = (value) => (seconds > 0 ? Math.max(0, value) / seconds : 0);
    return {
      width: inbound.frameWidth || 0,
      height: inbound.frameHeight || 0,
      fps: before ? rate(now.frames - before.frames) : 0,
      kbps: before ? (rate(now.bytes - before.bytes) * 8) / 1000 : 0,
      framesDecoded: now.frames,
      codec: codec ? codec.mimeType.replace(/^video\//, '') : '',
    };
  }

  reset() {
    this.previous = null;
  }
}

export function formatVideoStats(s) {
  if (!s || !s.width) return 'no video';
  return `${s.width}×${s.height} · ${s.fps.toFixed(0)} fps · ${s.kbps.toFixed(0)} kbit/s · ${s.codec}`;
}
