'use strict';

// The application menu of applications that set none: File, Edit, View,
// Window and Help.

let applicationMenuWasSet = false;

function setApplicationMenuWasSet() {
  applicationMenuWasSet = true;
}

function openExternal(url) {
  const { shell } = require('./api/exports');
  return shell.openExternal(url);
}

// The framework's own pages: the docs folder next to the directory of the
// executable, as in its source tree (an unpackaged application runs the
// framework's executable).
function docsPage(topic) {
  const path = require('path');
  const { pathToFileURL } = require('url');
  return pathToFileURL(path.resolve(path.dirname(process.execPath), '..',
    'docs', `${topic}.md`)).href;
}

function helpItems(app) {
  if (app.isPackaged) return [];
  const page = (label, topic) =>
    ({ label, click: () => openExternal(docsPage(topic)) });
  return [
    page('Learn More', 'learn-more'),
    page('Documentation', 'documentation'),
    page('Community Discussions', 'community'),
    page('Search Issues', 'issues'),
  ];
}

function setDefaultApplicationMenu() {
  if (applicationMenuWasSet) return;
  const { app, Menu } = require('./api/exports');
  const template = [
    { role: 'fileMenu' },
    { role: 'editMenu' },
    { role: 'viewMenu' },
    { role: 'windowMenu' },
    { role: 'help', submenu: helpItems(app) },
  ];
  Menu.setApplicationMenu(Menu.buildFromTemplate(template));
}

module.exports = { setApplicationMenuWasSet, setDefaultApplicationMenu };
