// State the extension's other pages read and change through
// chrome.extension.getBackgroundPage().
window.counter = 7;
window.visits = [];
function visit(from) {
  visits.push(from);
  return `${location.pathname} saw ${from}`;
}
