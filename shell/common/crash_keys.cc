/*
 * Maintains the keys recorded in crash dumps: a locked table of keys named at run time, and two
 * fixed keys for the process type and the platform. Every change ends with a snapshot update,
 * without which the crash handler would go on writing the old values. A key that cannot be stored
 * is dropped with a warning, which goes to the test handler if one is set and otherwise to the
 * current Node environment.
 */
#include "shell/common/crash_keys.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "base/command_line.h"
#include "base/environment.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/strings/stringprintf.h"
#include "base/synchronization/lock.h"
#include "components/crash/core/common/crash_key.h"
#include "content/public/common/content_switches.h"
#include "crash/crashpad.h"
#include "node.h"
#include "shell/common/fuses.h"
#include "shell/common/process_util.h"
#include "v8.h"

namespace kestrune::crash_keys {

namespace {

constexpr char kWarningType[] = "kestrune";
constexpr char kRunAsNodeVar[] = "KESTRUNE_RUN_AS_NODE";

using DynamicCrashKey = crash_reporter::CrashKeyString<kMaxCrashKeyValueLength>;

// A dynamic key: the slot points at the name, so both live together and
// never move.
struct DynamicKey {
  // `name` must stay declared before `slot`: members are built in declaration order, and the slot
  // takes its pointer from the finished string.
  explicit DynamicKey(const std::string& key) : name(key), slot(name.c_str()) {}
  const std::string name;
  DynamicCrashKey slot;
};

// Entries are held by pointer so that growing the vector moves only the pointers, and each slot's
// name stays at its address.
struct DynamicKeyTable {
  base::Lock lock;
  // At most kMaxDynamicCrashKeys; a cleared key's place is reused.
  std::vector<std::unique_ptr<DynamicKey>> keys;
};

// Never destroyed, so keys can still be set while the process shuts down.
DynamicKeyTable& GetDynamicKeys() {
  static base::NoDestructor<DynamicKeyTable> table;
  return *table;
}

std::atomic<WarningHandler> g_warning_handler{nullptr};

// Warnings reach the application through process.emitWarning of the Node
// environment the caller runs in; contexts without one (a sandboxed
// renderer) get none.
void EmitWarning(const std::string& message) {
  if (WarningHandler handler = g_warning_handler.load()) {
    handler(message);
    return;
  }
  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!isolate || !isolate->InContext())
    return;
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (!node::GetCurrentEnvironment(context))
    return;
  gin_helper::EmitWarning(context, message, kWarningType);
}

// The caller must hold `table.lock`, and keep it while using the result. Cleared keys are found as
// well, so setting one again reuses its entry.
DynamicKey* FindLocked(DynamicKeyTable& table, const std::string& key) {
  for (const auto& entry : table.keys) {
    if (entry->name == key)
      return entry.get();
  }
  return nullptr;
}

crash_reporter::CrashKeyString<kMaxProcessTypeLength>& ProcessTypeKey() {
  static base::NoDestructor<
      crash_reporter::CrashKeyString<kMaxProcessTypeLength>>
      key("process_type");
  return *key;
}

crash_reporter::CrashKeyString<kMaxPlatformLength>& PlatformKey() {
  static base::NoDestructor<crash_reporter::CrashKeyString<kMaxPlatformLength>>
      key("platform");
  return *key;
}

}  // namespace

void SetCrashKey(const std::string& key, const std::string& value) {
  // Checked before the lock is taken, because the warning may run script that sets crash keys
  // itself. A name of exactly the maximum length is refused too.
  if (key.size() >= kMaxCrashKeyNameLength) {
    EmitWarning(base::StringPrintf(
        "The crash key name, \"%s\", is longer than %u bytes, ignoring it.",
        key.c_str(), static_cast<unsigned>(kMaxCrashKeyNameLength)));
    return;
  }
  DynamicKeyTable& table = GetDynamicKeys();
  base::AutoLock auto_lock(table.lock);
  DynamicKey* entry = FindLocked(table, key);
  if (!entry) {
    // The end position stands for appending; a full table must find a cleared entry to replace
    // instead.
    auto place = table.keys.end();
    if (table.keys.size() >= kMaxDynamicCrashKeys) {
      // A removed key gives its place to a new one.
      place = std::find_if(table.keys.begin(), table.keys.end(),
                           [](const std::unique_ptr<DynamicKey>& old) {
                             return !old->slot.is_set();
                           });
      if (place == table.keys.end()) {
        // Warned without the lock: the warning runs script, which may set
        // crash keys again.
        std::string message = base::StringPrintf(
            "Too many crash keys (at most %u), ignoring \"%s\".",
            static_cast<unsigned>(kMaxDynamicCrashKeys), key.c_str());
        // base::Lock is not recursive, so script that sets a key from the warning would deadlock
        // if the lock were still held. Leaving this scope takes the lock again for `auto_lock` to
        // release. Other threads may have changed the table meanwhile, so `place` must not be used
        // after this.
        base::AutoUnlock unlock(table.lock);
        EmitWarning(message);
        return;
      }
    }
    // Dumps record each key's size limit; the key table does not know it.
    crash_reporter::SetCrashKeyLengthLimit(key, kMaxCrashKeyValueLength);
    auto fresh = std::make_unique<DynamicKey>(key);
    // Taken before `fresh` is moved into the table; the move hands over ownership but leaves the
    // object where it is.
    entry = fresh.get();
    if (place == table.keys.end())
      table.keys.push_back(std::move(fresh));
    else
      *place = std::move(fresh);
  }
  entry->slot.Set(value);
  // The crash handler writes only its own copy of the keys.
  crash_reporter::UpdateCrashKeySnapshot();
}

// The entry stays in the table with its slot unset, which is what lets SetCrashKey give its place
// to another name. An unknown key is ignored.
void ClearCrashKey(const std::string& key) {
  DynamicKeyTable& table = GetDynamicKeys();
  base::AutoLock auto_lock(table.lock);
  if (DynamicKey* entry = FindLocked(table, key)) {
    entry->slot.Clear();
    crash_reporter::UpdateCrashKeySnapshot();
  }
}

// Adds to `keys` without emptying it, and a name already in the map keeps its old value. Cleared
// keys are skipped, and the process type and platform are not part of this table.
void GetCrashKeys(std::map<std::string, std::string>* keys) {
  DynamicKeyTable& table = GetDynamicKeys();
  base::AutoLock auto_lock(table.lock);
  for (const auto& entry : table.keys) {
    std::string value = entry->slot.value();
    if (!value.empty())
      keys->emplace(entry->name, std::move(value));
  }
}

void SetCrashKeysFromCommandLine(const base::CommandLine& command_line) {
  // Running as Node takes precedence over the process type switch, but the variable counts only
  // while the fuse allows that mode.
  if (fuses::IsRunAsNodeEnabled() &&
      base::Environment::Create()->HasVar(kRunAsNodeVar)) {
    ProcessTypeKey().Set("node");
  } else {
    const std::string type =
        command_line.GetSwitchValueASCII(switches::kProcessType);
    // The browser process is started without a type switch, so an empty type means "browser";
    // "--type=renderer" is recorded as "renderer".
    ProcessTypeKey().Set(type.empty() ? "browser" : type);
  }
  crash_reporter::UpdateCrashKeySnapshot();
}

void SetPlatformCrashKey() {
  PlatformKey().Set("linux");
  crash_reporter::UpdateCrashKeySnapshot();
}

// Passing null brings back delivery through Node.
void SetWarningHandlerForTesting(WarningHandler handler) {
  g_warning_handler.store(handler);
}

}  // namespace kestrune::crash_keys
