/*
 * Writes named entries into one V8 object template. Both setters turn the name into an
 * internalized string, store the entry and return the builder so that calls chain. Build hands the
 * template over and ends the chain.
 */
#include "shell/common/gin_helper/object_template_builder.h"

#include "base/check.h"

namespace gin_helper {

ObjectTemplateBuilder::ObjectTemplateBuilder(
    v8::Isolate* isolate,
    v8::Local<v8::ObjectTemplate> templ,
    int flags)
    : isolate_(isolate), template_(templ), flags_(flags) {}

ObjectTemplateBuilder::ObjectTemplateBuilder(
    const ObjectTemplateBuilder& other) = default;

ObjectTemplateBuilder& ObjectTemplateBuilder::operator=(
    const ObjectTemplateBuilder& other) = default;

ObjectTemplateBuilder::~ObjectTemplateBuilder() = default;

ObjectTemplateBuilder& ObjectTemplateBuilder::SetImpl(std::string_view name,
                                                      v8::Local<v8::Data> val) {
  CHECK(!template_.IsEmpty()) << "builder used after Build()";
  template_->Set(gin::StringToSymbol(isolate_, name), val);
  return *this;
}

ObjectTemplateBuilder& ObjectTemplateBuilder::SetPropertyImpl(
    std::string_view name,
    v8::Local<v8::FunctionTemplate> getter,
    v8::Local<v8::FunctionTemplate> setter) {
  CHECK(!template_.IsEmpty()) << "builder used after Build()";
  // With an empty `setter` the property is read-only: strict-mode code that assigns to it gets a
  // TypeError.
  template_->SetAccessorProperty(gin::StringToSymbol(isolate_, name), getter,
                                 setter);
  return *this;
}

v8::Local<v8::ObjectTemplate> ObjectTemplateBuilder::Build() {
  v8::Local<v8::ObjectTemplate> result = template_;
  // Clears this builder only; a copy made earlier still refers to the same template.
  template_.Clear();
  return result;
}

}  // namespace gin_helper
