#ifndef SHELL_RENDERER_API_CONTEXT_BRIDGE_OBJECT_CACHE_H_
#define SHELL_RENDERER_API_CONTEXT_BRIDGE_OBJECT_CACHE_H_

#include <cstdint>
#include <forward_list>
#include <unordered_map>
#include <utility>

#include "v8.h"

namespace kestrune::api::context_bridge {

// The objects one bridge operation has already copied, each with its copy,
// so that repeated references and cycles resolve to one copy. Local handles
// only: it lives no longer than the operation's handle scope.
class ObjectCache {
 public:
  ObjectCache();
  ObjectCache(const ObjectCache&) = delete;
  ObjectCache& operator=(const ObjectCache&) = delete;
  ~ObjectCache();

  // Values that are not objects are neither stored nor found.
  void CacheProxiedObject(v8::Local<v8::Value> from,
                          v8::Local<v8::Value> proxy_value);
  v8::MaybeLocal<v8::Value> GetCachedProxiedObject(
      v8::Local<v8::Value> from) const;

  // Counts `count` more array elements against the operation's `limit`;
  // false once the operation has gone past it.
  bool SpendArrayElements(uint64_t count, uint64_t limit) {
    array_elements_ += count;
    return array_elements_ <= limit;
  }

 private:
  uint64_t array_elements_ = 0;
  // By identity hash; the newest pair of a hash first. Equal hashes are
  // told apart by identity.
  std::unordered_map<int,
                     std::forward_list<std::pair<v8::Local<v8::Object>,
                                                 v8::Local<v8::Value>>>>
      proxy_map_;
};

}  // namespace kestrune::api::context_bridge

#endif  // SHELL_RENDERER_API_CONTEXT_BRIDGE_OBJECT_CACHE_H_
