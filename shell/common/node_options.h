#ifndef SHELL_COMMON_NODE_OPTIONS_H_
#define SHELL_COMMON_NODE_OPTIONS_H_

#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One argument of a NODE_OPTIONS value as Node reads it: `text` is the
// argument after quote removal and unescaping, `raw` the exact text it was
// read from (quotes and escapes included).
struct NodeOptionsToken {
  std::string text;
  std::string_view raw;
};

// Splits `value` the way Node splits NODE_OPTIONS: arguments are separated
// by spaces outside double quotes; double quotes group and are dropped; a
// backslash inside quotes takes the next character literally. A value that
// Node would reject (an unterminated quote, a trailing backslash inside
// quotes) still yields its arguments, the malformed one last, so that the
// policy can decide on it; Node reports the error itself if it survives.
// The returned views point into `value`.
std::vector<NodeOptionsToken> TokenizeNodeOptions(std::string_view value);

// The NODE_OPTIONS policy: returns the value the variable must have from now
// on and logs, at error level, each entry it refuses.
//
// With the NODE_OPTIONS fuse off the whole value goes. Otherwise each
// argument is judged by its option name (the text before the first '=',
// underscores read as dashes as Node reads them): in a packaged application
// only "--http-parser" and "--max-http-header-size" stay; everywhere
// "--enable-fips", "--experimental-policy", "--force-fips",
// "--openssl-config", "--use-bundled-ca" and "--use-openssl-ca" go. The
// separate value of an option that takes one ("--openssl-config file")
// shares its option's fate. The result is the kept arguments, in order, in
// their original spelling, joined by single spaces.
std::string FilterNodeOptions(std::string_view value,
                              bool node_options_fuse_enabled,
                              bool is_packaged);

// The engine flag "--max-old-space-size=<value>" for the heap limit that
// `value` (a NODE_OPTIONS value, filtered or not) sets, the last one
// winning as in Node; empty when it sets none or the policy above would
// remove it. Node reads NODE_OPTIONS only once the main isolate exists,
// too late for the heap's size, so this is applied before.
std::string MaxOldSpaceSizeFlag(std::string_view value,
                                bool node_options_fuse_enabled,
                                bool is_packaged);

}  // namespace kestrune

#endif  // SHELL_COMMON_NODE_OPTIONS_H_
