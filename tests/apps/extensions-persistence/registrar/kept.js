document.documentElement.dataset.kept = "ran";
