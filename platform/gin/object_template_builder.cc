/*
 * Collects named entries into one V8 object template through chained calls and hands the template
 * over at the end. The typed setters in the class turn values and callables into V8 data first,
 * then meet in SetImpl() and SetPropertyImpl(), which write to the template at once. Build() ends
 * the chain: after it, both refuse further entries.
 */
#include "gin/object_template_builder.h"

#include "base/check.h"

namespace gin {

ObjectTemplateBuilder::ObjectTemplateBuilder(v8::Isolate* isolate)
    : ObjectTemplateBuilder(isolate, nullptr) {}

ObjectTemplateBuilder::ObjectTemplateBuilder(v8::Isolate* isolate,
                                             const char* type_name)
    : ObjectTemplateBuilder(isolate,
                            type_name,
                            v8::ObjectTemplate::New(isolate)) {}

ObjectTemplateBuilder::ObjectTemplateBuilder(v8::Isolate* isolate,
                                             const char* type_name,
                                             v8::Local<v8::ObjectTemplate> tmpl)
    : isolate_(isolate), type_name_(type_name), template_(tmpl) {}

ObjectTemplateBuilder::ObjectTemplateBuilder(
    const ObjectTemplateBuilder& other) = default;

ObjectTemplateBuilder& ObjectTemplateBuilder::operator=(
    const ObjectTemplateBuilder& other) = default;

ObjectTemplateBuilder::~ObjectTemplateBuilder() = default;

// The handle is copied out before the member is cleared, so a second call returns an empty handle.
// A copy of the builder made earlier still refers to the same template and can go on changing it.
v8::Local<v8::ObjectTemplate> ObjectTemplateBuilder::Build() {
  v8::Local<v8::ObjectTemplate> result = template_;
  template_.Clear();
  return result;
}

ObjectTemplateBuilder& ObjectTemplateBuilder::SetImpl(std::string_view name,
                                                      v8::Local<v8::Data> val) {
  CHECK(!template_.IsEmpty()) << "builder used after Build()";
  template_->Set(StringToSymbol(isolate_, name), val);
  return *this;
}

ObjectTemplateBuilder& ObjectTemplateBuilder::SetPropertyImpl(
    std::string_view name,
    v8::Local<v8::FunctionTemplate> getter,
    v8::Local<v8::FunctionTemplate> setter) {
  CHECK(!template_.IsEmpty()) << "builder used after Build()";
  // An empty `setter`, as the getter-only SetProperty() passes, makes the property read-only:
  // assigning to it throws in strict mode and is ignored otherwise.
  template_->SetAccessorProperty(StringToSymbol(isolate_, name), getter,
                                 setter);
  return *this;
}

}  // namespace gin
