'use strict';

// ImageView: a View that shows one image.

const View = require('../view');
const { ImageView } = process._linkedBinding('kestrune_browser_image_view');

Object.setPrototypeOf(ImageView.prototype, View.prototype);

module.exports = ImageView;
