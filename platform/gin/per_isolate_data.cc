/*
 * Ties a record of templates and cached names to an isolate through one of its data slots, so code
 * holding just the isolate can find it. Templates and names are kept as eternal handles, which
 * live as long as the isolate, and each getter turns them back into local handles, so callers need
 * an open handle scope.
 */
#include "gin/per_isolate_data.h"

#include "base/check.h"
#include "gin/converter.h"
#include "gin/public/gin_embedders.h"

namespace gin {

PerIsolateData::PerIsolateData(v8::Isolate* isolate,
                               v8::ArrayBuffer::Allocator* allocator)
    : isolate_(isolate), allocator_(allocator) {
  // A second record would silently replace the first in the slot, and the first one's destructor
  // would then clear the slot under it.
  CHECK(!isolate->GetData(kEmbedderNativeGin))
      << "the isolate already has binding-layer data";
  isolate_->SetData(kEmbedderNativeGin, this);
}

PerIsolateData::~PerIsolateData() {
  // The isolate must not be disposed yet; from here on From() returns null.
  isolate_->SetData(kEmbedderNativeGin, nullptr);
}

// static
PerIsolateData* PerIsolateData::From(v8::Isolate* isolate) {
  return static_cast<PerIsolateData*>(isolate->GetData(kEmbedderNativeGin));
}

void PerIsolateData::SetObjectTemplate(
    const WrapperInfo* info,
    v8::Local<v8::ObjectTemplate> object_template) {
  object_templates_[info] =
      v8::Eternal<v8::ObjectTemplate>(isolate_, object_template);
}

void PerIsolateData::SetFunctionTemplate(
    const WrapperInfo* info,
    v8::Local<v8::FunctionTemplate> function_template) {
  function_templates_[info] =
      v8::Eternal<v8::FunctionTemplate>(isolate_, function_template);
}

v8::Local<v8::ObjectTemplate> PerIsolateData::GetObjectTemplate(
    const WrapperInfo* info) {
  auto it = object_templates_.find(info);
  if (it == object_templates_.end())
    return v8::Local<v8::ObjectTemplate>();
  return it->second.Get(isolate_);
}

v8::Local<v8::FunctionTemplate> PerIsolateData::GetFunctionTemplate(
    const WrapperInfo* info) {
  auto it = function_templates_.find(info);
  if (it == function_templates_.end())
    return v8::Local<v8::FunctionTemplate>();
  return it->second.Get(isolate_);
}

v8::Local<v8::String> PerIsolateData::GetCachedSymbol(std::string_view name) {
  for (const RecentSymbol& recent : recent_symbols_) {
    // An unused slot has a zero-length name and would match an empty `name`, so the symbol is
    // tested too.
    if (recent.name.size() == name.size() && !recent.symbol.IsEmpty() &&
        recent.name == name) {
      return recent.symbol.Get(isolate_);
    }
  }
  auto it = symbols_.find(name);
  if (it == symbols_.end()) {
    v8::Local<v8::String> made = StringToSymbol(isolate_, name);
    // With 255 names stored the next is still added; with 256 a new one is returned uncached.
    if (made.IsEmpty() || symbols_.size() >= kMaxCachedSymbols)
      return made;
    it =
        symbols_
            .emplace(std::string(name), v8::Eternal<v8::String>(isolate_, made))
            .first;
  }
  // Slots are overwritten in turn, 7 being followed by 0; a hit above does not refresh its slot.
  // The view stays valid because entries are never erased from the map.
  RecentSymbol& slot = recent_symbols_[next_recent_symbol_];
  next_recent_symbol_ = (next_recent_symbol_ + 1) % kRecentSymbols;
  slot.name = it->first;
  slot.symbol = it->second;
  return it->second.Get(isolate_);
}

}  // namespace gin
