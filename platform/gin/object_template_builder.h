#ifndef GIN_OBJECT_TEMPLATE_BUILDER_H_
#define GIN_OBJECT_TEMPLATE_BUILDER_H_

#include <string_view>

#include "gin/converter.h"
#include "gin/function_template.h"
#include "v8.h"

namespace gin {

// Fills an object template with values, methods and accessor properties.
// Property names are internalized strings; no special attributes are set.
class ObjectTemplateBuilder {
 public:
  explicit ObjectTemplateBuilder(v8::Isolate* isolate);
  // `type_name` names the class in "Illegal invocation" messages of the
  // methods added here; it must outlive the templates.
  ObjectTemplateBuilder(v8::Isolate* isolate, const char* type_name);
  ObjectTemplateBuilder(v8::Isolate* isolate,
                        const char* type_name,
                        v8::Local<v8::ObjectTemplate> tmpl);
  ObjectTemplateBuilder(const ObjectTemplateBuilder& other);
  ObjectTemplateBuilder& operator=(const ObjectTemplateBuilder& other);
  ~ObjectTemplateBuilder();

  // Templates hold only primitives and other templates: `val` must convert
  // to a primitive.
  template <typename T>
  ObjectTemplateBuilder& SetValue(std::string_view name, const T& val) {
    return SetImpl(name, ConvertToV8(isolate_, val));
  }

  template <typename F>
  ObjectTemplateBuilder& SetMethod(std::string_view name, const F& callback) {
    return SetImpl(name,
                   CreateFunctionTemplate(isolate_, callback,
                                          InvokerOptions{false, type_name_}));
  }

  template <typename G>
  ObjectTemplateBuilder& SetProperty(std::string_view name, const G& getter) {
    return SetPropertyImpl(
        name,
        CreateFunctionTemplate(isolate_, getter,
                               InvokerOptions{false, type_name_}),
        v8::Local<v8::FunctionTemplate>());
  }

  template <typename G, typename S>
  ObjectTemplateBuilder& SetProperty(std::string_view name,
                                     const G& getter,
                                     const S& setter) {
    return SetPropertyImpl(
        name,
        CreateFunctionTemplate(isolate_, getter,
                               InvokerOptions{false, type_name_}),
        CreateFunctionTemplate(isolate_, setter,
                               InvokerOptions{false, type_name_}));
  }

  // Returns the template and leaves the builder empty.
  v8::Local<v8::ObjectTemplate> Build();

  v8::Isolate* isolate() const { return isolate_; }

 private:
  ObjectTemplateBuilder& SetImpl(std::string_view name,
                                 v8::Local<v8::Data> val);
  ObjectTemplateBuilder& SetPropertyImpl(
      std::string_view name,
      v8::Local<v8::FunctionTemplate> getter,
      v8::Local<v8::FunctionTemplate> setter);

  v8::Isolate* isolate_;
  const char* type_name_ = nullptr;
  v8::Local<v8::ObjectTemplate> template_;
};

}  // namespace gin

#endif  // GIN_OBJECT_TEMPLATE_BUILDER_H_
