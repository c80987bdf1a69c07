// Turns mouse and keyboard events on the video into the streaming server's input events, whose
// x and y are pixels of the streamed frame: the video is letterboxed (object-fit: contain), so a
// point of the element is first mapped into the picture.

// The frame pixel under a point of the page, or null over the letterbox or before the first frame.
// clamp pulls a point outside the picture onto its edge instead.
export function framePoint(video, clientX, clientY, clamp = false) {
  const width = video.videoWidth;
  const height = video.videoHeight;
  if (!width || !height) return null;
  const rect = video.getBoundingClientRect();
  const scale = Math.min(rect.width / width, rect.height / height);
  let x = (clientX - rect.left - (rect.width - width * scale) / 2) / scale;
  let y = (clientY - rect.top - (rect.height - height * scale) / 2) / scale;
  if (clamp) {
    x = Math.min(Math.max(x, 0), width - 1);
    y = Math.min(Math.max(y, 0), height - 1);
  } else if (x < 0 || y < 0 || x >= width || y >= height) {
    return null;
  }
  return { x: Math.floor(x), y: Math.floor(y) };
}

// Forwards the video's input events through send(event); moves are sent at most once a frame.
export function forwardInput(video, send) {
  let pendingMove = null;
  const flushMove = () => {
    if (pendingMove) send(pendingMove);
    pendingMove = null;
  };
  const mouse = (type, e, clamp) => {
    const point = framePoint(video, e.clientX, e.clientY, clamp);
    if (!point) return false;
    if (type !== 'mousemove') flushMove();
    const event = { type, ...point };
    if (type === 'mousedown' || type === 'mouseup') event.button = e.button;
    send(event);
    return true;
  };

  video.addEventListener('mousemove', (e) => {
    const point = framePoint(video, e.clientX, e.clientY, true);
    if (!point) return;
    if (!pendingMove) requestAnimationFrame(flushMove);
    pendingMove = { type: 'mousemove', ...point };
  });
  video.addEventListener('mousedown', (e) => {
    video.focus();
    if (mouse('mousedown', e, false)) e.preventDefault();
  });
  video.addEventListener('mouseup', (e) => mouse('mouseup', e, true));
  video.addEventListener('contextmenu', (e) => e.preventDefault());
  video.addEventListener('wheel', (e) => {
    const point = framePoint(video, e.clientX, e.clientY);
    if (!point) return;
    e.preventDefault();
    flushMove();
    send({ type: 'wheel', ...point, deltaY: e.deltaY });
  }, { passive: false });
  for (const type of ['keydown', 'keyup']) {
    video.addEventListener(type, (e) => {
      // Tab still moves the focus off the picture.
      if (e.key === 'Tab') return;
      e.preventDefault();
      send({ type, keyCode: e.keyCode });
    });
  }
}
