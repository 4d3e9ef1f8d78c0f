window.loaded = (window.loaded || []).concat('listed');
