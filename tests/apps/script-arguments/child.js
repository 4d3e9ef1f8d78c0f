'use strict';

// A utility process that has nothing to do.
process.exit(0);
