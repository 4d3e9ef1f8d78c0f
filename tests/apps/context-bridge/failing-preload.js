'use strict';

// Sandboxed preloads get only the framework's modules.
require('fs');
