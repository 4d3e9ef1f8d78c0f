'use strict';

const { EventEmitter } = require('events');
const { PassThrough } = require('stream');
const net = require('net');
const { unwrapPorts } = require('../message-port-main');
const { isOptionsObject } = require('../../common/options-object');

const { _fork } = process._linkedBinding('kestrune_browser_utility_process');

const kStdioValues = ['pipe', 'ignore', 'inherit'];

// One utility process running a Node script: its life ("spawn", "exit"),
// its messages and its piped output.
class ForkUtilityProcess extends EventEmitter {
  #handle;
  #stdout = null;
  #stderr = null;

  constructor(modulePath, args, options) {
    super();
    if (!modulePath) {
      throw new Error('Missing UtilityProcess entry script.');
    }
    if (args == null) {
      args = [];
    } else if (typeof args === 'object' && !Array.isArray(args)) {
      options = args;
      args = [];
    }
    if (options == null) {
      options = {};
    } else if (typeof options === 'object' && !isOptionsObject(options)) {
      throw new TypeError('options must be an object');
    } else {
      options = { ...options };
    }
    if (options.execArgv != null && !Array.isArray(options.execArgv)) {
      throw new TypeError('execArgv must be an array of strings.');
    }
    if (options.serviceName != null &&
        typeof options.serviceName !== 'string') {
      throw new TypeError('serviceName must be a string.');
    }
    if (options.cwd != null && typeof options.cwd !== 'string') {
      throw new TypeError('cwd path must be a string.');
    }

    if (typeof options.stdio === 'string') {
      const value = options.stdio;
      switch (value) {
        case 'inherit':
        case 'ignore':
          options.stdio = ['ignore', value, value];
          break;
        case 'pipe':
          this.#stderr = new PassThrough();
          this.#stdout = new PassThrough();
          options.stdio = ['ignore', value, value];
          break;
        default:
          throw new Error(
            'stdio must be of the following values: inherit, pipe, ignore');
      }
    } else if (Array.isArray(options.stdio)) {
      if (options.stdio.length < 3) {
        throw new Error('configuration missing for stdin, stdout or stderr.');
      }
      if (options.stdio[0] !== 'ignore') {
        throw new Error('stdin value other than ignore is not supported.');
      }
      if (options.stdio[1] === 'pipe') {
        this.#stdout = new PassThrough();
      } else if (!kStdioValues.includes(options.stdio[1])) {
        throw new Error(
          'stdout configuration must be of the following values: ' +
          'inherit, pipe, ignore');
      }
      if (options.stdio[2] === 'pipe') {
        this.#stderr = new PassThrough();
      } else if (!kStdioValues.includes(options.stdio[2])) {
        throw new Error(
          'stderr configuration must be of the following values: ' +
          'inherit, pipe, ignore');
      }
    }

    this.#handle = _fork({ options, modulePath, args });
    this.#handle.emit = (name, ...eventArgs) => {
      if (name === 'message') return this.emit(name, eventArgs[0]);
      if (name === 'exit') {
        try {
          this.emit('exit', ...eventArgs);
        } finally {
          this.#handle = null;
          for (const stream of [this.#stdout, this.#stderr]) {
            if (stream) stream.removeAllListeners();
          }
          this.#stdout = null;
          this.#stderr = null;
        }
        return false;
      }
      if (name === 'stdout' && this.#stdout) {
        new net.Socket({ fd: eventArgs[0], readable: true })
          .pipe(this.#stdout);
        return true;
      }
      if (name === 'stderr' && this.#stderr) {
        new net.Socket({ fd: eventArgs[0], readable: true })
          .pipe(this.#stderr);
        return true;
      }
      return this.emit(name, ...eventArgs);
    };
  }

  get pid() {
    return this.#handle ? this.#handle.pid : undefined;
  }

  get stdout() {
    return this.#stdout;
  }

  get stderr() {
    return this.#stderr;
  }

  postMessage(message, transfer) {
    if (!this.#handle) return;
    if (Array.isArray(transfer)) {
      transfer = unwrapPorts(transfer);
      return this.#handle.postMessage(message, transfer);
    }
    return this.#handle.postMessage(message);
  }

  kill() {
    if (!this.#handle) return false;
    return this.#handle.kill();
  }
}

function fork(modulePath, args, options) {
  return new ForkUtilityProcess(modulePath, args, options);
}

module.exports = { fork };
