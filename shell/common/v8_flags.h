#ifndef SHELL_COMMON_V8_FLAGS_H_
#define SHELL_COMMON_V8_FLAGS_H_

#include <string_view>

namespace kestrune {

// Sets one V8 flag ("--name" or "--name=value") when the V8 in use knows it,
// and returns whether it did. A flag this V8 does not know is skipped
// without a word, where v8::V8::SetFlagsFromString would print an error on
// every start; use it for flags the framework itself passes, not for flags
// a user gave (those deserve V8's error).
bool SetV8FlagIfKnown(std::string_view flag);

}  // namespace kestrune

#endif  // SHELL_COMMON_V8_FLAGS_H_
