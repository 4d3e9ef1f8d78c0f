#ifndef BASE_METRICS_FIELD_TRIAL_PARAMS_H_
#define BASE_METRICS_FIELD_TRIAL_PARAMS_H_

#include <map>
#include <string>
#include <string_view>

namespace base {

struct Feature;

using FieldTrialParams = std::map<std::string, std::string>;

// Attaches `params` to the group `group_name` of trial `trial_name` (the
// trial need not exist yet). Returns false if that trial/group already has
// parameters; the first association stays.
bool AssociateFieldTrialParams(std::string_view trial_name,
                               std::string_view group_name,
                               const FieldTrialParams& params);

// Parameters of the group this process is in for `trial_name`; activates
// the trial. False if the trial does not exist or its group has none.
bool GetFieldTrialParams(std::string_view trial_name, FieldTrialParams* params);
// One parameter, or empty.
std::string GetFieldTrialParamValue(std::string_view trial_name,
                                    std::string_view param_name);

// Parameters that come with `feature`: those of the trial it is associated
// with, provided the feature is enabled.
bool GetFieldTrialParamsByFeature(const Feature& feature,
                                  FieldTrialParams* params);
std::string GetFieldTrialParamValueByFeature(const Feature& feature,
                                             std::string_view param_name);
// Typed lookups that fall back to `default_value` when the parameter is
// missing or does not parse ("true"/"false" for bools).
int GetFieldTrialParamByFeatureAsInt(const Feature& feature,
                                     std::string_view param_name,
                                     int default_value);
double GetFieldTrialParamByFeatureAsDouble(const Feature& feature,
                                           std::string_view param_name,
                                           double default_value);
bool GetFieldTrialParamByFeatureAsBool(const Feature& feature,
                                       std::string_view param_name,
                                       bool default_value);

// A typed parameter declared next to its feature:
//
//   constexpr base::FeatureParam<int> kMaxTabs{&kTabLimit, "max", 20};
//   int max = kMaxTabs.Get();
template <typename T>
struct FeatureParam;

template <>
struct FeatureParam<std::string> {
  constexpr FeatureParam(const Feature* feature,
                         const char* name,
                         const char* default_value)
      : feature(feature), name(name), default_value(default_value) {}
  std::string Get() const;

  const Feature* const feature;
  const char* const name;
  const char* const default_value;
};

template <>
struct FeatureParam<int> {
  constexpr FeatureParam(const Feature* feature,
                         const char* name,
                         int default_value)
      : feature(feature), name(name), default_value(default_value) {}
  int Get() const;

  const Feature* const feature;
  const char* const name;
  const int default_value;
};

template <>
struct FeatureParam<double> {
  constexpr FeatureParam(const Feature* feature,
                         const char* name,
                         double default_value)
      : feature(feature), name(name), default_value(default_value) {}
  double Get() const;

  const Feature* const feature;
  const char* const name;
  const double default_value;
};

template <>
struct FeatureParam<bool> {
  constexpr FeatureParam(const Feature* feature,
                         const char* name,
                         bool default_value)
      : feature(feature), name(name), default_value(default_value) {}
  bool Get() const;

  const Feature* const feature;
  const char* const name;
  const bool default_value;
};

// Drops every association; used by FieldTrialList::ResetForTesting.
void ClearAllFieldTrialParamsForTesting();

}  // namespace base

#endif  // BASE_METRICS_FIELD_TRIAL_PARAMS_H_
