/*
 * Swaps the process-wide FeatureList for one built from a test's overrides and hands the old one
 * back in Reset(). Most Init variants funnel into InitWithFeaturesAndParameters(), which registers
 * the new overrides, and then into InstallMerged(), which adds those of the list in place.
 * InitWithFeatureList() skips the merge. Since each object saves the list it found, nested objects
 * have to be reset in reverse order of initialization.
 */
#include "base/test_support/scoped_feature_list.h"

#include <atomic>

#include "base/logging.h"
#include "base/metrics/field_trial.h"
#include "base/strings/string_number_conversions.h"

namespace base::test {

namespace {

// Field trials cannot be deleted or regrouped, so each parameterised
// feature gets a fresh trial name.
std::string NextTrialName(const Feature& feature) {
  // One counter serves all features, so a name is not repeated within the process. If the first
  // call is for TestFeature1 it yields TestFeature1_ScopedTrial1, and the next call, for whichever
  // feature, ends in 2.
  static std::atomic<int> counter{0};
  return std::string(feature.name) + "_ScopedTrial" +
         NumberToString(counter.fetch_add(1) + 1);
}

}  // namespace

// Keeps a reference to the feature but copies the parameters, so the feature must outlive the
// entry.
ScopedFeatureList::FeatureAndParams::FeatureAndParams(
    const Feature& feature,
    const FieldTrialParams& params)
    : feature(feature), params(params) {}
ScopedFeatureList::FeatureAndParams::FeatureAndParams(const FeatureAndParams&) =
    default;
ScopedFeatureList::FeatureAndParams::~FeatureAndParams() = default;

ScopedFeatureList::ScopedFeatureList() = default;

ScopedFeatureList::ScopedFeatureList(const Feature& enable_feature) {
  InitAndEnableFeature(enable_feature);
}

ScopedFeatureList::~ScopedFeatureList() {
  Reset();
}

void ScopedFeatureList::Reset() {
  // Makes a repeated Reset() harmless: after an explicit call, the destructor finds the flag
  // cleared and does not restore a second time.
  if (!init_called_)
    return;
  init_called_ = false;
  // The saved pointer is null if no list was installed before; restoring then leaves the process
  // without one.
  FeatureList::RestoreInstanceForTesting(std::move(original_feature_list_));
}

void ScopedFeatureList::Init() {
  InitWithFeatures({}, {});
}

void ScopedFeatureList::InitAndEnableFeature(const Feature& feature) {
  InitWithFeatures({feature}, {});
}

void ScopedFeatureList::InitAndDisableFeature(const Feature& feature) {
  InitWithFeatures({}, {feature});
}

void ScopedFeatureList::InitWithFeatureState(const Feature& feature,
                                             bool enabled) {
  if (enabled)
    InitAndEnableFeature(feature);
  else
    InitAndDisableFeature(feature);
}

void ScopedFeatureList::InitWithFeatures(
    const std::vector<FeatureRef>& enabled_features,
    const std::vector<FeatureRef>& disabled_features) {
  std::vector<FeatureAndParams> enabled;
  // Empty parameters mean that no field trial is created for these entries.
  for (const Feature& feature : enabled_features)
    enabled.emplace_back(feature, FieldTrialParams());
  InitWithFeaturesAndParameters(enabled, disabled_features);
}

void ScopedFeatureList::InitAndEnableFeatureWithParameters(
    const Feature& feature,
    const FieldTrialParams& params) {
  InitWithFeaturesAndParameters({FeatureAndParams(feature, params)}, {});
}

void ScopedFeatureList::InitWithFeaturesAndParameters(
    const std::vector<FeatureAndParams>& enabled_features,
    const std::vector<FeatureRef>& disabled_features) {
  // Order decides conflicts: with the same feature in both arguments, the disable is registered
  // first and the later enable has no effect.
  auto feature_list = std::make_unique<FeatureList>();
  // Disabled first: the first registration of a name wins.
  for (const Feature& feature : disabled_features) {
    feature_list->RegisterOverride(feature.name,
                                   FeatureList::OVERRIDE_DISABLE_FEATURE);
  }
  for (const FeatureAndParams& entry : enabled_features) {
    FieldTrial* trial = nullptr;
    if (!entry.params.empty()) {
      std::string trial_name = NextTrialName(entry.feature);
      // The group name must be the same in both calls, as parameters are stored per trial and
      // group.
      trial = FieldTrialList::CreateFieldTrial(trial_name, "Enabled");
      AssociateFieldTrialParams(trial_name, "Enabled", entry.params);
    }
    feature_list->RegisterOverride(entry.feature.name,
                                   FeatureList::OVERRIDE_ENABLE_FEATURE, trial);
  }
  InstallMerged(std::move(feature_list));
}

void ScopedFeatureList::InitFromCommandLine(
    const std::string& enable_features,
    const std::string& disable_features) {
  auto feature_list = std::make_unique<FeatureList>();
  feature_list->InitializeFromCommandLine(enable_features, disable_features);
  InstallMerged(std::move(feature_list));
}

void ScopedFeatureList::InitWithFeatureList(
    std::unique_ptr<FeatureList> feature_list) {
  // A second initialization would overwrite original_feature_list_ and lose the list to be
  // restored. The rejected argument is destroyed on return.
  if (init_called_) {
    LOG(ERROR) << "ScopedFeatureList initialized twice; call Reset() first";
    return;
  }
  init_called_ = true;
  original_feature_list_ = FeatureList::ClearInstanceForTesting();
  FeatureList::SetInstance(std::move(feature_list));
}

void ScopedFeatureList::InstallMerged(
    std::unique_ptr<FeatureList> feature_list) {
  if (init_called_) {
    LOG(ERROR) << "ScopedFeatureList initialized twice; call Reset() first";
    return;
  }
  // Inherited overrides go in after the new ones, so they only fill gaps. If the previous list
  // disables F and the new one enables it, F stays enabled.
  if (FeatureList* previous = FeatureList::GetInstance()) {
    std::string enabled;
    std::string disabled;
    previous->GetFeatureOverrides(&enabled, &disabled);
    // Names already registered above keep their new state.
    feature_list->InitializeFromCommandLine(enabled, disabled);
  }
  init_called_ = true;
  // Taking the old list out hands its ownership to this object, which keeps it alive until
  // Reset(). Its overrides have to be read before this point.
  original_feature_list_ = FeatureList::ClearInstanceForTesting();
  FeatureList::SetInstance(std::move(feature_list));
}

}  // namespace base::test
