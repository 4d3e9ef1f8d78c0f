#ifndef SHELL_BROWSER_ZOOM_LEVEL_DELEGATE_H_
#define SHELL_BROWSER_ZOOM_LEVEL_DELEGATE_H_

#include <string>

#include "base/files/file_path.h"
#include "base/functional/callback_list.h"
#include "content/public/browser/host_zoom_map.h"

class PrefRegistrySimple;
class PrefService;

namespace kestrune {

// Keeps a partition's default and per-host zoom levels in its browser
// context's preferences, under a key made from the partition's path, and
// loads them into the partition's zoom map when the partition is made.
class ZoomLevelDelegate : public content::ZoomLevelDelegate {
 public:
  static constexpr char kDefaultZoomLevelPref[] = "partition.default_zoom_level";
  static constexpr char kPerHostZoomLevelsPref[] =
      "partition.per_host_zoom_levels";

  // Both preferences are dictionaries keyed by partition key.
  static void RegisterPrefs(PrefRegistrySimple* registry);
  // The decimal text of the path's hash; stable from run to run.
  static std::string PartitionKey(const base::FilePath& partition_path);

  ZoomLevelDelegate(PrefService* pref_service,
                    const base::FilePath& partition_path);
  ZoomLevelDelegate(const ZoomLevelDelegate&) = delete;
  ZoomLevelDelegate& operator=(const ZoomLevelDelegate&) = delete;
  ~ZoomLevelDelegate() override;

  // content::ZoomLevelDelegate:
  void InitHostZoomMap(content::HostZoomMap* host_zoom_map) override;

  const std::string& partition_key() const { return partition_key_; }

 private:
  void OnZoomLevelChanged(const content::HostZoomMap::ZoomLevelChange& change);

  PrefService* const pref_service_;
  content::HostZoomMap* host_zoom_map_ = nullptr;
  base::CallbackListSubscription zoom_subscription_;
  const std::string partition_key_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_ZOOM_LEVEL_DELEGATE_H_
