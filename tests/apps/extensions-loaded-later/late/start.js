window.lateRanAtStart = document.body === null;
