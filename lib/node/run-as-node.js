'use strict';

// The main of run-as-node mode: Node's own choice of what to run, made
// after the framework's preload. Stock Node takes the choice away from an
// embedder that runs code before the main script, so it is made again here,
// in Node's order: "inspect", --help, --prof-process, -e/-p without -i,
// --check, --test, --watch, a script, the REPL (-i or a terminal on
// standard input), else standard input. The chosen main of Node runs
// unchanged, except that the preparation Node did for the environment is
// not done twice: only the expansion of the script's path, which it
// skipped, is left for it.

const path = require('path');
const {
  getOptionValue, preExecution, runNodeMain,
} = require('./node-internals');

const firstArg = process.argv.length > 1 ? process.argv[1] : '';
let main;
if (firstArg === 'inspect') main = 'inspect';
else if (getOptionValue('--help')) main = 'print_help';
else if (getOptionValue('--prof-process')) main = 'prof_process';
else if (getOptionValue('[has_eval_string]') && !getOptionValue('--interactive'))
  main = 'eval_string';
else if (getOptionValue('--check')) main = 'check_syntax';
else if (getOptionValue('--test')) main = 'test_runner';
else if (getOptionValue('--watch')) main = 'watch_mode';
else if (firstArg !== '' && firstArg !== '-') main = 'run_main_module';
else if (getOptionValue('--interactive') || require('tty').isatty(0))
  main = 'repl';
else main = 'eval_stdin';

const prepared = {
  __proto__: preExecution(),
  prepareMainThreadExecution(expandArgv1 = false) {
    let mainEntry;
    const arg = process.argv[1];
    if (expandArgv1 && arg && !arg.startsWith('-')) {
      try {
        mainEntry = path.resolve(arg);
        process.argv[1] = mainEntry;
      } catch {}
    }
    return mainEntry;
  },
  markBootstrapComplete() {},
};
runNodeMain(main, prepared);
