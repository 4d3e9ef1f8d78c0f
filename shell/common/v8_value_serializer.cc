/*
 * Turns JavaScript values into byte streams for cloneable messages and back, by giving the
 * engine's structured-clone classes a delegate on each side. V8Serializer writes an envelope, the
 * engine's header and the value into its own vector, which grows as the engine asks for room.
 * V8Deserializer reads the same pieces in the same order and gives up with null at the first
 * mismatch. Native images pass through the two host-object hooks, so a change to their layout on
 * one side needs the same change on the other.
 */
#include "shell/common/v8_value_serializer.h"

#include <string.h>

#include <limits>
#include <utility>
#include <vector>

#include "base/no_destructor.h"
#include "base/unguessable_token.h"
#include "gin/converter.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "shell/common/api/kestrune_api_native_image.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "ui/gfx/image/bitmap_message_encoding.h"
#include "ui/gfx/image/image_skia.h"

namespace kestrune {

namespace {

constexpr uint8_t kVersionTag = 0xFF;
constexpr uint8_t kTrailerOffsetTag = 0xFE;
// Below kMinVersionWithTrailer, so streams written here go straight from the version to the
// engine's header.
constexpr uint32_t kEnvelopeVersion = 19;
// Envelopes from this version on carry a trailer-offset record.
constexpr uint32_t kMinVersionWithTrailer = 21;
constexpr size_t kTrailerOffsetRecordSize = 12;
constexpr uint8_t kNativeImageTag = 'i';

class V8Serializer : public v8::ValueSerializer::Delegate {
 public:
  explicit V8Serializer(v8::Isolate* isolate)
      : isolate_(isolate), serializer_(isolate, this) {}
  V8Serializer(const V8Serializer&) = delete;
  V8Serializer& operator=(const V8Serializer&) = delete;
  ~V8Serializer() override = default;

  bool Serialize(v8::Local<v8::Value> value, mojo::CloneableMessage* out) {
    v8::Local<v8::Context> context = isolate_->GetCurrentContext();
    gin_helper::MicrotasksScope microtasks_scope(
        isolate_, context->GetMicrotaskQueue(), true,
        v8::MicrotasksScope::kRunMicrotasks);
    WriteBlinkEnvelope(kEnvelopeVersion);
    serializer_.WriteHeader();
    bool wrote_value = false;
    if (!serializer_.WriteValue(context, value).To(&wrote_value) ||
        !wrote_value) {
      // A getter that throws and a value the engine refuses both end up here, and the calling
      // script sees this one message for either.
      isolate_->ThrowException(v8::Exception::Error(
          gin::StringToV8(isolate_, "An object could not be cloned.")));
      return false;
    }
    // ReallocateBufferMemory() stretched the vector to its full capacity, so it must be cut back
    // to the bytes really written: with a capacity of 64 and 40 bytes used, it shrinks to 40.
    // Otherwise the message would end in padding.
    std::pair<uint8_t*, size_t> buffer = serializer_.Release();
    DCHECK_EQ(buffer.first, data_.data());
    data_.resize(buffer.second);
    out->encoded_message = std::move(data_);
    out->sender_agent_cluster_id = GetEmbedderAgentClusterToken();
    return true;
  }

  // v8::ValueSerializer::Delegate:
  void ThrowDataCloneError(v8::Local<v8::String> message) override {
    isolate_->ThrowException(v8::Exception::Error(message));
  }

  // Objects that do not unwrap to a NativeImage go to the base delegate, which refuses them with
  // an exception. Returning Nothing stops the engine, and Serialize() then fails.
  v8::Maybe<bool> WriteHostObject(v8::Isolate* isolate,
                                  v8::Local<v8::Object> object) override {
    api::NativeImage* native_image =
        gin::UnwrapNative<api::NativeImage>(isolate, object);
    if (!native_image)
      return v8::ValueSerializer::Delegate::WriteHostObject(isolate, object);
    if (!WriteNativeImage(native_image->image().AsImageSkia())) {
      // Only 32-bit native-order bitmaps have an encoding.
      ThrowDataCloneError(
          gin::StringToV8(isolate, "An object could not be cloned."));
      return v8::Nothing<bool>();
    }
    return v8::Just(true);
  }

  // Compiled modules cannot travel in these messages; left to the engine,
  // one would be skipped without an error and corrupt the whole message.
  v8::Maybe<uint32_t> GetWasmModuleTransferId(
      v8::Isolate* isolate,
      v8::Local<v8::WasmModuleObject> module) override {
    ThrowDataCloneError(
        gin::StringToV8(isolate, "An object could not be cloned."));
    return v8::Nothing<uint32_t>();
  }

