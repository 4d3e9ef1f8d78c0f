'use strict';

// nativeImage: PNG and JPEG round trips, scale-suffixed siblings (also
// inside an archive), resizing and cropping, the factories' errors, and
// files that lie about their size or end early.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app, nativeImage } = require('kestrune');
const { check } = require('../support/check');
const png = require('../support/png');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'native-image-'));
process.on('exit', () => {
  process.noVyrk = true;
  fs.rmSync(work, { recursive: true, force: true });
});

// A bitmap of premultiplied native-order (B, G, R, A) pixels from straight
// [r, g, b, a] values.
function bitmap(width, height, pixel) {
  const buffer = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [r, g, b, a] = pixel(x, y);
      const i = (y * width + x) * 4;
      const mul = (c) => Math.round((c * a) / 255);
      buffer[i] = mul(b);
      buffer[i + 1] = mul(g);
      buffer[i + 2] = mul(r);
      buffer[i + 3] = a;
    }
  }
  return buffer;
}

function fromPixels(width, height, pixel, scaleFactor) {
  return nativeImage.createFromBitmap(bitmap(width, height, pixel),
    { width, height, scaleFactor });
}

// [b, g, r, a] of one pixel of the representation for `scaleFactor`.
function pixelAt(image, x, y, scaleFactor = 1) {
  const width = Math.round(image.getSize(scaleFactor).width * scaleFactor);
  const bytes = image.toBitmap({ scaleFactor });
  const i = (y * width + x) * 4;
  return [...bytes.subarray(i, i + 4)];
}

function assertClose(actual, expected, tolerance, what) {
  assert.strictEqual(actual.length, expected.length, what);
  for (let i = 0; i < actual.length; i++) {
    assert.ok(Math.abs(actual[i] - expected[i]) <= tolerance,
      `${what}: byte ${i} is ${actual[i]}, expected ${expected[i]}`);
  }
}

// A picture with something to resample: gradients and a sharp edge.
const picture = (x, y) => [x * 2 % 256, y % 256, x < 50 ? 255 : 0, 255];

const emptyImage = check(() => {
  const empty = nativeImage.createEmpty();
  assert.strictEqual(empty.isEmpty(), true);
  assert.deepStrictEqual(empty.getSize(), { width: 0, height: 0 });
  assert.strictEqual(empty.getAspectRatio(), 1);
  assert.deepStrictEqual(empty.getScaleFactors(), []);
  for (const buffer of [empty.toPNG(), empty.toJPEG(80), empty.toBitmap(),
    empty.getBitmap()]) {
    assert.ok(Buffer.isBuffer(buffer));
    assert.strictEqual(buffer.length, 0);
  }
  assert.strictEqual(empty.toDataURL(), 'data:image/png;base64,');
  assert.strictEqual(empty.resize({ width: 10 }).isEmpty(), true);
  assert.strictEqual(empty.crop({ x: 0, y: 0, width: 5, height: 5 }).isEmpty(), true);
  assert.strictEqual(nativeImage.createFromNamedImage('NSStopProgressTemplate').isEmpty(), true);

  assert.throws(() => empty.getNativeHandle(), { message: 'Not implemented' });
  assert.strictEqual(empty.isTemplateImage(), false);
  empty.setTemplateImage(true);
  empty.isMacTemplateImage = true;
  assert.strictEqual(empty.isTemplateImage(), false);
  assert.strictEqual(empty.isMacTemplateImage, false);

  // Methods check their receiver.
  const proto = Object.getPrototypeOf(empty);
  assert.throws(() => proto.toPNG.call({}), TypeError);
  assert.throws(() => proto.getSize.call(nativeImage), TypeError);
});

