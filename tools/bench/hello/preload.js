// The hello application's preload: one function for the page.
const { contextBridge } = require('kestrune');

contextBridge.exposeInMainWorld('hello', {
  greet: (name) => `hello, ${name}`,
});