  // The first call comes with a null pointer, later ones with the vector's own storage. Resizing
  // keeps the bytes written so far but may move them, so the engine has to go on with the returned
  // pointer.
  void* ReallocateBufferMemory(void* old_buffer,
                               size_t size,
                               size_t* actual_size) override {
    DCHECK_EQ(old_buffer, data_.empty() ? nullptr : data_.data());
    data_.resize(size);
    // Let the engine use all the room the vector already has.
    data_.resize(data_.capacity());
    *actual_size = data_.size();
    return data_.data();
  }

  void FreeBufferMemory(void* buffer) override {
    DCHECK_EQ(buffer, data_.data());
    data_ = {};
  }

 private:
  void WriteBlinkEnvelope(uint32_t version) {
    serializer_.WriteRawBytes(&kVersionTag, 1);
    serializer_.WriteUint32(version);
  }

  // Writes the tag, the number of representations, then the scale, byte length and bytes of each.
  // Representations at 1x and 2x give 'i', 2, 1.0, length, bytes, 2.0, length, bytes.
  // ReadHostObject() takes the tag and ReadNativeImage() the rest, in this order.
  bool WriteNativeImage(const gfx::ImageSkia& image) {
    // Encode everything first so that a failure writes nothing.
    std::vector<gfx::ImageSkiaRep> reps = image.image_reps();
    std::vector<std::vector<uint8_t>> encoded;
    encoded.reserve(reps.size());
    for (const gfx::ImageSkiaRep& rep : reps) {
      std::optional<std::vector<uint8_t>> bytes = gfx::EncodeN32Bitmap(rep);
      if (!bytes)
        return false;
      encoded.push_back(std::move(*bytes));
    }
    serializer_.WriteRawBytes(&kNativeImageTag, 1);
    serializer_.WriteUint32(static_cast<uint32_t>(reps.size()));
    for (size_t i = 0; i < reps.size(); ++i) {
      serializer_.WriteDouble(reps[i].scale());
      serializer_.WriteUint32(static_cast<uint32_t>(encoded[i].size()));
      serializer_.WriteRawBytes(encoded[i].data(), encoded[i].size());
    }
    return true;
  }

  v8::Isolate* isolate_;
  // Must stay declared before serializer_: members are destroyed in reverse order, and after a
  // failed write the serializer's destructor still calls FreeBufferMemory(), which uses this
  // vector.
  std::vector<uint8_t> data_;
  v8::ValueSerializer serializer_;
};

// A scale read from a stream becomes a float that sizes are divided by:
// NaN, infinities, values beyond the float range and negative scales give
// no size at all. 0 stands for an unscaled representation.
bool IsUsableScale(double scale) {
  // NaN fails the first comparison, so it needs no test of its own; 1e39 passes the first and
  // fails the second.
  return scale >= 0 && scale <= std::numeric_limits<float>::max();
}

// The representation's size in points (pixels over scale) must be an int.
bool FitsInPoints(const gfx::ImageSkiaRep& rep) {
  // Dividing as doubles keeps huge quotients comparable: 1000 pixels at scale 1e-7 are 1e10
  // points, above the int limit of 2147483647, so the representation is refused.
  const double scale = rep.scale();
  const double limit = std::numeric_limits<int>::max();
  return rep.pixel_width() / scale <= limit &&
         rep.pixel_height() / scale <= limit;
}

// Reads one stream. It points into the caller's bytes instead of copying them, so they must
// outlive the object.
class V8Deserializer : public v8::ValueDeserializer::Delegate {
 public:
  V8Deserializer(v8::Isolate* isolate, base::span<const uint8_t> data)
      : isolate_(isolate),
        deserializer_(isolate, data.data(), data.size(), this) {}
  V8Deserializer(const V8Deserializer&) = delete;
  V8Deserializer& operator=(const V8Deserializer&) = delete;
  ~V8Deserializer() override = default;

  v8::Local<v8::Value> Deserialize() {
    v8::EscapableHandleScope scope(isolate_);
    v8::Local<v8::Context> context = isolate_->GetCurrentContext();
    bool read_header = false;
    v8::Local<v8::Value> value;
    if (!ReadBlinkEnvelope() ||
        !deserializer_.ReadHeader(context).To(&read_header) || !read_header ||
        !deserializer_.ReadValue(context).ToLocal(&value)) {
      // Null is a handle to a root of the isolate, not one made in this scope, so it needs no
      // Escape().
      return v8::Null(isolate_);
    }
    return scope.Escape(value);
  }

