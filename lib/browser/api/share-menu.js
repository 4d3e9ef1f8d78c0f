'use strict';

// ShareMenu: a menu of ways to share an item. This platform has none, so
// the menu it pops up is empty.

const Menu = require('./menu');

class ShareMenu {
  constructor(sharingItem) {
    this.menu = new Menu({ sharingItem });
  }

  popup(options) {
    this.menu.popup(options);
  }

  closePopup(window) {
    this.menu.closePopup(window);
  }
}

module.exports = ShareMenu;
