// The free `process` and `Buffer` of every module in the sandbox bundle:
// the bundle's own portable ones, since the renderer has no Node.
import process from 'process/browser.js';
import { Buffer } from 'buffer';

export { process, Buffer };