const pngRoundTrip = check(() => {
  // Translucent pixels come back as they went (to the rounding of
  // premultiplied values).
  const pixels = [[255, 0, 0, 255], [0, 255, 0, 128], [0, 0, 255, 0],
    [10, 20, 30, 200], [255, 255, 255, 1], [90, 80, 70, 255]];
  const source = bitmap(3, 2, (x, y) => pixels[y * 3 + x]);
  const image = nativeImage.createFromBitmap(source, { width: 3, height: 2 });
  const encoded = image.toPNG();
  assert.deepStrictEqual([...encoded.subarray(0, 8)], png.SIGNATURE);
  const back = nativeImage.createFromBuffer(encoded);
  assert.deepStrictEqual(back.getSize(), { width: 3, height: 2 });
  assertClose([...back.toBitmap()], [...source], 1, 'PNG round trip');
  assert.strictEqual(back.toDataURL(),
    'data:image/png;base64,' + back.toPNG().toString('base64'));

  // Another encoder's PNG given as a data URL is handed back as it came,
  // not encoded again.
  const foreign = png.encode(4, 3, (x, y) => [x * 60, y * 80, 7, 255]);
  const fromURL = nativeImage.createFromDataURL(
    'data:image/png;base64,' + foreign.toString('base64'));
  assert.deepStrictEqual(fromURL.getSize(), { width: 4, height: 3 });
  assert.ok(fromURL.toPNG().equals(foreign));
  assert.deepStrictEqual(pixelAt(fromURL, 3, 2), [7, 160, 180, 255]);
  // At another scale the bitmap is encoded: still a PNG of the pixels.
  const scaled = nativeImage.createFromBuffer(fromURL.toPNG({ scaleFactor: 2 }));
  assert.deepStrictEqual(scaled.toBitmap(), fromURL.toBitmap());
});

const jpegRoundTrip = check(() => {
  const image = fromPixels(16, 16, () => [200, 100, 50, 255]);
  const jpeg = image.toJPEG(95);
  assert.deepStrictEqual([...jpeg.subarray(0, 2)], [0xFF, 0xD8]);
  const back = nativeImage.createFromBuffer(jpeg);
  assert.deepStrictEqual(back.getSize(), { width: 16, height: 16 });
  assertClose(pixelAt(back, 5, 5), [50, 100, 200, 255], 3, 'JPEG round trip');
  const viaURL = nativeImage.createFromDataURL(
    'data:image/jpeg;base64,' + jpeg.toString('base64'));
  assert.deepStrictEqual(viaURL.getSize(), { width: 16, height: 16 });

  // Quality reaches the encoder; out-of-range values are clamped.
  const detailed = fromPixels(64, 64, (x, y) => [(x * 37) % 256, (y * 91) % 256, (x * y) % 256, 255]);
  assert.ok(detailed.toJPEG(10).length < detailed.toJPEG(95).length);
  assert.ok(detailed.toJPEG(1000).length > 0);
  assert.ok(detailed.toJPEG(-5).length > 0);
  assert.throws(() => detailed.toJPEG('high'), TypeError);
});

const scaleSiblings = check(() => {
  const dir = path.join(work, 'icons');
  fs.mkdirSync(path.join(dir, 'sub'), { recursive: true });
  const write = (name, size) => fs.writeFileSync(path.join(dir, name),
    png.encode(size, size, () => [size, 0, 0, 255]));
  write('icon.png', 4);
  write('icon@2x.png', 8);
  write('icon@1.5x.png', 6);
  write('other@2X.png', 3);
  write('other@2X@2x.png', 6);
  write('odd@3.7x.png', 5);
  write('twice.png', 4);
  write('twice@1x.png', 5);

  const icon = nativeImage.createFromPath(path.join(dir, 'icon.png'));
  // The path itself, then the siblings in the order of the suffix table.
  assert.deepStrictEqual(icon.getScaleFactors(), [1, 2, 1.5]);
  assert.deepStrictEqual(icon.getSize(2), { width: 4, height: 4 });
  assert.strictEqual(icon.toBitmap({ scaleFactor: 2 }).length, 8 * 8 * 4);
  assert.strictEqual(pixelAt(icon, 0, 0, 2)[2], 8);
  assert.strictEqual(pixelAt(icon, 0, 0, 1.5)[2], 6);

  // A name with a suffix is loaded alone, at its scale.
  const direct = nativeImage.createFromPath(path.join(dir, 'icon@2x.png'));
  assert.deepStrictEqual(direct.getScaleFactors(), [2]);
  assert.deepStrictEqual(direct.getSize(), { width: 4, height: 4 });
  // An upper-case X is no suffix; a scale outside the table counts as 1.
  assert.deepStrictEqual(
    nativeImage.createFromPath(path.join(dir, 'other@2X.png')).getScaleFactors(), [1, 2]);
  assert.deepStrictEqual(
    nativeImage.createFromPath(path.join(dir, 'odd@3.7x.png')).getScaleFactors(), [1]);
  // Two files of scale 1 both count.
  assert.deepStrictEqual(
    nativeImage.createFromPath(path.join(dir, 'twice.png')).getScaleFactors(), [1, 1]);
  // ".." is resolved; what does not load is an empty image, not an error.
  assert.deepStrictEqual(nativeImage.createFromPath(
    path.join(dir, 'sub', '..', 'icon.png')).getScaleFactors(), [1, 2, 1.5]);
  assert.strictEqual(nativeImage.createFromPath(path.join(dir, 'none.png')).isEmpty(), true);
  fs.writeFileSync(path.join(dir, 'text.png'), 'not an image');
  assert.strictEqual(nativeImage.createFromPath(path.join(dir, 'text.png')).isEmpty(), true);
  assert.throws(() => nativeImage.createFromPath(42), TypeError);

  // Inside an archive, siblings included.
  const archive = path.join(work, 'icons.vyrk');
  childProcess.execFileSync(process.execPath,
    [path.join(__dirname, '..', '..', '..', 'tools', 'vyrk-pack'), dir, archive],
    { env: { ...process.env, KESTRUNE_RUN_AS_NODE: '1' }, stdio: 'inherit' });
  assert.deepStrictEqual(nativeImage.createFromPath(
    path.join(archive, 'icon.png')).getScaleFactors(), [1, 2, 1.5]);
});

