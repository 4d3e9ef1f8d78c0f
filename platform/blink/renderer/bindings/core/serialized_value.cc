// Built without RTTI: it subclasses a V8 interface, and the platform's V8
// is built without it.
#include "blink/renderer/bindings/core/serialized_value.h"

#include <cstdlib>
#include <string>

#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/fileapi/blob.h"
#include "blink/renderer/core/fileapi/file.h"

namespace blink {
namespace bindings {

namespace {

// Blobs and files travel with their bytes (the tags of the host objects
// written below).
enum HostObjectTag : uint32_t { kBlobTag = 1, kFileTag = 2 };

// The size goes first, so the bytes may hold nulls and need no terminator; ReadString expects this
// order.
void WriteString(v8::ValueSerializer& serializer, const std::string& s) {
  serializer.WriteUint64(s.size());
  serializer.WriteRawBytes(s.data(), s.size());
}

bool ReadString(v8::ValueDeserializer& deserializer, std::string* out) {
  uint64_t size = 0;
  const void* data = nullptr;
  // ReadRawBytes checks the size against what is left.
  if (!deserializer.ReadUint64(&size) ||
      !deserializer.ReadRawBytes(static_cast<size_t>(size), &data))
    return false;
  // `data` points into the deserializer's own buffer, so the bytes are copied out.
  out->assign(static_cast<const char*>(data), static_cast<size_t>(size));
  return true;
}

// Callbacks V8 makes while writing a value: they word failures as DataCloneError with the caller's
// prefix, and write blobs. The context is held by reference, so it must outlive the delegate.
class Delegate final : public v8::ValueSerializer::Delegate {
 public:
  Delegate(v8::Isolate* isolate, const ExceptionContext& context)
      : isolate_(isolate), context_(context) {}
  // The serializer's constructor needs the delegate, so the pointer back can be set only once both
  // exist. Until then WriteHostObject refuses every object.
  void set_serializer(v8::ValueSerializer* serializer) {
    serializer_ = serializer;
  }
  void ThrowDataCloneError(v8::Local<v8::String> message) override {
    ThrowDOMException(isolate_, DOMExceptionCode::kDataCloneError,
                      ErrorPrefix(context_) + ToStdString(isolate_, message));
  }
  v8::Maybe<bool> WriteHostObject(v8::Isolate* isolate,
                                  v8::Local<v8::Object> object) override {
    auto* blob = static_cast<Blob*>(
        WrapperStore::ToScriptWrappable(object, &kBlobWrapperTypeInfo));
    // Other engine objects (nodes, windows...) do not clone; V8's own
    // answer would be a plain Error where pages expect DataCloneError.
    if (!blob || !serializer_) {
      // A known type is named, as in "Window object could not be cloned."; without one the text is
      // "An object could not be cloned."
      const WrapperTypeInfo* type = WrapperStore::TypeOf(object);
      ThrowDOMException(isolate_, DOMExceptionCode::kDataCloneError,
                        ErrorPrefix(context_) +
                            (type ? type->interface_name : "An") +
                            " object could not be cloned.");
      return v8::Nothing<bool>();
    }
    WriteBlobHostObject(*serializer_, object);
    return v8::Just(true);
  }

