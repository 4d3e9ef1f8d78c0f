document.documentElement.dataset.dynamic = "ran";
