document.documentElement.dataset.dropped = "ran";
