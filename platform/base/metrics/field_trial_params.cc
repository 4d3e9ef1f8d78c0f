/*
 * Stores parameter maps per trial and group and answers lookups for the group this process is in.
 * A lookup finds the trial, by name or through a feature, reads its group, which activates it, and
 * copies the matching map out under this registry's own lock. The typed getters and FeatureParam
 * build on the string lookup and turn a missing or unparsable value into the default.
 */
#include "base/metrics/field_trial_params.h"

#include <mutex>
#include <utility>

#include "base/feature_list.h"
#include "base/metrics/field_trial.h"
#include "base/no_destructor.h"
#include "base/strings/string_number_conversions.h"

namespace base {

namespace {

struct ParamsRegistry {
  std::mutex lock;
  // Keyed by (trial, group).
  std::map<std::pair<std::string, std::string>, FieldTrialParams, std::less<>>
      params;
};

ParamsRegistry& GetParamsRegistry() {
  static NoDestructor<ParamsRegistry> registry;
  return *registry;
}

// Copies the whole map while the lock is held, so the caller's result is unaffected by a later
// clear. When nothing matches, *params keeps its previous contents.
bool LookupParams(const std::string& trial_name,
                  const std::string& group_name,
                  FieldTrialParams* params) {
  ParamsRegistry& registry = GetParamsRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto it = registry.params.find(std::make_pair(trial_name, group_name));
  if (it == registry.params.end())
    return false;
  *params = it->second;
  return true;
}

}  // namespace

// emplace leaves an existing entry alone and reports false. Empty names are refused too, but
// whether the trial exists is not checked, so parameters may be registered first.
bool AssociateFieldTrialParams(std::string_view trial_name,
                               std::string_view group_name,
                               const FieldTrialParams& params) {
  if (trial_name.empty() || group_name.empty())
    return false;
  ParamsRegistry& registry = GetParamsRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.params
      .emplace(std::make_pair(std::string(trial_name), std::string(group_name)),
               params)
      .second;
}

bool GetFieldTrialParams(std::string_view trial_name,
                         FieldTrialParams* params) {
  FieldTrial* trial = FieldTrialList::Find(trial_name);
  if (!trial)
    return false;
  // group_name() runs before the lookup, so the trial becomes active even if its group turns out
  // to have no parameters.
  return LookupParams(trial->trial_name(), trial->group_name(), params);
}

// An empty result can mean no trial, no parameters, no such name, or a value that really is empty;
// callers that must tell these apart need GetFieldTrialParams.
std::string GetFieldTrialParamValue(std::string_view trial_name,
                                    std::string_view param_name) {
  FieldTrialParams params;
  if (!GetFieldTrialParams(trial_name, &params))
    return std::string();
  auto it = params.find(std::string(param_name));
  return it == params.end() ? std::string() : it->second;
}

bool GetFieldTrialParamsByFeature(const Feature& feature,
                                  FieldTrialParams* params) {
  // Checked before the trial's group is read, so this function does not activate the trial of a
  // disabled feature.
  if (!FeatureList::IsEnabled(feature))
    return false;
  FieldTrial* trial = FeatureList::GetFieldTrial(feature);
  if (!trial)
    return false;
  return LookupParams(trial->trial_name(), trial->group_name(), params);
}

std::string GetFieldTrialParamValueByFeature(const Feature& feature,
                                             std::string_view param_name) {
  FieldTrialParams params;
  if (!GetFieldTrialParamsByFeature(feature, &params))
    return std::string();
  auto it = params.find(std::string(param_name));
  return it == params.end() ? std::string() : it->second;
}

int GetFieldTrialParamByFeatureAsInt(const Feature& feature,
                                     std::string_view param_name,
                                     int default_value) {
  std::string value = GetFieldTrialParamValueByFeature(feature, param_name);
  // Left uninitialized because it is read only when the conversion reports success.
  int result;
  return StringToInt(value, &result) ? result : default_value;
}

double GetFieldTrialParamByFeatureAsDouble(const Feature& feature,
                                           std::string_view param_name,
                                           double default_value) {
  std::string value = GetFieldTrialParamValueByFeature(feature, param_name);
  double result;
  return StringToDouble(value, &result) ? result : default_value;
}

// The match is exact and case-sensitive: "True" or "1" gives default_value, just like a missing
// parameter.
bool GetFieldTrialParamByFeatureAsBool(const Feature& feature,
                                       std::string_view param_name,
                                       bool default_value) {
  std::string value = GetFieldTrialParamValueByFeature(feature, param_name);
  if (value == "true")
    return true;
  if (value == "false")
    return false;
  return default_value;
}

std::string FeatureParam<std::string>::Get() const {
  std::string value = GetFieldTrialParamValueByFeature(*feature, name);
  // A parameter explicitly set to an empty string also yields the default, since the lookup cannot
  // distinguish it from a missing one.
  return value.empty() ? std::string(default_value) : value;
}

int FeatureParam<int>::Get() const {
  return GetFieldTrialParamByFeatureAsInt(*feature, name, default_value);
}

double FeatureParam<double>::Get() const {
  return GetFieldTrialParamByFeatureAsDouble(*feature, name, default_value);
}

bool FeatureParam<bool>::Get() const {
  return GetFieldTrialParamByFeatureAsBool(*feature, name, default_value);
}

// Associations are erased outright, unlike trials, which are retired. That works because lookups
// hand out copies and no caller holds a pointer into the map.
void ClearAllFieldTrialParamsForTesting() {
  ParamsRegistry& registry = GetParamsRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.params.clear();
}

}  // namespace base
