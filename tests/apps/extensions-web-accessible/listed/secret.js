window.loaded = (window.loaded || []).concat('listed-secret');
