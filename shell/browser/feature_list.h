#ifndef SHELL_BROWSER_FEATURE_LIST_H_
#define SHELL_BROWSER_FEATURE_LIST_H_

namespace kestrune {

// Installs the browser process's feature list: the --enable-features and
// --disable-features switches, plus the framework's own choices (WebSQL
// stays available to pages; no spare renderer is kept warm). Replaces a
// list installed earlier, so it can run again once the command line is
// final.
void InitializeFeatureList();

// Creates the field trials forced with --force-fieldtrials. An unusable
// value creates none and is logged.
void InitializeFieldTrials();

}  // namespace kestrune

#endif  // SHELL_BROWSER_FEATURE_LIST_H_