  // v8::ValueDeserializer::Delegate:
  v8::MaybeLocal<v8::Object> ReadHostObject(v8::Isolate* isolate) override {
    const void* tag = nullptr;
    if (!deserializer_.ReadRawBytes(1, &tag) ||
        *static_cast<const uint8_t*>(tag) != kNativeImageTag) {
      return v8::ValueDeserializer::Delegate::ReadHostObject(isolate);
    }
    v8::Local<v8::Object> image;
    if (!ReadNativeImage().ToLocal(&image))
      return v8::ValueDeserializer::Delegate::ReadHostObject(isolate);
    return image;
  }

 private:
  // Leaves the read position at the engine's header. Version 19 ends after the number; version 21
  // must also have the 0xFE tag and 12 more bytes, which are skipped without being interpreted.
  bool ReadBlinkEnvelope() {
    const void* tag = nullptr;
    uint32_t version = 0;
    if (!deserializer_.ReadRawBytes(1, &tag) ||
        *static_cast<const uint8_t*>(tag) != kVersionTag ||
        !deserializer_.ReadUint32(&version)) {
      return false;
    }
    if (version >= kMinVersionWithTrailer) {
      const void* record = nullptr;
      if (!deserializer_.ReadRawBytes(1, &tag) ||
          *static_cast<const uint8_t*>(tag) != kTrailerOffsetTag ||
          !deserializer_.ReadRawBytes(kTrailerOffsetRecordSize, &record)) {
        return false;
      }
    }
    return true;
  }

  v8::MaybeLocal<v8::Object> ReadNativeImage() {
    uint32_t count = 0;
    if (!deserializer_.ReadUint32(&count))
      return {};
    gfx::ImageSkia image_skia;
    // A count larger than the data can satisfy ends at the first read that runs out of bytes, and
    // no memory is reserved from it. A count of 0 gives an image without representations.
    for (uint32_t i = 0; i < count; ++i) {
      double scale = 0;
      uint32_t length = 0;
      const void* bytes = nullptr;
      if (!deserializer_.ReadDouble(&scale) ||
          !deserializer_.ReadUint32(&length) ||
          !deserializer_.ReadRawBytes(length, &bytes)) {
        return {};
      }
      // Has to come before the cast below, because converting a double beyond the float range to
      // float is undefined.
      if (!IsUsableScale(scale))
        return {};
      gfx::ImageSkiaRep rep = gfx::DecodeN32Bitmap(
          base::make_span(static_cast<const uint8_t*>(bytes), length),
          static_cast<float>(scale));
      if (rep.is_null() || !FitsInPoints(rep))
        return {};
      image_skia.AddRepresentation(rep);
    }
    gin::Handle<api::NativeImage> handle =
        api::NativeImage::Create(isolate_, gfx::Image(image_skia));
    if (handle.IsEmpty())
      return {};
    return handle.ToV8().As<v8::Object>();
  }

  v8::Isolate* isolate_;
  v8::ValueDeserializer deserializer_;
};

}  // namespace

bool SerializeV8Value(v8::Isolate* isolate,
                      v8::Local<v8::Value> value,
                      mojo::CloneableMessage* out) {
  return V8Serializer(isolate).Serialize(value, out);
}

bool CheckMessageSize(v8::Isolate* isolate, size_t num_bytes) {
  if (num_bytes <= mojo::kMaxEncodedValueBytes)
    return true;
  isolate->ThrowException(v8::Exception::Error(
      gin::StringToV8(isolate, mojo::MessageTooLargeError(num_bytes))));
  return false;
}

v8::Local<v8::Value> DeserializeV8Value(v8::Isolate* isolate,
                                        const mojo::CloneableMessage& in) {
  return DeserializeV8Value(isolate, base::make_span(in.encoded_message));
}

v8::Local<v8::Value> DeserializeV8Value(v8::Isolate* isolate,
                                        base::span<const uint8_t> data) {
  return V8Deserializer(isolate, data).Deserialize();
}

// NoDestructor keeps the token from being destroyed at exit, so the returned reference stays valid
// for the life of the process.
const base::UnguessableToken& GetEmbedderAgentClusterToken() {
  static const base::NoDestructor<base::UnguessableToken> token(
      base::UnguessableToken::Create());
  return *token;
}

}  // namespace kestrune
