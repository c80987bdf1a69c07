// The viewer page: lists the editor's windows, streams the one picked, plays it, forwards mouse
// and keyboard, and shows what the streaming server reports about the stream.
import { ControlApi } from './control_api.js';
import { forwardInput } from './input_forwarder.js';
import { formatVideoStats, VideoStats } from './video_stats.js';
import { ViewerSession } from './viewer_session.js';

const HEARTBEAT_MS = 1000;
const POLL_MS = 1000;
const LOG_LINES = 60;

const $ = (id) => document.getElementById(id);
const video = $('video');
const audio = $('audio');

const state = {
  api: null,
  session: null,
  stats: new VideoStats(),
  mode: 'none',  // none, window, docked, offscreen: what this page last started
  activeId: null,
  heartbeatTimer: null,
  heartbeatSent: 0,  // when the oldest unanswered heartbeat went out, 0 when all are answered
};

function log(text) {
  const box = $('log');
  const lines = box.textContent ? box.textContent.split('\n') : [];
  lines.push(`${new Date().toTimeString().slice(0, 8)} ${text}`);
  box.textContent = lines.slice(-LOG_LINES).join('\n');
  box.scrollTop = box.scrollHeight;
}

function showConnection(text, kind = '') {
  const badge = $('connection');
  badge.textContent = text;
  badge.className = `badge ${kind}`;
}

// Connects unless the current connection already carries what the server now sends: the codec
// in use, and an audio track while audio is on.
async function ensureConnected() {
  const codec = await state.api.get('/codec');
  const audioWanted = $('audio-enabled').checked;
  const { session } = state;
  const current = session.pc && session.pc.connectionState === 'connected' && session.offered &&
    session.offered.codec === codec.active && (session.offered.audio || !audioWanted);
  if (!current) {
    showConnection('connecting…');
    state.stats.reset();
    await session.connect();
    video.srcObject = new MediaStream(session.tracks('video'));
    audio.srcObject = new MediaStream(session.tracks('audio'));
    video.play().catch(() => {});
    audio.play().catch(() => log('sound is blocked until you click the page'));
    log(`connected (${session.offered.codec}${session.offered.audio ? ', audio' : ''})`);
  }
  showConnection(`connected · ${session.offered.codec.toUpperCase()}`, 'connected');
}

const showHeartbeat = (text) => { $('heartbeat').textContent = text && `off-screen heartbeat: ${text}`; };

// Off screen, the page says every second that it is still watching; the answer's delay is shown.
function setHeartbeats(on) {
  clearInterval(state.heartbeatTimer);
  state.heartbeatTimer = null;
  state.heartbeatSent = 0;
  showHeartbeat('');
  if (!on) return;
  state.heartbeatTimer = setInterval(() => {
    const now = Date.now();
    if (!state.heartbeatSent) state.heartbeatSent = now;
    else if (now - state.heartbeatSent > 2 * HEARTBEAT_MS) {
      showHeartbeat(`no answer for ${Math.round((now - state.heartbeatSent) / 1000)} s`);
    }
    state.session.send({ type: 'heartbeat', t: now });
  }, HEARTBEAT_MS);
}

function onHeartbeatAck() {
  if (!state.heartbeatTimer || !state.heartbeatSent) return;
  showHeartbeat(`answered in ${Date.now() - state.heartbeatSent} ms`);
  state.heartbeatSent = 0;
}

function markActive() {
  for (const li of $('windows').children) {
    li.classList.toggle('active', li.dataset.id === String(state.activeId));
  }
}

async function stopStream() {
  setHeartbeats(false);
  if (state.mode !== 'none') await state.api.post('/stream/stop');
  state.mode = 'none';
  state.activeId = null;
  markActive();
}

// kind: window or docked (POST /stream/start), or offscreen (the host renders the view itself).
async function startStream(entry, kind) {
  try {
    // Leaves off-screen mode and docks back a window undocked for the last stream.
    await stopStream();
    // A docked view's start waits for the editor to undock it, seconds when it cannot.
    showConnection(`starting ${entry.title || entry.id}…`);
    if (kind === 'offscreen') {
      await state.api.post('/stream/start-offscreen', {
        fps: 30, width: entry.w, height: entry.h, dpr: window.devicePixelRatio,
        windowType: entry.typeName || entry.type || '',
      });
    } else {
      await state.api.post('/stream/start', { windowId: entry.id, fps: 30 });
    }
    state.mode = kind;
    state.activeId = entry.id;
    $('hint').hidden = true;
    log(`streaming ${kind} ${entry.title || entry.id}`);
    // A docked view now has a window of its own, and one undocked before has gone back.
    refreshWindows();
    await ensureConnected();
    setHeartbeats(kind === 'offscreen');
  } catch (e) {
    showConnection('failed', 'failed');
    log(`start failed: ${e.message}`);
  }
}

