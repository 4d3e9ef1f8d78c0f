document.documentElement.dataset.late = window.lateRanAtStart ? 'start' : 'end only';
