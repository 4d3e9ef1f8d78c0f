'use strict';

// The application menu of applications that set none: File, Edit, View,
// Window and Help.

let applicationMenuWasSet = false;

function setApplicationMenuWasSet() {
  applicationMenuWasSet = true;
}

// Until the app module tells, the rule it applies: an executable named
// after the framework runs an unpackaged application.
function isPackaged(app) {
  if (typeof app.isPackaged === 'boolean') return app.isPackaged;
  if (process.env.KESTRUNE_FORCE_IS_PACKAGED !== undefined) return true;
  const path = require('path');
  return path.basename(process.execPath).toLowerCase() !== 'kestrune';
}

function openExternal(url) {
  const { shell } = require('./api/exports');
  return shell.openExternal(url);
}

function helpItems(app) {
  if (isPackaged(app)) return [];
  const version = process.versions.kestrune;
  return [
    {
      label: 'Learn More',
      click: () => openExternal('https://kestrune.dev'),
    },
    {
      label: 'Documentation',
      click: () => openExternal(`https://kestrune.dev/docs/v${version}`),
    },
    {
      label: 'Community Discussions',
      click: () => openExternal('https://kestrune.dev/community'),
    },
    {
      label: 'Search Issues',
      click: () => openExternal('https://kestrune.dev/issues'),
    },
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
