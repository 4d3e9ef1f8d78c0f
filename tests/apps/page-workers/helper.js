function double(x) { return x * 2; }
var helperLoaded = (self.helperLoaded || 0) + 1;
