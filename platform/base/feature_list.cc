/*
 * Turns the enable and disable strings into a map from feature name to override, and answers
 * feature queries from one list shared by the whole process. Text flows from
 * InitializeFromCommandLine through RegisterOverridesFromList and ParseEntry into
 * RegisterOverrideInternal, which keeps the first entry for a name. SetInstance then freezes the
 * list and publishes it through an atomic pointer, so overrides have to be registered before that
 * call. The static queries load that pointer and fall back to the feature's default when it is
 * null or the name has no entry.
 */
#include "base/feature_list.h"

#include <atomic>

#include "base/logging.h"
#include "base/metrics/field_trial.h"
#include "base/metrics/field_trial_params.h"
#include "base/strings/escape.h"
#include "base/strings/strcat.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"

namespace base {

namespace {

// Null until a list is installed. The release half of the exchange in SetInstance pairs with the
// acquire loads in the queries, so a thread that sees the pointer also sees the finished map.
std::atomic<FeatureList*> g_instance{nullptr};

// The views point into the list string being parsed and must not outlive it. The parameters are
// unescaped copies.
struct ParsedEntry {
  bool use_default = false;
  std::string_view name;
  std::string_view trial;
  std::string_view group;
  FieldTrialParams params;
};

// Splits on '/' before unescaping, so an escaped slash stays inside its value: "label/a%2Fb" is
// two parts and yields label = "a/b". A repeated key keeps its last value. On failure the output
// may be partly filled, so the caller has to discard it.
bool ParseParams(std::string_view text, FieldTrialParams* params) {
  std::vector<std::string_view> parts =
      SplitStringPiece(text, "/", KEEP_WHITESPACE, SPLIT_WANT_ALL);
  // Keys and values must pair up; "odd" alone is one part and is rejected.
  if (parts.size() % 2 != 0)
    return false;
  for (size_t i = 0; i < parts.size(); i += 2) {
    auto unescape = [](std::string_view s) {
      return UnescapeURLComponent(
          s, UnescapeRule::NORMAL | UnescapeRule::SPACES |
                 UnescapeRule::PATH_SEPARATORS |
                 UnescapeRule::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS);
    };
    std::string key = unescape(parts[i]);
    if (key.empty())
      return false;
    (*params)[key] = unescape(parts[i + 1]);
  }
  return true;
}

// [*]Name[<Trial[.Group]][:params]
bool ParseEntry(std::string_view entry, ParsedEntry* out) {
  if (!entry.empty() && entry[0] == '*') {
    out->use_default = true;
    entry.remove_prefix(1);
  }
  // Parameters are cut off first, so a '<' or '.' inside a value is not taken for trial syntax.
  // With "F<T.G:k/a.b" the rest sees just "F<T.G".
  size_t colon = entry.find(':');
  if (colon != std::string_view::npos) {
    if (!ParseParams(entry.substr(colon + 1), &out->params))
      return false;
    entry = entry.substr(0, colon);
  }
  size_t lt = entry.find('<');
  if (lt != std::string_view::npos) {
    std::string_view trial_part = entry.substr(lt + 1);
    entry = entry.substr(0, lt);
    // The first dot separates trial from group, so "T.a.b" means trial "T" and group "a.b". A
    // trailing dot with no group is malformed.
    size_t dot = trial_part.find('.');
    if (dot != std::string_view::npos) {
      out->group = trial_part.substr(dot + 1);
      trial_part = trial_part.substr(0, dot);
      if (out->group.empty())
        return false;
    }
    if (trial_part.empty())
      return false;
    out->trial = trial_part;
  }
  out->name = entry;
  return !out->name.empty() &&
         out->name.find_first_of(kWhitespaceASCII) == std::string_view::npos;
}

}  // namespace

FeatureList::FeatureList() = default;
FeatureList::~FeatureList() = default;

void FeatureList::InitializeFromCommandLine(
    const std::string& enable_features,
    const std::string& disable_features) {
  // The map keeps the first entry for a name, so swapping these two calls would leave a feature
  // named in both lists enabled.
  RegisterOverridesFromList(disable_features, OVERRIDE_DISABLE_FEATURE);
  RegisterOverridesFromList(enable_features, OVERRIDE_ENABLE_FEATURE);
}

void FeatureList::RegisterOverridesFromList(const std::string& list,
                                            OverrideState state) {
  for (std::string_view raw : SplitFeatureListString(list)) {
    ParsedEntry entry;
    if (!ParseEntry(raw, &entry)) {
      LOG(WARNING) << "Ignoring malformed feature entry \"" << raw << "\"";
      continue;
    }
    OverrideState entry_state = state;
    if (entry.use_default) {
      if (state != OVERRIDE_ENABLE_FEATURE) {
        LOG(WARNING) << "Ignoring '*' entry in the disable list: " << raw;
        continue;
      }
      entry_state = OVERRIDE_USE_DEFAULT;
    }

    std::string trial_name(entry.trial);
    std::string group_name(entry.group);
    // Tests the list's state and not entry_state, so a '*' entry in the enable list keeps its
    // parameters too.
    const bool has_params =
        state == OVERRIDE_ENABLE_FEATURE && !entry.params.empty();
    if (has_params) {
      // The two names are filled in independently: "F<T:k/v" uses trial "T" with group "GroupF",
      // while "F:k/v" uses "StudyF" and "GroupF".
      if (trial_name.empty())
        trial_name = StrCat({"Study", entry.name});
      if (group_name.empty())
        group_name = StrCat({"Group", entry.name});
    }

    FieldTrial* trial = nullptr;
    if (!trial_name.empty()) {
      if (!group_name.empty())
        trial = FieldTrialList::CreateFieldTrial(trial_name, group_name);
      // Reached when no group was given or creation returned null. If the lookup fails as well,
      // the override is still registered, just without a trial.
      if (!trial)
        trial = FieldTrialList::Find(trial_name);
      if (has_params && trial) {
        // Uses the group the trial is really in, which may differ from the one in the entry if the
        // trial already existed. Reading it this way does not activate the trial during parsing.
        AssociateFieldTrialParams(trial->trial_name(),
                                  trial->GetGroupNameWithoutActivation(),
                                  entry.params);
      }
    }
    RegisterOverrideInternal(entry.name, entry_state, trial, true);
  }
}

bool FeatureList::RegisterOverride(std::string_view feature_name,
                                   OverrideState state,
                                   FieldTrial* field_trial) {
  return RegisterOverrideInternal(feature_name, state, field_trial, false);
}

bool FeatureList::RegisterOverrideInternal(std::string_view feature_name,
                                           OverrideState state,
                                           FieldTrial* field_trial,
                                           bool from_command_line) {
  // Queries read the map without a lock, so it must not change once other threads can reach it.
  if (initialized_) {
    LOG(ERROR) << "Feature override for " << feature_name
               << " registered after the feature list was installed";
    return false;
  }
  if (feature_name.empty())
    return false;
  // When the name is already present, emplace leaves the old entry as it was and second is false.
  return overrides_
      .emplace(std::string(feature_name),
               OverrideEntry{state, field_trial, from_command_line})
      .second;
}

const FeatureList::OverrideEntry* FeatureList::FindEntry(
    std::string_view name) const {
  auto it = overrides_.find(name);
  return it == overrides_.end() ? nullptr : &it->second;
}

bool FeatureList::IsFeatureOverridden(std::string_view feature_name) const {
  return FindEntry(feature_name) != nullptr;
}

bool FeatureList::IsFeatureOverriddenFromCommandLine(
    std::string_view feature_name) const {
  const OverrideEntry* entry = FindEntry(feature_name);
  return entry && entry->from_command_line;
}

bool FeatureList::IsFeatureOverriddenFromCommandLine(
    std::string_view feature_name,
    OverrideState state) const {
  const OverrideEntry* entry = FindEntry(feature_name);
  return entry && entry->from_command_line && entry->state == state;
}

void FeatureList::GetFeatureOverrides(std::string* enable_overrides,
                                      std::string* disable_overrides) const {
  GetOverridesImpl(enable_overrides, disable_overrides, false);
}

void FeatureList::GetCommandLineFeatureOverrides(
    std::string* enable_overrides,
    std::string* disable_overrides) const {
  GetOverridesImpl(enable_overrides, disable_overrides, true);
}

void FeatureList::GetOverridesImpl(std::string* enable_overrides,
                                   std::string* disable_overrides,
                                   bool command_line_only) const {
  enable_overrides->clear();
  disable_overrides->clear();
  for (const auto& [name, entry] : overrides_) {
    if (command_line_only && !entry.from_command_line)
      continue;
    std::string* target = entry.state == OVERRIDE_DISABLE_FEATURE
                              ? disable_overrides
                              : enable_overrides;
    if (!target->empty())
      target->push_back(',');
    if (entry.state == OVERRIDE_USE_DEFAULT)
      target->push_back('*');
    target->append(name);
    // Only the trial name is written, not its group or parameters. Whoever parses the result must
    // already have a trial of that name for the link to be restored.
    if (entry.field_trial) {
      target->push_back('<');
      target->append(entry.field_trial->trial_name());
    }
  }
}

// static
bool FeatureList::IsEnabled(const Feature& feature) {
  std::optional<bool> overridden = GetStateIfOverridden(feature);
  return overridden.value_or(feature.default_state ==
                             FEATURE_ENABLED_BY_DEFAULT);
}

// static
std::optional<bool> FeatureList::GetStateIfOverridden(const Feature& feature) {
  FeatureList* instance = g_instance.load(std::memory_order_acquire);
  if (!instance)
    return std::nullopt;
  const OverrideEntry* entry = instance->FindEntry(feature.name);
  if (!entry)
    return std::nullopt;
  // Activation comes before the state is examined, so an OVERRIDE_USE_DEFAULT entry activates its
  // trial even though the function then returns nullopt.
  if (entry->field_trial)
    entry->field_trial->Activate();
  switch (entry->state) {
    case OVERRIDE_ENABLE_FEATURE:
      return true;
    case OVERRIDE_DISABLE_FEATURE:
      return false;
    case OVERRIDE_USE_DEFAULT:
      break;
  }
  return std::nullopt;
}

// static
FieldTrial* FeatureList::GetFieldTrial(const Feature& feature) {
  // Unlike the state queries, this does not activate the trial. Null can mean no list, no
  // override, or an override without a trial.
  FeatureList* instance = g_instance.load(std::memory_order_acquire);
  if (!instance)
    return nullptr;
  const OverrideEntry* entry = instance->FindEntry(feature.name);
  return entry ? entry->field_trial : nullptr;
}

// static
std::vector<std::string_view> FeatureList::SplitFeatureListString(
    std::string_view input) {
  return SplitStringPiece(input, ",", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY);
}

// static
bool FeatureList::InitializeInstance(const std::string& enable_features,
                                     const std::string& disable_features) {
  // Checked before parsing because parsing can create field trials, which would remain even if the
  // new list were then dropped.
  if (GetInstance())
    return false;
  auto feature_list = std::make_unique<FeatureList>();
  feature_list->InitializeFromCommandLine(enable_features, disable_features);
  SetInstance(std::move(feature_list));
  return true;
}

// static
FeatureList* FeatureList::GetInstance() {
  return g_instance.load(std::memory_order_acquire);
}

// static
void FeatureList::SetInstance(std::unique_ptr<FeatureList> instance) {
  if (!instance)
    return;
  // Set before publication, so no thread can reach an installed list that still accepts overrides.
  instance->initialized_ = true;
  FeatureList* expected = nullptr;
  // Succeeds only while the pointer is null, so of several racing callers one wins. On failure the
  // unique_ptr still owns the new list and destroys it on return.
  if (!g_instance.compare_exchange_strong(expected, instance.get(),
                                          std::memory_order_acq_rel)) {
    LOG(ERROR) << "A feature list is already installed; ignoring the new one";
    return;
  }
  // Owned by the process from here on.
  instance.release();
}

// static
std::unique_ptr<FeatureList> FeatureList::ClearInstanceForTesting() {
  // Ownership returns to the caller. The list stays frozen: initialized_ is not reset, so it still
  // refuses new overrides.
  return std::unique_ptr<FeatureList>(
      g_instance.exchange(nullptr, std::memory_order_acq_rel));
}

// static
void FeatureList::RestoreInstanceForTesting(
    std::unique_ptr<FeatureList> instance) {
  // The returned list is discarded and so destroyed here, which invalidates pointers obtained
  // earlier from GetInstance. Clearing first is also what lets SetInstance succeed; a null
  // argument leaves nothing installed.
  ClearInstanceForTesting();
  SetInstance(std::move(instance));
}

}  // namespace base
