'use strict';

// Runs as plain Node under the same executable: tags its crash report with
// the name it was given, then crashes.
process.crashReporter.addExtraParameter('crasher', process.argv[2]);
process.crash();