 private:
  v8::Isolate* isolate_;
  const ExceptionContext& context_;
  v8::ValueSerializer* serializer_ = nullptr;
};

}  // namespace

// Writes the tag, the type and the bytes, then for a file its name, time and relative path.
// ReadBlobHostObject reads the same fields in the same order, so the two have to change together.
// False means that nothing was written, and the caller may still write the object in its own way.
bool WriteBlobHostObject(v8::ValueSerializer& serializer,
                         v8::Local<v8::Object> object) {
  auto* blob = static_cast<Blob*>(
      WrapperStore::ToScriptWrappable(object, &kBlobWrapperTypeInfo));
  if (!blob) return false;
  // The lookup above asks for a Blob, so this test is what makes the cast to File below valid.
  const bool is_file = blob->GetWrapperTypeInfo() == &kFileWrapperTypeInfo;
  serializer.WriteUint32(is_file ? kFileTag : kBlobTag);
  WriteString(serializer, blob->type());
  WriteString(serializer, std::string(blob->bytes()));
  if (is_file) {
    auto* file = static_cast<File*>(blob);
    WriteString(serializer, file->name());
    // The time travels as a double, which is exact for whole numbers up to 2^53, and the reader
    // casts it back to int64_t.
    serializer.WriteDouble(static_cast<double>(file->lastModified()));
    WriteString(serializer, file->webkitRelativePath());
  }
  return true;
}

bool IsBlobHostObjectTag(uint32_t tag) {
  return tag == kBlobTag || tag == kFileTag;
}

// The caller has already read the tag, so the deserializer must stand at the type string. An
// unknown tag, data that ends early or a failed wrapping throws an Error and gives an empty
// handle.
v8::MaybeLocal<v8::Object> ReadBlobHostObject(v8::Isolate* isolate,
                                              v8::ValueDeserializer& deserializer,
                                              uint32_t tag) {
  auto fail = [&]() {
    isolate->ThrowException(v8::Exception::Error(
        V8String(isolate, "Unable to deserialize cloned data.")));
    return v8::MaybeLocal<v8::Object>();
  };
  std::string type, bytes;
  if (!IsBlobHostObjectTag(tag) || !ReadString(deserializer, &type) ||
      !ReadString(deserializer, &bytes))
    return fail();
  scoped_refptr<Blob> blob;
  if (tag == kFileTag) {
    std::string name, relative_path;
    double last_modified = 0;
    if (!ReadString(deserializer, &name) ||
        !deserializer.ReadDouble(&last_modified) ||
        !ReadString(deserializer, &relative_path))
      return fail();
    blob = File::Create(std::move(bytes), std::move(name), type,
                        static_cast<int64_t>(last_modified),
                        std::move(relative_path));
  } else {
    blob = Blob::Create(std::move(bytes), type);
  }
  // `blob` keeps its reference while the wrapper is made in the current context.
  v8::Local<v8::Value> wrapper = ToV8(isolate, blob.get());
  if (wrapper.IsEmpty() || !wrapper->IsObject()) return fail();
  return wrapper.As<v8::Object>();
}

namespace {

// Reads the host objects met inside a value. It takes the tag itself and leaves the remaining
// fields to ReadBlobHostObject. Just the two blob tags are known here, so data holding host
// objects with other tags fails.
class ReadDelegate final : public v8::ValueDeserializer::Delegate {
 public:
  void set_deserializer(v8::ValueDeserializer* deserializer) {
    deserializer_ = deserializer;
  }
  v8::MaybeLocal<v8::Object> ReadHostObject(v8::Isolate* isolate) override {
    uint32_t tag = 0;
    if (!deserializer_ || !deserializer_->ReadUint32(&tag) ||
        !IsBlobHostObjectTag(tag))
      return Fail(isolate);
    return ReadBlobHostObject(isolate, *deserializer_, tag);
  }

 private:
  v8::MaybeLocal<v8::Object> Fail(v8::Isolate* isolate) {
    isolate->ThrowException(v8::Exception::Error(
        V8String(isolate, "Unable to deserialize cloned data.")));
    return v8::MaybeLocal<v8::Object>();
  }
  v8::ValueDeserializer* deserializer_ = nullptr;
};

}  // namespace

bool SerializeValue(v8::Isolate* isolate, v8::Local<v8::Value> value,
                    const ExceptionContext& context,
                    std::vector<uint8_t>* out) {
  Delegate delegate(isolate, context);
  v8::ValueSerializer serializer(isolate, &delegate);
  delegate.set_serializer(&serializer);
  serializer.WriteHeader();
  // `out` is assigned only after this succeeds, so on failure it keeps its old contents.
  if (!serializer.WriteValue(isolate->GetCurrentContext(), value)
           .FromMaybe(false))
    return false;
  // Release gives up ownership of the buffer. The delegate does not replace V8's default
  // allocation, which uses realloc, so free() is the matching call once the bytes are copied.
  std::pair<uint8_t*, size_t> data = serializer.Release();
  out->assign(data.first, data.first + data.second);
  free(data.first);
  return true;
}

v8::Local<v8::Value> DeserializeValue(v8::Isolate* isolate,
                                      const std::vector<uint8_t>& bytes) {
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Exceptions raised while reading, those of ReadDelegate included, end with this scope. The
  // caller sees null instead, and cannot tell it from a null that was serialized.
  v8::TryCatch try_catch(isolate);
  ReadDelegate delegate;
  v8::ValueDeserializer deserializer(isolate, bytes.data(), bytes.size(),
                                     &delegate);
  delegate.set_deserializer(&deserializer);
  v8::Local<v8::Value> value;
  // The header comes first because it tells the deserializer which format version the value is in.
  if (!deserializer.ReadHeader(context).FromMaybe(false) ||
      !deserializer.ReadValue(context).ToLocal(&value))
    return scope.Escape(v8::Null(isolate).As<v8::Value>());
  return scope.Escape(value);
}

}  // namespace bindings
}  // namespace blink
