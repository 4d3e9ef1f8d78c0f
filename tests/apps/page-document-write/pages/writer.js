document.write('<span id="from-external">external</span>');
