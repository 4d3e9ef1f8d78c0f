function compute(n) {
  const doubled = n * 2;
  return doubled + 1;
}
window.results = [];
