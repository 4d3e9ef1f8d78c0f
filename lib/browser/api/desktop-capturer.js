'use strict';

// desktopCapturer.getSources: one native capturer per request; a request
// asked for again while it runs (same options, compared as JSON) gets the
// running request's promise.
const { createDesktopCapturer } = process._linkedBinding('kestrune_browser_desktop_capturer');

const kDefaultThumbnailSize = { width: 150, height: 150 };

const currentlyRunning = [];

function getSources(args) {
  if (!args || !Array.isArray(args.types)) {
    return Promise.reject(new Error('Invalid options'));
  }
  const captureWindow = args.types.includes('window');
  const captureScreen = args.types.includes('screen');
  const { thumbnailSize = kDefaultThumbnailSize, fetchWindowIcons = false } = args;
  const options = { captureWindow, captureScreen, thumbnailSize, fetchWindowIcons };

  let key;
  try {
    key = JSON.stringify(options);
  } catch (error) {
    return Promise.reject(error);
  }
  for (const running of currentlyRunning) {
    if (JSON.stringify(running.options) === key) return running.getSources;
  }

  // A request that ended at once (startHandling threw) is never listed, so
  // it cannot answer later requests with its failure.
  let ended = false;
  const promise = new Promise((resolve, reject) => {
    let capturer = createDesktopCapturer();
    const stopRunning = () => {
      ended = true;
      if (capturer) {
        delete capturer._onerror;
        delete capturer._onfinished;
        capturer = null;
      }
      const index = currentlyRunning.findIndex((running) => running.options === options);
      if (index !== -1) currentlyRunning.splice(index, 1);
    };
    capturer._onerror = (error) => {
      stopRunning();
      reject(error);
    };
    capturer._onfinished = (sources) => {
      stopRunning();
      resolve(sources);
    };
    try {
      capturer.startHandling(captureWindow, captureScreen, thumbnailSize, fetchWindowIcons);
    } catch (error) {
      stopRunning();
      throw error;
    }
  });
  if (!ended) currentlyRunning.push({ options, getSources: promise });
  return promise;
}

module.exports = { getSources };