const resizing = check(() => {
  const image = fromPixels(100, 200, picture);
  assert.deepStrictEqual(image.resize({ width: 50 }).getSize(), { width: 50, height: 100 });
  assert.deepStrictEqual(image.resize({ height: 50 }).getSize(), { width: 25, height: 50 });
  assert.deepStrictEqual(image.resize({ width: 30, height: 7 }).getSize(), { width: 30, height: 7 });
  assert.strictEqual(image.resize({ width: 0, height: 0 }).isEmpty(), true);
  assert.strictEqual(image.resize({ width: -4, height: -1 }).isEmpty(), true);
  // Only whole numbers count: 50.5 is no width.
  assert.deepStrictEqual(image.resize({ width: 50.5 }).getSize(), { width: 100, height: 200 });
  assert.throws(() => image.resize(5), TypeError);
  // The own size keeps the pixels as they are.
  assert.ok(image.resize({ width: 100, height: 200 }).toBitmap().equals(image.toBitmap()));

  // A uniform picture stays uniform at every quality, and the quality
  // reaches the resampler.
  const flat = fromPixels(37, 23, () => [200, 100, 50, 255]);
  for (const quality of ['good', 'better', 'best', undefined]) {
    for (const [width, height] of [[11, 7], [80, 50]]) {
      const resized = flat.resize({ width, height, quality });
      const bytes = resized.toBitmap();
      for (let i = 0; i < bytes.length; i += 4) {
        assert.deepStrictEqual([...bytes.subarray(i, i + 4)], [50, 100, 200, 255],
          `${quality} ${width}x${height} pixel ${i / 4}`);
      }
    }
  }
  const good = image.resize({ width: 33, quality: 'good' }).toBitmap();
  const best = image.resize({ width: 33, quality: 'best' }).toBitmap();
  assert.ok(!good.equals(best), 'the qualities resample alike');

  // Premultiplied colour never exceeds alpha, even where the filter rings
  // at a hard edge of transparency.
  const edge = fromPixels(40, 40, (x) => (x < 20 ? [255, 255, 255, 255] : [255, 255, 255, 0]));
  for (const size of [13, 97]) {
    const bytes = edge.resize({ width: size, height: size, quality: 'best' }).toBitmap();
    for (let i = 0; i < bytes.length; i += 4) {
      for (let c = 0; c < 3; c++) {
        assert.ok(bytes[i + c] <= bytes[i + 3], `pixel ${i / 4} exceeds its alpha`);
      }
    }
  }

  // Each representation is resized for its own scale.
  const multi = fromPixels(4, 4, picture);
  multi.addRepresentation({ scaleFactor: 2, width: 8, height: 8, buffer: bitmap(8, 8, picture) });
  const small = multi.resize({ width: 2 });
  assert.deepStrictEqual(small.getScaleFactors(), [1, 2]);
  assert.strictEqual(small.toBitmap({ scaleFactor: 2 }).length, 4 * 4 * 4);
});

