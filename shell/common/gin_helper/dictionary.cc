/*
 * Reads and writes properties of script objects for native code, and makes the copies through
 * which options are read. CopyOptions walks an options object once, running its getters then, so
 * later reads of the copied properties see stable values. Each copy carries a private mark that
 * points to its source: CopyOptions uses it to recognize a copy, and SetOnOptions to write to the
 * source as well. Failures in V8 come back as false or an empty handle, and the functions need an
 * entered context.
 */
#include "shell/common/gin_helper/dictionary.h"

namespace gin_helper {

namespace {

// Options nest no deeper than this (window options, their web
// preferences, and one level within those).
constexpr int kCopiedOptionLevels = 3;
// Prototypes beyond this many are no options' own.
constexpr int kCopiedPrototypes = 16;

// Where each copy of CopyOptions came from.
v8::Local<v8::Private> CopiedFromKey(v8::Isolate* isolate) {
  // ForApi gives the same key for the same name throughout the isolate, so a mark set by one call
  // is found by later ones. Scripts do not see private properties.
  return v8::Private::ForApi(isolate,
                             gin::StringToV8(isolate, "gin_helper::CopiedFrom"));
}

// Decides what is copied in depth. Functions, arrays and class instances are not plain and stay
// shared with the source. An object with a null prototype is plain, and a proxy counts as plain
// without a look at its prototype.
bool IsPlainObject(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  if (!value->IsObject() || value->IsFunction() || value->IsArray())
    return false;
  if (value->IsProxy())
    return true;
  v8::Local<v8::Value> prototype = value.As<v8::Object>()->GetPrototype();
  return prototype->IsNull() ||
         prototype == v8::Object::New(context->GetIsolate())->GetPrototype();
}

// `levels` counts this object too and also bounds cyclic options. For {a: {b: {c: {}}}} with 3
// levels, the outer object, a and b are copied, while c is reached with 1 level left and stays
// shared. A getter or proxy trap that throws ends the whole copy with an empty result.
v8::MaybeLocal<v8::Object> CopyObject(v8::Local<v8::Context> context,
                                      v8::Local<v8::Object> object,
                                      int levels) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> copy = v8::Object::New(isolate);
  if (!copy->SetPrivate(context, CopiedFromKey(isolate), object)
           .FromMaybe(false)) {
    return {};
  }
  // Every key a read by name finds: the object's own, then those of its
  // prototypes short of Object.prototype (a proxy's own only), the first
  // of a name winning. Index keys are left out: no option has one, and a
  // large typed array or Buffer given as options has millions.
  const v8::Local<v8::Value> object_prototype =
      v8::Object::New(isolate)->GetPrototype();
  v8::Local<v8::Object> holder = object;
  // The object itself takes the first of the 16 rounds, which leaves 15 for prototypes.
  for (int depth = 0; depth < kCopiedPrototypes; ++depth) {
    v8::Local<v8::Array> names;
    // The filter skips symbols but not non-enumerable names, so accessors declared in a class are
    // found on its prototype.
    if (!holder
             ->GetPropertyNames(context, v8::KeyCollectionMode::kOwnOnly,
                                v8::SKIP_SYMBOLS, v8::IndexFilter::kSkipIndices,
                                v8::KeyConversionMode::kConvertToString)
             .ToLocal(&names)) {
      return {};
    }
    for (uint32_t i = 0; i < names->Length(); ++i) {
      v8::Local<v8::Value> name;
      v8::Local<v8::Value> value;
      if (!names->Get(context, i).ToLocal(&name))
        return {};
      // With {show: false} on a prototype {show: true}, the name is met twice but copied once. A
      // failed check counts as present and skips the name.
      if (copy->HasOwnProperty(context, name.As<v8::Name>()).FromMaybe(true))
        continue;
      // Read from the object and not from the holder, so that a getter on a prototype runs with
      // the object as its receiver.
      if (!object->Get(context, name).ToLocal(&value))
        return {};
      if (levels > 1 && IsPlainObject(context, value)) {
        v8::Local<v8::Object> nested;
        if (!CopyObject(context, value.As<v8::Object>(), levels - 1)
                 .ToLocal(&nested)) {
          return {};
        }
        value = nested;
      }
      // Defines a plain data property without running setters, so an own key named "__proto__"
      // does not change the copy's prototype.
      if (!copy->CreateDataProperty(context, name.As<v8::Name>(), value)
               .FromMaybe(false)) {
        return {};
      }
    }
    if (holder->IsProxy())
      break;
    v8::Local<v8::Value> next = holder->GetPrototype();
    if (!next->IsObject() || next == object_prototype)
      break;
    holder = next.As<v8::Object>();
  }
  return copy;
}

}  // namespace

