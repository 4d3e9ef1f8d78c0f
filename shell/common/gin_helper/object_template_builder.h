#ifndef SHELL_COMMON_GIN_HELPER_OBJECT_TEMPLATE_BUILDER_H_
#define SHELL_COMMON_GIN_HELPER_OBJECT_TEMPLATE_BUILDER_H_

#include <string_view>

#include "gin/converter.h"
#include "shell/common/gin_helper/function_template.h"
#include "v8.h"

namespace gin_helper {

// Fills a given object template (usually a class's prototype template) with
// methods and accessor properties made by CreateFunctionTemplate. Property
// names are internalized strings; no special attributes are set.
class ObjectTemplateBuilder {
 public:
  // `flags` (CreateFunctionTemplateFlags) go to every function it makes.
  ObjectTemplateBuilder(v8::Isolate* isolate,
                        v8::Local<v8::ObjectTemplate> templ,
                        int flags = 0);
  ObjectTemplateBuilder(const ObjectTemplateBuilder& other);
  ObjectTemplateBuilder& operator=(const ObjectTemplateBuilder& other);
  ~ObjectTemplateBuilder();

  // `val` must convert to a primitive: templates hold nothing else.
  template <typename T>
  ObjectTemplateBuilder& SetValue(std::string_view name, const T& val) {
    return SetImpl(name, gin::ConvertToV8(isolate_, val));
  }

  template <typename F>
  ObjectTemplateBuilder& SetMethod(std::string_view name, const F& callback) {
    return SetImpl(name,
                   gin_helper::CreateFunctionTemplate(isolate_, callback, flags_));
  }

  template <typename G>
  ObjectTemplateBuilder& SetProperty(std::string_view name, const G& getter) {
    return SetPropertyImpl(name,
                           gin_helper::CreateFunctionTemplate(isolate_, getter,
                                                              flags_),
                           v8::Local<v8::FunctionTemplate>());
  }

  template <typename G, typename S>
  ObjectTemplateBuilder& SetProperty(std::string_view name,
                                     const G& getter,
                                     const S& setter) {
    return SetPropertyImpl(
        name, gin_helper::CreateFunctionTemplate(isolate_, getter, flags_),
        gin_helper::CreateFunctionTemplate(isolate_, setter, flags_));
  }

  // Returns the template and leaves the builder empty.
  v8::Local<v8::ObjectTemplate> Build();

  ObjectTemplateBuilder& SetImpl(std::string_view name,
                                 v8::Local<v8::Data> val);
  ObjectTemplateBuilder& SetPropertyImpl(
      std::string_view name,
      v8::Local<v8::FunctionTemplate> getter,
      v8::Local<v8::FunctionTemplate> setter);

  v8::Isolate* isolate() const { return isolate_; }

 private:
  v8::Isolate* isolate_;
  v8::Local<v8::ObjectTemplate> template_;
  int flags_ = 0;
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_OBJECT_TEMPLATE_BUILDER_H_