const cropping = check(() => {
  const image = fromPixels(100, 200, picture);
  const part = image.crop({ x: 10, y: 20, width: 30, height: 40 });
  assert.deepStrictEqual(part.getSize(), { width: 30, height: 40 });
  assert.deepStrictEqual(pixelAt(part, 0, 0), pixelAt(image, 10, 20));
  assert.deepStrictEqual(pixelAt(part, 29, 39), pixelAt(image, 39, 59));
  // What lies outside is cut away; nothing left is an empty image.
  assert.deepStrictEqual(image.crop({ x: 90, y: 190, width: 50, height: 50 }).getSize(),
    { width: 10, height: 10 });
  assert.strictEqual(image.crop({ x: 100, y: 0, width: 5, height: 5 }).isEmpty(), true);
  assert.strictEqual(image.crop({ x: -50, y: -50, width: 10, height: 10 }).isEmpty(), true);
  assert.throws(() => image.crop({ x: 1, y: 1 }), TypeError);

  // A rectangle in DIPs takes twice the pixels of a 2x representation.
  const hi = fromPixels(20, 20, picture, 2);
  const hiPart = hi.crop({ x: 2, y: 3, width: 4, height: 5 });
  assert.deepStrictEqual(hiPart.getScaleFactors(), [2]);
  assert.strictEqual(hiPart.toBitmap({ scaleFactor: 2 }).length, 8 * 10 * 4);
  assert.deepStrictEqual(pixelAt(hiPart, 0, 0, 2), pixelAt(hi, 4, 6, 2));
});

const factoryErrors = check(() => {
  assert.throws(() => nativeImage.createFromBitmap('pixels', { width: 1, height: 1 }),
    { message: 'buffer must be a node Buffer' });
  assert.throws(() => nativeImage.createFromBitmap(Buffer.alloc(16), { height: 2 }),
    { message: 'width is required' });
  assert.throws(() => nativeImage.createFromBitmap(Buffer.alloc(16), { width: 2 }),
    { message: 'height is required' });
  assert.throws(() => nativeImage.createFromBitmap(Buffer.alloc(16), { width: -2, height: 2 }),
    { message: 'width is required' });
  for (const size of [15, 17, 0]) {
    assert.throws(() => nativeImage.createFromBitmap(Buffer.alloc(size), { width: 2, height: 2 }),
      { message: 'invalid buffer size' }, `${size} bytes`);
  }
  // A size whose rows cannot be counted matches no buffer, not even the
  // empty one.
  assert.throws(() => nativeImage.createFromBitmap(Buffer.alloc(0), { width: 2 ** 30, height: 1 }),
    { message: 'invalid buffer size' });
  assert.throws(() => nativeImage.createFromBitmap(Buffer.alloc(0), 'options'), TypeError);
  assert.strictEqual(nativeImage.createFromBitmap(Buffer.alloc(0), { width: 0, height: 0 }).isEmpty(), true);
  const two = nativeImage.createFromBitmap(Buffer.alloc(16, 255), { width: 2, height: 2, scaleFactor: 2 });
  assert.deepStrictEqual(two.getScaleFactors(), [2]);
  assert.deepStrictEqual(two.getSize(), { width: 1, height: 1 });

  assert.throws(() => nativeImage.createFromBuffer([1, 2, 3]),
    { message: 'buffer must be a node Buffer' });
  // Garbage is an empty image, not an error; raw pixels need their size.
  const garbage = Buffer.alloc(4096);
  for (let i = 0; i < garbage.length; i++) garbage[i] = (i * 7919 + 13) % 251;
  assert.strictEqual(nativeImage.createFromBuffer(garbage).isEmpty(), true);
  assert.deepStrictEqual(nativeImage.createFromBuffer(Buffer.alloc(24), { width: 3, height: 2 }).getSize(),
    { width: 3, height: 2 });
  assert.strictEqual(nativeImage.createFromBuffer(Buffer.alloc(23), { width: 3, height: 2 }).isEmpty(), true);
  const hiPng = nativeImage.createFromBuffer(png.encode(6, 6, () => [1, 2, 3, 255]), { scaleFactor: 2 });
  assert.deepStrictEqual(hiPng.getScaleFactors(), [2]);
  assert.deepStrictEqual(hiPng.getSize(), { width: 3, height: 3 });

  assert.strictEqual(nativeImage.createFromDataURL('data:image/gif;base64,R0lGODlhAQABAAAAACw=').isEmpty(), true);
  assert.strictEqual(nativeImage.createFromDataURL('not a url').isEmpty(), true);
  assert.strictEqual(nativeImage.createFromDataURL('data:image/png;base64,###').isEmpty(), true);
  assert.throws(() => nativeImage.createFromDataURL(7), TypeError);
});

