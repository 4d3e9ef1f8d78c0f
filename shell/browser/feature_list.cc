#include "shell/browser/feature_list.h"

#include <memory>
#include <string>

#include "base/command_line.h"
#include "base/feature_list.h"
#include "base/logging.h"
#include "base/metrics/field_trial.h"
#include "content/public/common/content_switches.h"

namespace kestrune {

namespace {

// Engine features by the names the engine registers them under.
constexpr char kWebSQLAccessFeature[] = "kWebSQLAccess";
constexpr char kSpareRendererFeature[] = "SpareRendererForSitePerProcess";

}  // namespace

void InitializeFeatureList() {
  const base::CommandLine* command_line =
      base::CommandLine::ForCurrentProcess();
  // An empty switch leaves a leading empty entry, which the list skips.
  std::string enable_features =
      command_line->GetSwitchValueASCII(switches::kEnableFeatures);
  enable_features += std::string(",") + kWebSQLAccessFeature;
  std::string disable_features =
      command_line->GetSwitchValueASCII(switches::kDisableFeatures);
  disable_features += std::string(",") + kSpareRendererFeature;

  auto feature_list = std::make_unique<base::FeatureList>();
  feature_list->InitializeFromCommandLine(enable_features, disable_features);
  // The list is built twice during start-up (before the browser's main parts
  // exist and again once the application could have changed the command
  // line); only the last one may stay installed. This runs before any other
  // thread reads features.
  base::FeatureList::ClearInstanceForTesting();
  base::FeatureList::SetInstance(std::move(feature_list));
}

void InitializeFieldTrials() {
  const std::string force_fieldtrials =
      base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          switches::kForceFieldTrials);
  if (!base::FieldTrialList::CreateTrialsFromString(force_fieldtrials)) {
    LOG(ERROR) << "Invalid --" << switches::kForceFieldTrials << " value \""
               << force_fieldtrials << "\"; no field trials created";
  }
}

}  // namespace kestrune
