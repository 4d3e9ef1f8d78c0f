#ifndef GIN_PER_ISOLATE_DATA_H_
#define GIN_PER_ISOLATE_DATA_H_

#include <map>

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

  v8::Isolate* isolate() const { return isolate_; }
  v8::ArrayBuffer::Allocator* allocator() const { return allocator_; }

 private:
  using ObjectTemplateMap =
      std::map<const WrapperInfo*, v8::Eternal<v8::ObjectTemplate>>;
  using FunctionTemplateMap =
      std::map<const WrapperInfo*, v8::Eternal<v8::FunctionTemplate>>;

  v8::Isolate* const isolate_;
  v8::ArrayBuffer::Allocator* const allocator_;
  ObjectTemplateMap object_templates_;
  FunctionTemplateMap function_templates_;
};

// The name the templates' registry goes by elsewhere.
using PerIsolateState = PerIsolateData;

}  // namespace gin

#endif  // GIN_PER_ISOLATE_DATA_H_
