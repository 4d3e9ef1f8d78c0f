/*
 * A request reads the file's content type on a thread pool, then comes back to the calling
 * sequence, where the icon for that type is loaded, cached under path, size and scale, and handed
 * to the callback.
 */
#include "chrome/browser/icon_manager.h"

#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/thread_pool.h"

IconManager::IconManager() = default;
IconManager::~IconManager() = default;

const gfx::Image* IconManager::LookupIconFromFilepath(
    const base::FilePath& path,
    IconLoader::IconSize size,
    float scale) {
  auto it = icon_cache_.find(CacheKey(path, size, scale));
  // The pointer refers into the map, whose nodes stay put as others are added; loading the same
  // key again changes the image behind it.
  return it == icon_cache_.end() ? nullptr : &it->second;
}

void IconManager::LoadIcon(const base::FilePath& path,
                           IconLoader::IconSize size,
                           float scale,
                           IconRequestCallback callback) {
  // LoadIcon() does not consult the cache. The reply holds a weak pointer, so a manager destroyed
  // first means the callback is not run.
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock(), base::TaskPriority::USER_VISIBLE},
      base::BindOnce(&IconLoader::ReadContentType, path),
      base::BindOnce(&IconManager::OnContentTypeRead,
                     weak_factory_.GetWeakPtr(), CacheKey(path, size, scale),
                     std::move(callback)));
}

void IconManager::OnContentTypeRead(CacheKey key,
                                    IconRequestCallback callback,
                                    std::string content_type) {
  gfx::Image image = IconLoader::LoadIconForContentType(
      content_type, std::get<1>(key), std::get<2>(key));
  if (!image.IsEmpty())
    icon_cache_[key] = image;
  std::move(callback).Run(image);
}
