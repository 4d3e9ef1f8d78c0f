/*
 * Moves zoom levels between a HostZoomMap and the preferences, in both directions. InitHostZoomMap
 * reads the stored default first, then the host levels that differ from it, and subscribes to the
 * map's changes last, so that loading does not come back to OnZoomLevelChanged through this
 * subscription. From then on each per-host change is written under the partition's key, or erased
 * when it equals the default. RegisterPrefs must have run on the registry behind the PrefService
 * before that.
 */
#include "shell/browser/zoom_level_delegate.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/hash/legacy_hash.h"
#include "base/strings/string_number_conversions.h"
#include "base/values.h"
#include "components/prefs/pref_registry_simple.h"
#include "components/prefs/pref_service.h"
#include "components/prefs/scoped_user_pref_update.h"

namespace kestrune {

// static
void ZoomLevelDelegate::RegisterPrefs(PrefRegistrySimple* registry) {
  registry->RegisterDictionaryPref(kDefaultZoomLevelPref);
  registry->RegisterDictionaryPref(kPerHostZoomLevelsPref);
}

// static
std::string ZoomLevelDelegate::PartitionKey(
    const base::FilePath& partition_path) {
  // The hash is a 64-bit number and becomes text because dictionary keys are strings.
  return base::NumberToString(
      base::legacy::CityHash64(partition_path.value()));
}

ZoomLevelDelegate::ZoomLevelDelegate(PrefService* pref_service,
                                     const base::FilePath& partition_path)
    : pref_service_(pref_service),
      partition_key_(PartitionKey(partition_path)) {}

ZoomLevelDelegate::~ZoomLevelDelegate() = default;

void ZoomLevelDelegate::InitHostZoomMap(content::HostZoomMap* host_zoom_map) {
  host_zoom_map_ = host_zoom_map;

  // A stored default that is not a number counts as none.
  std::optional<double> default_level =
      pref_service_->GetDict(kDefaultZoomLevelPref).FindDouble(partition_key_);
  // Must come before the host loop, which compares each stored level with this default: with a
  // default of 0.5, a stored 0.5 is dropped.
  host_zoom_map_->SetDefaultZoomLevel(default_level.value_or(0));

  const base::Value::Dict* stored =
      pref_service_->GetDict(kPerHostZoomLevelsPref).FindDict(partition_key_);
  if (stored) {
    // Setting levels must not write back while the stored ones are read.
    base::Value::Dict levels = stored->Clone();
    std::vector<std::string> dropped;
    for (const auto [host, value] : levels) {
      std::optional<double> level = value.GetIfDouble();
      if (host.empty() || !level ||
          content::HostZoomMap::ZoomValuesEqual(
              *level, host_zoom_map_->GetDefaultZoomLevel())) {
        dropped.push_back(host);
        continue;
      }
      host_zoom_map_->SetZoomLevelForHost(host, *level);
    }
    if (!dropped.empty()) {
      ScopedDictPrefUpdate update(pref_service_, kPerHostZoomLevelsPref);
      // Only this partition's dictionary is touched; other partitions share the preference.
      if (base::Value::Dict* partition = update->FindDict(partition_key_)) {
        for (const std::string& host : dropped)
          partition->Remove(host);
      }
    }
  }

  // The subscription is a member, so the callback ends with this object; base::Unretained relies
  // on that.
  zoom_subscription_ = host_zoom_map_->AddZoomLevelChangedCallback(
      base::BindRepeating(&ZoomLevelDelegate::OnZoomLevelChanged,
                          base::Unretained(this)));
}

void ZoomLevelDelegate::OnZoomLevelChanged(
    const content::HostZoomMap::ZoomLevelChange& change) {
  // Only what is set per host is kept; temporary levels never are.
  if (change.mode != content::HostZoomMap::ZOOM_CHANGED_FOR_HOST)
    return;
  ScopedDictPrefUpdate update(pref_service_, kPerHostZoomLevelsPref);
  base::Value::Dict* partition = update->FindDict(partition_key_);
  // The first per-host change of a partition creates its dictionary.
  if (!partition)
    partition = update->Set(partition_key_, base::Value::Dict())->GetIfDict();
  if (content::HostZoomMap::ZoomValuesEqual(
          change.zoom_level, host_zoom_map_->GetDefaultZoomLevel())) {
    partition->Remove(change.host);
  } else {
    partition->Set(change.host, change.zoom_level);
  }
}

}  // namespace kestrune
