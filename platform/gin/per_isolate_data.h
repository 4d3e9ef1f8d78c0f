#ifndef GIN_PER_ISOLATE_DATA_H_
#define GIN_PER_ISOLATE_DATA_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gin/public/wrapper_info.h"
#include "v8.h"

namespace gin {

// State the binding layer keeps for one isolate: the object and function
// templates of the wrappable classes, keyed by the address of each class's
// type-info record. Owned by the IsolateHolder; reached through the
// isolate's gin data slot.
class PerIsolateData {
 public:
  PerIsolateData(v8::Isolate* isolate, v8::ArrayBuffer::Allocator* allocator);
  PerIsolateData(const PerIsolateData&) = delete;
  PerIsolateData& operator=(const PerIsolateData&) = delete;
  ~PerIsolateData();

  // Null for an isolate that no IsolateHolder owns.
  static PerIsolateData* From(v8::Isolate* isolate);

  void SetObjectTemplate(const WrapperInfo* info,
                         v8::Local<v8::ObjectTemplate> object_template);
  void SetFunctionTemplate(const WrapperInfo* info,
                           v8::Local<v8::FunctionTemplate> function_template);

  // Empty when nothing was stored for `info`.
  v8::Local<v8::ObjectTemplate> GetObjectTemplate(const WrapperInfo* info);
  v8::Local<v8::FunctionTemplate> GetFunctionTemplate(const WrapperInfo* info);

  // The internalized string for `name`, made once per isolate: event and
  // method names are looked up on every emit. At most kMaxCachedSymbols
  // names are kept, so names built at run time cannot grow the cache
  // without bound; later ones are made afresh each time.
  v8::Local<v8::String> GetCachedSymbol(std::string_view name);
  static constexpr size_t kMaxCachedSymbols = 256;

  v8::Isolate* isolate() const { return isolate_; }
  v8::ArrayBuffer::Allocator* allocator() const { return allocator_; }

 private:
  using ObjectTemplateMap =
      std::map<const WrapperInfo*, v8::Eternal<v8::ObjectTemplate>>;
  using FunctionTemplateMap =
      std::map<const WrapperInfo*, v8::Eternal<v8::FunctionTemplate>>;

  struct SymbolHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>()(name);
    }
  };
  using SymbolMap = std::unordered_map<std::string,
                                       v8::Eternal<v8::String>,
                                       SymbolHash,
                                       std::equal_to<>>;

  // The few names used last, compared by text before the map is hashed;
  // `name` views the map's own copy (map nodes do not move).
  struct RecentSymbol {
    std::string_view name;
    v8::Eternal<v8::String> symbol;
  };
  static constexpr size_t kRecentSymbols = 8;

  v8::Isolate* const isolate_;
  v8::ArrayBuffer::Allocator* const allocator_;
  ObjectTemplateMap object_templates_;
  FunctionTemplateMap function_templates_;
  SymbolMap symbols_;
  RecentSymbol recent_symbols_[kRecentSymbols];
  size_t next_recent_symbol_ = 0;
};

// The name the templates' registry goes by elsewhere.
using PerIsolateState = PerIsolateData;

}  // namespace gin

#endif  // GIN_PER_ISOLATE_DATA_H_
