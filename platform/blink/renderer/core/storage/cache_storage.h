#ifndef BLINK_RENDERER_CORE_STORAGE_CACHE_STORAGE_H_
#define BLINK_RENDERER_CORE_STORAGE_CACHE_STORAGE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/callback.h"
#include "blink/public/common/storage/cached_response.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class LocalDOMWindow;

// Where a frame's Cache API calls go (the browser, through the renderer).
// A connection that closes before an answer leaves the callback unrun.
class CacheStorageClient {
 public:
  virtual ~CacheStorageClient() = default;
  virtual void Open(const std::string& name, base::OnceClosure done) = 0;
  virtual void Has(const std::string& name,
                   base::OnceCallback<void(bool)> done) = 0;
  virtual void Delete(const std::string& name,
                      base::OnceCallback<void(bool)> done) = 0;
  virtual void Keys(
      base::OnceCallback<void(std::vector<std::string>)> done) = 0;
  // `cache` null: every cache; `url` null: every entry; `all` false: the
  // first match only.
  virtual void Match(
      const std::optional<std::string>& cache,
      const std::optional<std::string>& url, bool ignore_search, bool all,
      base::OnceCallback<void(std::vector<CachedResponseData>)> done) = 0;
  virtual void Put(const std::string& cache, CachedResponseData response,
                   base::OnceCallback<void(bool)> done) = 0;
  virtual void DeleteEntries(const std::string& cache, const std::string& url,
                             bool ignore_search,
                             base::OnceCallback<void(bool)> done) = 0;
};

// window.caches.
class CacheStorage final : public ScriptWrappable {
 public:
  explicit CacheStorage(LocalDOMWindow& window) : window_(&window) {}
  // Null: a service worker's, through its thread.
  explicit CacheStorage(LocalDOMWindow* window) : window_(window) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  LocalDOMWindow* window() const { return window_; }

 private:
  LocalDOMWindow* const window_;
};

// One named cache of window.caches.
class Cache final : public ScriptWrappable {
 public:
  Cache(LocalDOMWindow& window, std::string name)
      : window_(&window), name_(std::move(name)) {}
  Cache(LocalDOMWindow* window, std::string name)
      : window_(window), name_(std::move(name)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  LocalDOMWindow* window() const { return window_; }
  const std::string& name() const { return name_; }

 private:
  LocalDOMWindow* const window_;
  const std::string name_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_STORAGE_CACHE_STORAGE_H_