function windowRow(entry) {
  const li = document.createElement('li');
  const kind = entry.docked ? 'docked' : 'window';
  li.dataset.id = String(entry.id);
  li.dataset.kind = kind;
  const name = document.createElement('div');
  name.className = 'name';
  const title = document.createElement('div');
  title.className = 'title';
  title.textContent = entry.title || '(untitled)';
  title.title = title.textContent;
  const meta = document.createElement('div');
  meta.className = 'meta';
  const what = entry.docked ? `docked ${entry.viewType || 'view'}` : `window ${entry.owner || ''}`;
  meta.textContent = `${what} · ${entry.w}×${entry.h} · id ${entry.id}`;
  name.append(title, meta);
  li.append(name);
  const button = (text, action, streamKind) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.dataset.action = action;
    b.onclick = () => startStream(entry, streamKind);
    li.append(b);
  };
  button('Stream', 'stream', kind);
  if (entry.typeName || entry.type) button('Off-screen', 'offscreen', 'offscreen');
  return li;
}

async function refreshWindows() {
  try {
    const list = await state.api.get('/windows');
    $('windows').replaceChildren(...list.map(windowRow));
    markActive();
  } catch (e) {
    log(`window list: ${e.message}`);
  }
}

async function refreshCodec(reply) {
  const codec = reply || (await state.api.get('/codec'));
  const select = $('codec');
  select.value = codec.preferred;
  select.options[0].disabled = !codec.vp8Available;
  select.options[1].disabled = !codec.h264Available;
  const available = [codec.vp8Available && 'VP8', codec.h264Available && 'H.264'].filter(Boolean);
  $('codec-state').textContent =
    `encoding ${codec.active.toUpperCase()} (available: ${available.join(', ') || 'none'})`;
}

async function changeSetting(what, change) {
  try {
    await change();
    // A running stream gets a connection that carries the new setting.
    if (state.mode !== 'none') await ensureConnected();
  } catch (e) {
    log(`${what}: ${e.message}`);
  }
}

const formatReply = (reply) => Object.entries(reply).map(([k, v]) => `${k}: ${v}`).join('\n');

async function pollStatus() {
  try {
    const [status, encoder] = await Promise.all([
      state.api.get('/stream/status'), state.api.get('/debug/encoder')]);
    $('stream-status').textContent = formatReply(status);
    $('encoder-debug').textContent = formatReply(encoder);
  } catch (e) {
    $('stream-status').textContent = `unavailable: ${e.message}`;
  }
  const { pc } = state.session;
  // A connection replaced meanwhile is closed and has no stats any more.
  const sample = pc ? await state.stats.sample(pc).catch(() => null) : null;
  $('video-stats').textContent = pc ? formatVideoStats(sample) : '';
}

function onMessage(text) {
  if (text === '{"type":"heartbeat_ack"}') onHeartbeatAck();
  else log(`from the server: ${text.slice(0, 200)}`);
}

function onStateChange(connectionState) {
  if (connectionState === 'disconnected' || connectionState === 'failed') {
    showConnection(connectionState, 'failed');
    log(`connection ${connectionState}`);
  }
}

async function main() {
  const { api, config } = await ControlApi.fromConfig();
  state.api = api;
  state.session = new ViewerSession(api, { onMessage, onStateChange });
  // For tests and the console: the current connection and the video it plays.
  window.rtc = { get pc() { return state.session.pc; }, video };
  log(`control API ${config.controlUrl}, command server port ${config.commandPort}`);

  forwardInput(video, (event) => state.session.send(event));
  $('refresh').onclick = refreshWindows;
  $('stop').onclick = async () => {
    await stopStream().catch((e) => log(`stop: ${e.message}`));
    refreshWindows();
    state.session.close();
    video.srcObject = null;
    audio.srcObject = null;
    $('hint').hidden = false;
    showConnection('not connected');
  };
  $('codec').onchange = () => changeSetting('codec', async () =>
    refreshCodec(await api.post('/codec', { codec: $('codec').value })));
  $('audio-enabled').onchange = () => changeSetting('audio', () =>
    api.post('/audio', { enabled: $('audio-enabled').checked }));

  // The server keeps its audio switch across page loads; the page starts with its box.
  await api.post('/audio', { enabled: $('audio-enabled').checked });
  await Promise.all([refreshWindows(), refreshCodec()]);
  setInterval(pollStatus, POLL_MS);
  pollStatus();
  await joinRunningStream();
}

// A stream started before this page was loaded is shown at once, and stopped before another starts.
async function joinRunningStream() {
  const status = await state.api.get('/stream/status');
  if (!status.capturing) return;
  const offscreen = status.mode === 'offscreen';
  state.mode = offscreen ? 'offscreen' : 'window';
  state.activeId = status.windowId >>> 0;
  markActive();
  $('hint').hidden = true;
  log(`joining the running ${offscreen ? 'off-screen ' : ''}stream`);
  await ensureConnected();
  setHeartbeats(offscreen);
}

main().catch((e) => {
  showConnection('failed', 'failed');
  log(`start-up failed: ${e.message}`);
});