// `out` is left untouched on failure. Nested copies are marked too, so one passed here later is
// also taken as it is.
bool CopyOptions(v8::Isolate* isolate,
                 v8::Local<v8::Object> options,
                 Dictionary* out) {
  // A copy is taken as it is, with what was set on it since.
  if (options->HasPrivate(isolate->GetCurrentContext(), CopiedFromKey(isolate))
          .FromMaybe(false)) {
    *out = Dictionary(isolate, options);
    return true;
  }
  v8::Local<v8::Object> copy;
  if (!CopyObject(isolate->GetCurrentContext(), options, kCopiedOptionLevels)
           .ToLocal(&copy)) {
    return false;
  }
  *out = Dictionary(isolate, copy);
  return true;
}

// Finds inherited properties as well. An exception thrown by a proxy trap counts as absent.
bool Dictionary::Has(std::string_view key) const {
  if (object_.IsEmpty())
    return false;
  v8::Local<v8::String> v8_key = gin::StringToV8(isolate_, key);
  if (v8_key.IsEmpty())
    return false;
  return object_->Has(isolate_->GetCurrentContext(), v8_key).FromMaybe(false);
}

// Deleting a missing key succeeds. A key set by SetReadOnlyValue cannot be deleted, which gives
// false.
bool Dictionary::Delete(std::string_view key) {
  if (object_.IsEmpty())
    return false;
  v8::Local<v8::String> v8_key = gin::StringToV8(isolate_, key);
  if (v8_key.IsEmpty())
    return false;
  return object_->Delete(isolate_->GetCurrentContext(), v8_key)
      .FromMaybe(false);
}

// A key that holds undefined is present and goes on to GetValue; for an absent key `out` is not
// touched.
bool Dictionary::GetIfPresent(std::string_view key,
                              v8::Local<v8::Value>* out) const {
  if (!Has(key))
    return false;
  return GetValue(key, out);
}

// Defines the property directly, without running setters. The result is permanent: a second call
// with a different value gives false.
bool Dictionary::SetReadOnlyValue(std::string_view key,
                                  v8::Local<v8::Value> val) {
  if (object_.IsEmpty())
    return false;
  v8::Local<v8::String> v8_key = gin::StringToV8(isolate_, key);
  if (v8_key.IsEmpty())
    return false;
  return object_
      ->DefineOwnProperty(isolate_->GetCurrentContext(), v8_key, val,
                          static_cast<v8::PropertyAttribute>(
                              v8::ReadOnly | v8::DontDelete | v8::DontEnum))
      .FromMaybe(false);
}

// The mark is undefined instead of an object: CopyOptions sees a mark and takes the object as it
// is, while SetOnOptions finds no source to write to.
Dictionary CreateEmptyOptions(v8::Isolate* isolate) {
  v8::Local<v8::Object> options = v8::Object::New(isolate);
  options
      ->SetPrivate(isolate->GetCurrentContext(), CopiedFromKey(isolate),
                   v8::Undefined(isolate))
      .Check();
  return Dictionary(isolate, options);
}

bool SetOnOptions(v8::Isolate* isolate,
                  v8::Local<v8::Object> options,
                  std::string_view key,
                  v8::Local<v8::Value> value) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> name = gin::StringToV8(isolate, key);
  v8::Local<v8::Value> original;
  // The source is written first, and if that throws the copy stays unchanged. After setting width
  // to 2 on a copy of {width: 1}, both hold 2. An object without a mark yields undefined here and
  // is written alone.
  if (options->GetPrivate(context, CopiedFromKey(isolate)).ToLocal(&original) &&
      original->IsObject() &&
      original.As<v8::Object>()->Set(context, name, value).IsNothing()) {
    return false;
  }
  return options->Set(context, name, value).FromMaybe(false);
}

}  // namespace gin_helper
