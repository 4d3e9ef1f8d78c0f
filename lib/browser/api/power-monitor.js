'use strict';

// The `powerMonitor` module. The native object (binding
// "kestrune_browser_power_monitor") is made with the first listener of any
// event, and its emissions go to this module's listeners; shutdown
// listening follows the number of "shutdown" listeners, so the shutdown
// lock is held exactly while one exists.
const { EventEmitter } = require('events');

const binding = process._linkedBinding('kestrune_browser_power_monitor');

class PowerMonitor extends EventEmitter {
  constructor() {
    super();
    this.once('newListener', (firstEvent) => {
      const native = binding.createPowerMonitor();
      native.emit = this.emit.bind(this);
      // A "newListener" notification comes before the listener is stored:
      // the listener being added counts.
      this.on('newListener', (event) => {
        if (event === 'shutdown') {
          native.setListeningForShutdown(this.listenerCount('shutdown') + 1 > 0);
        }
      });
      this.on('removeListener', (event) => {
        if (event === 'shutdown') {
          native.setListeningForShutdown(this.listenerCount('shutdown') > 0);
        }
      });
      // The registration that made the native object.
      if (firstEvent === 'shutdown') native.setListeningForShutdown(true);
    });
  }

  getSystemIdleState(idleThreshold) {
    return binding.getSystemIdleState(idleThreshold);
  }

  getCurrentThermalState() {
    return binding.getCurrentThermalState();
  }

  getSystemIdleTime() {
    return binding.getSystemIdleTime();
  }

  isOnBatteryPower() {
    return binding.isOnBatteryPower();
  }

  get onBatteryPower() {
    return this.isOnBatteryPower();
  }
}

module.exports = new PowerMonitor();
