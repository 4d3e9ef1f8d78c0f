/*
 * Keeps the process-wide table of trials, a name-sorted map behind one mutex. Names are validated
 * first, then the lock is taken and the map is searched or extended; the raw pointers returned
 * stay usable after the lock is released because trials are never destroyed, only moved to a
 * retired list on reset. Activation is a separate atomic flag on each trial, so it needs no lock.
 * The table can be written out as a string and rebuilt from one.
 */
#include "base/metrics/field_trial.h"

#include <map>
#include <memory>
#include <mutex>

#include "base/metrics/field_trial_params.h"
#include "base/no_destructor.h"
#include "base/strings/string_split.h"

namespace base {

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<FieldTrial>, std::less<>> trials;
  // Trials dropped by ResetForTesting; kept alive because callers may still
  // hold pointers to them.
  std::vector<std::unique_ptr<FieldTrial>> retired;
};

// The function-local static is built once, on first use, even if several threads arrive together.
// NoDestructor keeps it from being torn down at exit, so late callers still find it.
Registry& GetRegistry() {
  static NoDestructor<Registry> registry;
  return *registry;
}

// '/' separates names in the string form and a leading '*' marks an active trial, so neither may
// be part of a name there. The empty check comes first because name[0] needs a character. A later
// '*' is fine: "a*b" passes.
bool IsValidTrialName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name[0] != '*';
}

// A group may start with '*', since the parser strips that mark only from trial names.
bool IsValidGroupName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos;
}

// The caller must hold registry.lock. The mutex is not recursive, so code that already holds it
// has to use this rather than FieldTrialList::Find.
FieldTrial* FindLocked(Registry& registry, std::string_view trial_name) {
  auto it = registry.trials.find(trial_name);
  return it == registry.trials.end() ? nullptr : it->second.get();
}

}  // namespace

FieldTrial::FieldTrial(std::string trial_name, std::string group_name)
    : trial_name_(std::move(trial_name)), group_name_(std::move(group_name)) {}

FieldTrial::~FieldTrial() = default;

const std::string& FieldTrial::group_name() {
  Activate();
  return group_name_;
}

// One-way and repeatable: nothing sets the flag back to false.
void FieldTrial::Activate() {
  active_.store(true, std::memory_order_release);
}

// static
FieldTrial* FieldTrialList::CreateFieldTrial(std::string_view trial_name,
                                             std::string_view group_name) {
  if (!IsValidTrialName(trial_name) || !IsValidGroupName(group_name))
    return nullptr;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  if (FieldTrial* existing = FindLocked(registry, trial_name)) {
    return existing->GetGroupNameWithoutActivation() == group_name ? existing
                                                                   : nullptr;
  }
  // The constructor is private; this class is a friend.
  std::unique_ptr<FieldTrial> trial(
      new FieldTrial(std::string(trial_name), std::string(group_name)));
  // The address is taken before the unique_ptr is moved into the map, which leaves trial empty.
  FieldTrial* raw = trial.get();
  registry.trials.emplace(std::string(trial_name), std::move(trial));
  return raw;
}

// static
bool FieldTrialList::CreateTrialsFromString(std::string_view trials_string) {
  if (trials_string.empty())
    return true;
  std::string_view body = trials_string;
  // Only one final slash is dropped. "T1//" becomes "T1/" and splits into "T1" and an empty group,
  // which is rejected below, while "/" alone leaves nothing and fails at once.
  if (body.back() == '/')
    body.remove_suffix(1);
  if (body.empty())
    return false;
  std::vector<std::string_view> parts =
      SplitStringPiece(body, "/", KEEP_WHITESPACE, SPLIT_WANT_ALL);
  if (parts.size() % 2 != 0)
    return false;

  // The views point into trials_string, so entries are usable only during this call; the names are
  // copied when a trial is created.
  struct Entry {
    std::string_view trial;
    std::string_view group;
    bool activate;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < parts.size(); i += 2) {
    Entry entry{parts[i], parts[i + 1], false};
    // Just one '*' is stripped. "**T" leaves "*T", which the name check then refuses.
    if (!entry.trial.empty() && entry.trial[0] == '*') {
      entry.trial.remove_prefix(1);
      entry.activate = true;
    }
    if (!IsValidTrialName(entry.trial) || !IsValidGroupName(entry.group))
      return false;
    for (const Entry& earlier : entries) {
      if (earlier.trial == entry.trial && earlier.group != entry.group)
        return false;
    }
    entries.push_back(entry);
  }

  // Validate against existing trials and create under one lock, so the call
  // either creates everything or nothing.
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (const Entry& entry : entries) {
    FieldTrial* existing = FindLocked(registry, entry.trial);
    if (existing && existing->GetGroupNameWithoutActivation() != entry.group)
      return false;
  }
  for (const Entry& entry : entries) {
    FieldTrial* trial = FindLocked(registry, entry.trial);
    if (!trial) {
      std::unique_ptr<FieldTrial> created(
          new FieldTrial(std::string(entry.trial), std::string(entry.group)));
      trial = created.get();
      registry.trials.emplace(std::string(entry.trial), std::move(created));
    }
    if (entry.activate)
      trial->Activate();
  }
  return true;
}

// static
FieldTrial* FieldTrialList::Find(std::string_view trial_name) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return FindLocked(registry, trial_name);
}

// static
std::string FieldTrialList::FindFullName(std::string_view trial_name) {
  // Find has released the lock by now; the pointer remains good because trials outlive their place
  // in the map.
  FieldTrial* trial = Find(trial_name);
  return trial ? trial->group_name() : std::string();
}

// static
bool FieldTrialList::TrialExists(std::string_view trial_name) {
  return Find(trial_name) != nullptr;
}

// static
bool FieldTrialList::IsTrialActive(std::string_view trial_name) {
  FieldTrial* trial = Find(trial_name);
  return trial && trial->IsActive();
}

// static
std::string FieldTrialList::AllStatesToString() {
  std::string output;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // The group is read without activation, as dumping the state must not change it.
  for (const auto& [name, trial] : registry.trials) {
    if (trial->IsActive())
      output.push_back('*');
    output += name;
    output.push_back('/');
    output += trial->GetGroupNameWithoutActivation();
    output.push_back('/');
  }
  return output;
}

// static
void FieldTrialList::AllStatesToString(std::string* output) {
  *output = AllStatesToString();
}

// static
void FieldTrialList::GetActiveFieldTrialGroups(
    std::vector<FieldTrial::ActiveGroup>* active_groups) {
  active_groups->clear();
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (const auto& [name, trial] : registry.trials) {
    if (trial->IsActive())
      active_groups->push_back({name, trial->GetGroupNameWithoutActivation()});
  }
}

// static
size_t FieldTrialList::GetFieldTrialCount() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.trials.size();
}

// static
void FieldTrialList::ResetForTesting() {
  {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // The map holds null pointers between this loop and clear(), which no one can observe while
    // the lock is held.
    for (auto& [name, trial] : registry.trials)
      registry.retired.push_back(std::move(trial));
    registry.trials.clear();
  }
  // Called after the registry lock is released, so the two registries' locks are not held
  // together.
  ClearAllFieldTrialParamsForTesting();
}

}  // namespace base