const lyingFiles = check(() => {
  // A 1x1 image whose header claims 100000 x 100000 (40 GB of pixels), and
  // one of a size the limits allow whose data is nowhere near it: both are
  // refused from the header.
  for (const [claimWidth, claimHeight] of [[100000, 100000], [16000, 16000]]) {
    const liar = png.encode(1, 1, () => [1, 2, 3, 255], { claimWidth, claimHeight });
    const started = process.hrtime.bigint();
    assert.strictEqual(nativeImage.createFromBuffer(liar).isEmpty(), true);
    assert.strictEqual(nativeImage.createFromDataURL(
      'data:image/png;base64,' + liar.toString('base64')).isEmpty(), true);
    const file = path.join(work, `liar-${claimWidth}.png`);
    fs.writeFileSync(file, liar);
    assert.strictEqual(nativeImage.createFromPath(file).isEmpty(), true);
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    assert.ok(ms < 2000, `refusing a ${claimWidth}x${claimHeight} claim took ${ms} ms`);
  }

  // Files cut short decode to nothing rather than to a half-grey picture.
  const whole = fromPixels(64, 64, picture);
  const pngBytes = whole.toPNG();
  const jpegBytes = whole.toJPEG(90);
  assert.strictEqual(nativeImage.createFromBuffer(pngBytes.subarray(0, pngBytes.length >> 1)).isEmpty(), true);
  assert.strictEqual(nativeImage.createFromBuffer(jpegBytes.subarray(0, jpegBytes.length >> 1)).isEmpty(), true);

  // A JPEG whose frame header claims 60000 x 60000.
  const liarJpeg = Buffer.from(jpegBytes);
  const sof = liarJpeg.indexOf(Buffer.from([0xFF, 0xC0]));
  assert.ok(sof > 0);
  liarJpeg.writeUInt16BE(60000, sof + 5);
  liarJpeg.writeUInt16BE(60000, sof + 7);
  assert.strictEqual(nativeImage.createFromBuffer(liarJpeg).isEmpty(), true);

  // A busy picture of an honest size decodes.
  const honest = png.encode(300, 200, (x, y) => [x % 256, y % 256, (x ^ y) % 256, 255]);
  assert.deepStrictEqual(nativeImage.createFromBuffer(honest).getSize(), { width: 300, height: 200 });
});

const representations = check(() => {
  const image = fromPixels(4, 4, picture);
  const before = image.getScaleFactors();
  image.addRepresentation({ scaleFactor: 3, dataURL: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' });
  assert.deepStrictEqual(image.getScaleFactors(), before);
  image.addRepresentation({ scaleFactor: 2, buffer: png.encode(8, 8, () => [9, 9, 9, 255]) });
  image.addRepresentation({
    scaleFactor: 1.5,
    dataURL: 'data:image/jpeg;base64,' + fromPixels(6, 6, picture).toJPEG(90).toString('base64'),
  });
  assert.deepStrictEqual(image.getScaleFactors(), [1, 2, 1.5]);
  assert.deepStrictEqual(pixelAt(image, 7, 7, 2), [9, 9, 9, 255]);

  // An empty image becomes the image of what was added.
  const empty = nativeImage.createEmpty();
  empty.addRepresentation({ width: 2, height: 1, buffer: Buffer.alloc(8, 255) });
  assert.strictEqual(empty.isEmpty(), false);
  assert.deepStrictEqual(empty.getSize(), { width: 2, height: 1 });
  assert.throws(() => empty.addRepresentation('buffer'), TypeError);
});

emptyImage();
pngRoundTrip();
jpegRoundTrip();
scaleSiblings();
resizing();
cropping();
factoryErrors();
lyingFiles();
representations();
app.exit(0);
