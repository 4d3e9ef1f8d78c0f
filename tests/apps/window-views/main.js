'use strict';

// Views as window contents, checked on screen: a plain View shows the
// window's background colour, an ImageView shows its native image centred
// over it, and setImage(null) clears the image again.
const assert = require('node:assert');
const { BaseWindow, View, ImageView, nativeImage } = require('kestrune');
const { encode } = require('../support/png');
const { sleep, waitFor, runWhenReady } = require('../support/gui');
const { expectPixels, grabScreen } = require('../support/pixels');

// A 64 by 64 image: red left half, green right half.
const image = nativeImage.createFromBuffer(
  encode(64, 64, (x) => (x < 32 ? [255, 0, 0, 255] : [0, 160, 0, 255])));

runWhenReady(async () => {
  const BLUE = [0x33, 0x66, 0xcc];
  const YELLOW = [0xff, 0xdd, 0x00];

  const plain = new BaseWindow({ show: false, x: 40, y: 60, width: 240, height: 160 });
  const view = new View();
  plain.setContentView(view);
  plain.setBackgroundColor('#3366cc');
  plain.show();

  const pictured = new BaseWindow({ show: false, x: 360, y: 60, width: 240, height: 160 });
  const imageView = new ImageView();
  imageView.setImage(image);
  pictured.setContentView(imageView);
  pictured.setBackgroundColor('#ffdd00');
  pictured.show();
  await waitFor(() => plain.isVisible() && pictured.isVisible(), 'both windows');
  await sleep(300);

  // (The windows show the application's menu bar above their content.)
  const [width, height] = plain.getContentSize();
  await expectPixels(plain, 'view', [[5, 5], [width >> 1, height >> 1], [width - 5, height - 5]],
    [BLUE, BLUE, BLUE]);
  // The image is centred: 64 by 64 around the middle.
  const [cx, cy] = pictured.getContentSize().map((size) => size >> 1);
  await expectPixels(pictured, 'image-view',
    [[5, 5], [cx - 20, cy], [cx + 20, cy], [cx, cy - 40]], [YELLOW, [255, 0, 0], [0, 160, 0], YELLOW]);

  // Both windows with their frames, for people to look at.
  grabScreen('both', 0, 0, 660, 300);

  imageView.setImage(null);
  await expectPixels(pictured, 'image-cleared', [[cx - 20, cy], [cx + 20, cy]], [YELLOW, YELLOW]);

  // The window keeps its view; dropping it leaves the view alone.
  assert.strictEqual(pictured.getContentView(), imageView);
  pictured.setContentView(new View());
  imageView.setImage(image);
  plain.destroy();
  pictured.destroy();
});
