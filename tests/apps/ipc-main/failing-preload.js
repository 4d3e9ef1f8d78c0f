'use strict';

window.beforeFailing = true;
throw new Error('preload fails');
