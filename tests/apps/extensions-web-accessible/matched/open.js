window.loaded = (window.loaded || []).concat('matched');
