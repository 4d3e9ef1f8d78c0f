document.documentElement.dataset.idle = document.readyState;
