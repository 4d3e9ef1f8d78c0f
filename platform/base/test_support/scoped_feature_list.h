#ifndef BASE_TEST_SUPPORT_SCOPED_FEATURE_LIST_H_
#define BASE_TEST_SUPPORT_SCOPED_FEATURE_LIST_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/feature_list.h"
#include "base/metrics/field_trial_params.h"

namespace base::test {

using FeatureRef = std::reference_wrapper<const Feature>;

// Installs a FeatureList for the lifetime of the object and puts the
// previous one back on destruction. The overrides of the list that was
// installed before are kept unless the new ones mention the same feature,
// so nested scopes combine. Each object may be initialized once (Reset()
// allows another Init).
class ScopedFeatureList {
 public:
  struct FeatureAndParams {
    FeatureAndParams(const Feature& feature, const FieldTrialParams& params);
    FeatureAndParams(const FeatureAndParams&);
    ~FeatureAndParams();

    const Feature& feature;
    const FieldTrialParams params;
  };

  ScopedFeatureList();
  // Shorthand for InitAndEnableFeature.
  explicit ScopedFeatureList(const Feature& enable_feature);
  ScopedFeatureList(const ScopedFeatureList&) = delete;
  ScopedFeatureList& operator=(const ScopedFeatureList&) = delete;
  ~ScopedFeatureList();

  // Restores the previous list now instead of at destruction.
  void Reset();

  // Only the inherited overrides.
  void Init();
  void InitAndEnableFeature(const Feature& feature);
  void InitAndDisableFeature(const Feature& feature);
  void InitWithFeatureState(const Feature& feature, bool enabled);
  // A feature in both lists ends up disabled.
  void InitWithFeatures(const std::vector<FeatureRef>& enabled_features,
                        const std::vector<FeatureRef>& disabled_features);
  // Each enabled feature gets its own field trial carrying `params`.
  void InitAndEnableFeatureWithParameters(const Feature& feature,
                                          const FieldTrialParams& params);
  void InitWithFeaturesAndParameters(
      const std::vector<FeatureAndParams>& enabled_features,
      const std::vector<FeatureRef>& disabled_features);
  // Command-line syntax, see FeatureList::InitializeFromCommandLine.
  void InitFromCommandLine(const std::string& enable_features,
                           const std::string& disable_features);
  // Installs `feature_list` as is, without inheriting anything.
  void InitWithFeatureList(std::unique_ptr<FeatureList> feature_list);

 private:
  // Adds the previous list's overrides to `feature_list` and installs it.
  void InstallMerged(std::unique_ptr<FeatureList> feature_list);

  bool init_called_ = false;
  std::unique_ptr<FeatureList> original_feature_list_;
};

}  // namespace base::test

#endif  // BASE_TEST_SUPPORT_SCOPED_FEATURE_LIST_H_
