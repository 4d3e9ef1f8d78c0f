#ifndef CHROME_BROWSER_ICON_MANAGER_H_
#define CHROME_BROWSER_ICON_MANAGER_H_

#include <map>
#include <tuple>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "chrome/browser/icon_loader.h"
#include "ui/gfx/image/image.h"

// File icons by path, size and scale: loaded once (the file's type off the
// UI thread, the themed icon on it), kept for later requests. UI thread.
class IconManager {
 public:
  using IconRequestCallback = base::OnceCallback<void(gfx::Image)>;

  IconManager();
  IconManager(const IconManager&) = delete;
  IconManager& operator=(const IconManager&) = delete;
  ~IconManager();

  // The icon loaded before for these, or null.
  const gfx::Image* LookupIconFromFilepath(const base::FilePath& path,
                                           IconLoader::IconSize size,
                                           float scale);

  // Loads the icon; `callback` gets it (empty when there is none) on this
  // thread. An icon loaded is kept, an empty one is not.
  void LoadIcon(const base::FilePath& path,
                IconLoader::IconSize size,
                float scale,
                IconRequestCallback callback);

 private:
  using CacheKey = std::tuple<base::FilePath, IconLoader::IconSize, float>;

  void OnContentTypeRead(CacheKey key,
                         IconRequestCallback callback,
                         std::string content_type);

  std::map<CacheKey, gfx::Image> icon_cache_;
  base::WeakPtrFactory<IconManager> weak_factory_{this};
};

#endif  // CHROME_BROWSER_ICON_MANAGER_H_
