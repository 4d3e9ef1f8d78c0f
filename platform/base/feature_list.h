#ifndef BASE_FEATURE_LIST_H_
#define BASE_FEATURE_LIST_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class FieldTrial;

enum FeatureState {
  FEATURE_DISABLED_BY_DEFAULT,
  FEATURE_ENABLED_BY_DEFAULT,
};

// A switchable behaviour. Define one per feature with BASE_FEATURE, at
// namespace scope, and query it with FeatureList::IsEnabled. The name is
// what --enable-features / --disable-features refer to.
struct Feature {
  constexpr Feature(const char* name, FeatureState default_state)
      : name(name), default_state(default_state) {}

  const char* const name;
  const FeatureState default_state;
};

#define BASE_DECLARE_FEATURE(kFeature) extern const base::Feature kFeature

#define BASE_FEATURE(kFeature, name, default_state) \
  constinit const base::Feature kFeature(name, default_state)

// The set of feature overrides of this process. Built once at startup
// (usually from the command line), then installed with SetInstance, after
// which it is read-only and safe to query from any thread.
class FeatureList {
 public:
  enum OverrideState {
    // Keeps the default state but ties the feature to a field trial.
    OVERRIDE_USE_DEFAULT,
    OVERRIDE_DISABLE_FEATURE,
    OVERRIDE_ENABLE_FEATURE,
  };

  FeatureList();
  FeatureList(const FeatureList&) = delete;
  FeatureList& operator=(const FeatureList&) = delete;
  ~FeatureList();

  // Registers overrides from comma-separated lists. Each entry is
  //   [*]Name[<Trial[.Group]][:param1/value1/param2/value2]
  // Whitespace around entries is ignored; malformed entries are skipped
  // with a warning.
  //   - "<Trial" ties the feature to that trial if it exists. With ".Group"
  //     the trial is created in that group first (if it does not exist).
  //   - Parameters (values may be %-escaped) are attached to the trial's
  //     group; without a trial, a trial "Study<Name>" in group
  //     "Group<Name>" is created to hold them. Parameters in the disable
  //     list are ignored.
  //   - A leading '*' (enable list only) keeps the default state and just
  //     ties the feature to the trial.
  // The disable list is processed first and a name keeps the first state
  // registered for it, so a feature in both lists ends up disabled, and
  // overrides registered before this call win over both.
  void InitializeFromCommandLine(const std::string& enable_features,
                                 const std::string& disable_features);
  void InitFromCommandLine(const std::string& enable_features,
                           const std::string& disable_features) {
    InitializeFromCommandLine(enable_features, disable_features);
  }

  // Adds one override unless `feature_name` already has one (the first
  // registration wins; returns whether this one was taken). Not allowed
  // once the list is installed.
  bool RegisterOverride(std::string_view feature_name,
                        OverrideState state,
                        FieldTrial* field_trial = nullptr);
  void RegisterFieldTrialOverride(const std::string& feature_name,
                                  OverrideState override_state,
                                  FieldTrial* field_trial) {
    RegisterOverride(feature_name, override_state, field_trial);
  }

  bool IsFeatureOverridden(std::string_view feature_name) const;
  bool IsFeatureOverriddenFromCommandLine(std::string_view feature_name) const;
  bool IsFeatureOverriddenFromCommandLine(std::string_view feature_name,
                                          OverrideState state) const;

  // Rebuilds the two lists in the command-line format ("Name<Trial" when a
  // trial is attached, "*Name" for OVERRIDE_USE_DEFAULT, which goes in the
  // enable list), sorted by name. Feeding them to a new FeatureList (in a
  // child process, after the trials were recreated) gives the same states.
  void GetFeatureOverrides(std::string* enable_overrides,
                           std::string* disable_overrides) const;
  // Same, restricted to the overrides that came from the command line.
  void GetCommandLineFeatureOverrides(std::string* enable_overrides,
                                      std::string* disable_overrides) const;

  // State of `feature` under the installed list; the feature's default when
  // no list is installed or the feature has no override. Activates the
  // attached field trial, if any.
  static bool IsEnabled(const Feature& feature);
  // The overridden state, or nullopt when the default applies.
  static std::optional<bool> GetStateIfOverridden(const Feature& feature);
  static FieldTrial* GetFieldTrial(const Feature& feature);

  // Splits a comma-separated list, trimming whitespace and dropping empty
  // entries.
  static std::vector<std::string_view> SplitFeatureListString(
      std::string_view input);

  // Creates and installs a list from the two strings unless one is
  // installed already. Returns whether it did.
  static bool InitializeInstance(const std::string& enable_features,
                                 const std::string& disable_features);
  static FeatureList* GetInstance();
  // Installs `instance` for the rest of the process. If a list is already
  // installed the new one is dropped and an error is logged.
  static void SetInstance(std::unique_ptr<FeatureList> instance);
  // Uninstalls the current list and hands it back (may be null).
  static std::unique_ptr<FeatureList> ClearInstanceForTesting();
  static void RestoreInstanceForTesting(std::unique_ptr<FeatureList> instance);

 private:
  struct OverrideEntry {
    OverrideState state;
    FieldTrial* field_trial;
    bool from_command_line;
  };

  void RegisterOverridesFromList(const std::string& list, OverrideState state);
  bool RegisterOverrideInternal(std::string_view feature_name,
                                OverrideState state,
                                FieldTrial* field_trial,
                                bool from_command_line);
  void GetOverridesImpl(std::string* enable_overrides,
                        std::string* disable_overrides,
                        bool command_line_only) const;
  const OverrideEntry* FindEntry(std::string_view name) const;

  std::map<std::string, OverrideEntry, std::less<>> overrides_;
  bool initialized_ = false;
};

}  // namespace base

#endif  // BASE_FEATURE_LIST_H_
