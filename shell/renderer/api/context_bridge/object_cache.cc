/*
 * Stores and finds the copies made during one bridge operation. The identity hash picks a bucket
 * and strict equality picks the entry in it, since different objects may share a hash.
 */
#include "shell/renderer/api/context_bridge/object_cache.h"

namespace kestrune::api::context_bridge {

ObjectCache::ObjectCache() = default;
ObjectCache::~ObjectCache() = default;

void ObjectCache::CacheProxiedObject(v8::Local<v8::Value> from,
                                     v8::Local<v8::Value> proxy_value) {
  if (!from->IsObject() || from->IsNullOrUndefined())
    return;
  v8::Local<v8::Object> object = from.As<v8::Object>();
  // Added at the front, so the newest copy of a source is the one found.
  proxy_map_[object->GetIdentityHash()].emplace_front(object, proxy_value);
}

v8::MaybeLocal<v8::Value> ObjectCache::GetCachedProxiedObject(
    v8::Local<v8::Value> from) const {
  if (!from->IsObject() || from->IsNullOrUndefined())
    return v8::MaybeLocal<v8::Value>();
  v8::Local<v8::Object> object = from.As<v8::Object>();
  auto it = proxy_map_.find(object->GetIdentityHash());
  if (it == proxy_map_.end())
    return v8::MaybeLocal<v8::Value>();
  for (const auto& [source, proxy] : it->second) {
    if (source->StrictEquals(object))
      return proxy;
  }
  return v8::MaybeLocal<v8::Value>();
}

}  // namespace kestrune::api::context_bridge
