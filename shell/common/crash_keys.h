#ifndef SHELL_COMMON_CRASH_KEYS_H_
#define SHELL_COMMON_CRASH_KEYS_H_

#include <stddef.h>

#include <map>
#include <string>

namespace base {
class CommandLine;
}

// The framework's crash keys: the process-type and platform keys, and the
// dynamic keys the application adds at run time (crashReporter). Values
// end up in crash reports through the store of
// components/crash/core/common/crash_key.h; every change here also reaches
// the crash handler's copy of the keys (crash/crashpad.h), so dumps written
// afterwards carry it. Thread-safe.
namespace kestrune::crash_keys {

// Names must be shorter than this; 39 bytes is the longest accepted name.
inline constexpr size_t kMaxCrashKeyNameLength = 40;
// Longer values are cut to their first bytes.
inline constexpr size_t kMaxCrashKeyValueLength = 20320;
inline constexpr size_t kMaxProcessTypeLength = 16;
inline constexpr size_t kMaxPlatformLength = 8;
// Each dynamic key keeps its slot for the life of the process, so their
// number is bounded; names beyond it are refused with a warning.
inline constexpr size_t kMaxDynamicCrashKeys = 512;

// Sets (or replaces) a dynamic key. A name of kMaxCrashKeyNameLength bytes
// or more is refused: the process gets the warning "The crash key name,
// "<name>", is longer than 40 bytes, ignoring it." (type "kestrune") when
// the calling thread is in a Node environment's context, and nothing is
// stored.
void SetCrashKey(const std::string& key, const std::string& value);
// Empties a dynamic key's value; its slot is reused if it is set again.
void ClearCrashKey(const std::string& key);
// Adds every dynamic key with a non-empty value, in order of first use,
// unless `keys` already has that name.
void GetCrashKeys(std::map<std::string, std::string>* keys);

// "process_type": "node" when running as Node (the fuse is on and
// KESTRUNE_RUN_AS_NODE is present), else the "type" switch cut to 16 bytes,
// "browser" when it is empty.
void SetCrashKeysFromCommandLine(const base::CommandLine& command_line);
// "platform": "linux".
void SetPlatformCrashKey();

// Replaces where refusal warnings go (null restores the Node path).
using WarningHandler = void (*)(const std::string& message);
void SetWarningHandlerForTesting(WarningHandler handler);

}  // namespace kestrune::crash_keys

#endif  // SHELL_COMMON_CRASH_KEYS_H_
