'use strict';
// The viewer of one PDF document: its pages are drawn by the browser and
// come as images from _doc/<stream>/<n>.png.
(function () {
  const stream = new URLSearchParams(location.search).get('stream') || '';
  const base = '_doc/' + encodeURIComponent(stream) + '/';
  const pagesBox = document.getElementById('pages');
  const pageInput = document.getElementById('page');
  const countText = document.getElementById('count');
  const zoomText = document.getElementById('zoom');
  const zoomSteps = [0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4];
  const cssPointsToPixels = 96 / 72;
  const viewer = { pages: [], zoom: 1, current: 1, error: '' };
  window.pdfViewer = viewer;

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    for (const page of viewer.pages) {
      const width = Math.round(page.width * cssPointsToPixels * viewer.zoom);
      const height = Math.round(page.height * cssPointsToPixels * viewer.zoom);
      page.box.style.width = width + 'px';
      page.box.style.height = height + 'px';
      page.img.style.width = width + 'px';
      page.img.style.height = height + 'px';
      if (page.words) placeWords(page);
      page.scale = cssPointsToPixels * viewer.zoom * ratio;
      page.drawnScale = 0;
    }
    zoomText.textContent = Math.round(viewer.zoom * 100) + '%';
    update();
  }

  // The page's words over its image, transparent, where the page has
  // them: what a selection of the page picks up.
  function placeWords(page) {
    const scale = cssPointsToPixels * viewer.zoom;
    page.layer.textContent = '';
    for (const [text, left, top, right, bottom] of page.words) {
      const span = document.createElement('span');
      span.textContent = text + ' ';
      span.style.left = (left * scale) + 'px';
      span.style.top = (top * scale) + 'px';
      span.style.height = ((bottom - top) * scale) + 'px';
      span.style.fontSize = ((bottom - top) * scale * 0.9) + 'px';
      span.style.lineHeight = ((bottom - top) * scale) + 'px';
      page.layer.appendChild(span);
    }
  }

  function loadWords(page, number) {
    if (page.wordsRequested) return;
    page.wordsRequested = true;
    page.wordsReady = fetch(base + number + '.json').then((r) => r.ok ? r.json() : [])
      .then((words) => { page.words = words; placeWords(page); }, () => {});
  }

  // Draws the pages near the view and follows the page shown at its top.
  function update() {
    const top = window.scrollY;
    const bottom = top + window.innerHeight;
    let current = 1;
    viewer.pages.forEach((page, i) => {
      const y = page.box.offsetTop;
      const h = page.box.offsetHeight;
      if (y <= top + window.innerHeight / 3) current = i + 1;
      if (y + h >= top - window.innerHeight && y <= bottom + window.innerHeight &&
          page.drawnScale !== page.scale) {
        page.drawnScale = page.scale;
        page.img.src = base + (i + 1) + '.png?scale=' + page.scale.toFixed(3);
        loadWords(page, i + 1);
      }
    });
    viewer.current = current;
    if (document.activeElement !== pageInput) pageInput.value = String(current);
  }

  function goTo(number) {
    if (!viewer.pages.length) return;
    const n = Math.min(Math.max(1, Math.round(number) || 1), viewer.pages.length);
    window.scrollTo(0, viewer.pages[n - 1].box.offsetTop - 52);
    viewer.current = n;
    pageInput.value = String(n);
    update();
  }
  viewer.goTo = goTo;

  function setZoom(zoom) {
    const keep = viewer.current;
    viewer.zoom = zoom;
    layout();
    goTo(keep);
  }
  viewer.setZoom = setZoom;

  function zoomBy(direction) {
    let i = zoomSteps.findIndex((z) => z >= viewer.zoom - 1e-6);
    if (i < 0) i = zoomSteps.length - 1;
    if (direction > 0 && zoomSteps[i] <= viewer.zoom + 1e-6) i++;
    if (direction < 0) i--;
    setZoom(zoomSteps[Math.min(Math.max(i, 0), zoomSteps.length - 1)]);
  }

  document.getElementById('prev').onclick = () => goTo(viewer.current - 1);
  document.getElementById('next').onclick = () => goTo(viewer.current + 1);
  document.getElementById('zoom-in').onclick = () => zoomBy(1);
  document.getElementById('zoom-out').onclick = () => zoomBy(-1);
  pageInput.addEventListener('change', () => goTo(Number(pageInput.value)));
  window.addEventListener('scroll', update);
  window.addEventListener('resize', update);
  document.addEventListener('keydown', (e) => {
    if (e.target === pageInput) return;
    if (e.key === 'PageDown' || e.key === 'ArrowRight') { goTo(viewer.current + 1); e.preventDefault(); }
    if (e.key === 'PageUp' || e.key === 'ArrowLeft') { goTo(viewer.current - 1); e.preventDefault(); }
  });

  function showError(text) {
    viewer.error = text;
    const box = document.getElementById('error');
    box.textContent = text;
    box.hidden = false;
    document.title = 'PDF error';
  }

  viewer.ready = fetch(base + 'info').then((r) => {
    if (!r.ok) throw new Error('This PDF document is no longer available.');
    return r.json();
  }).then((info) => {
    if (info.error) throw new Error(info.error);
    const name = decodeURIComponent(info.url.split(/[?#]/)[0].split('/').pop() || 'PDF');
    document.title = info.title || name;
    countText.textContent = '/ ' + info.pages.length;
    for (const size of info.pages) {
      const box = document.createElement('div');
      box.className = 'page';
      const img = document.createElement('img');
      img.alt = '';
      const layer = document.createElement('div');
      layer.className = 'text-layer';
      box.appendChild(img);
      box.appendChild(layer);
      pagesBox.appendChild(box);
      viewer.pages.push({ width: size.width, height: size.height, box, img, layer,
        scale: 1, drawnScale: 0 });
    }
    layout();
  }).catch((e) => showError(e.message));
})();
