/*
 * Tests V8 value serialization by turning script results or wrapped images into bytes, reading
 * them back and checking the copy from script or C++. The fixture's serialize helpers return the
 * encoded bytes, and the deserialize helper publishes its result as the global `r`, which later
 * script checks read. Each deserialization overwrites `r`, so a check has to run before the next
 * read. Failure tests edit valid streams at fixed byte positions, which ties them to the exact
 * wire layout.
 */
#include "shell/common/v8_value_serializer.h"

#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gin/wrappable.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "shell/common/api/kestrune_api_native_image.h"
#include "ui/gfx/image/image_skia.h"

namespace kestrune {
namespace {

// Helpers shared by the tests. They report failures with EXPECT, not ASSERT, where they return a
// value, because gtest's fatal assertions need a function returning void.
class V8ValueSerializerTest : public gin::V8Test {
 protected:
  // Serializes the completion value of `source`; the bytes, or nullopt when
  // serialization failed (its exception text then in *error).
  std::optional<std::vector<uint8_t>> SerializeScript(
      std::string_view source,
      std::string* error = nullptr) {
    // Holds the script's result until SerializeValue has finished. Only plain bytes leave this
    // function, so no V8 handle outlives the scope.
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> value = RunScript(source);
    EXPECT_FALSE(value.IsEmpty()) << source;
    return SerializeValue(value, error);
  }

  // Checks both outcomes of the serializer: a failure has to leave an exception pending, and a
  // success has to leave none and stamp the message with this process's agent cluster token.
  std::optional<std::vector<uint8_t>> SerializeValue(
      v8::Local<v8::Value> value,
      std::string* error = nullptr) {
    // Catches the clone error here, so it does not stay pending in the isolate and disturb the
    // scripts a test runs afterwards.
    v8::TryCatch try_catch(isolate());
    mojo::CloneableMessage message;
    // A marker byte, so that a failed write that cleared or partly filled the message would show
    // up in the comparison below.
    message.encoded_message = {0xAB};
    if (!SerializeV8Value(isolate(), value, &message)) {
      EXPECT_TRUE(try_catch.HasCaught());
      // A failed write leaves the message alone.
      EXPECT_EQ(std::vector<uint8_t>{0xAB}, message.encoded_message);
      if (error) {
        *error = gin::V8ToString(
            isolate(),
            try_catch.Exception()->ToString(context()).ToLocalChecked());
      }
      return std::nullopt;
    }
    EXPECT_FALSE(try_catch.HasCaught());
    EXPECT_EQ(GetEmbedderAgentClusterToken(), message.sender_agent_cluster_id);
    EXPECT_FALSE(message.sender_agent_cluster_id.is_empty());
    return std::move(message.encoded_message);
  }

  // Deserializes `bytes` into the global `r`; returns whether the result was
  // null and whether an exception was left pending.
  struct ReadResult {
    bool is_null = false;
    bool threw = false;
  };
  // Stores the value even when reading failed, in which case `r` is null. The pending exception is
  // recorded first, and the TryCatch then drops it on return.
  ReadResult Deserialize(const std::vector<uint8_t>& bytes) {
    v8::HandleScope scope(isolate());
    v8::TryCatch try_catch(isolate());
    v8::Local<v8::Value> value =
        DeserializeV8Value(isolate(), base::make_span(bytes));
    // Failure is reported as a JavaScript null and not as an empty handle, so IsNull() can be
    // called in every case.
    EXPECT_FALSE(value.IsEmpty());
    ReadResult result{value->IsNull(), try_catch.HasCaught()};
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), "r"), value)
        .Check();
    return result;
  }

  // Builds a bitmap whose contents depend on position and seed, so swapped rows, swapped columns
  // or mixed-up representations give different bytes.
  static gfx::ImageSkiaRep MakeRep(int width,
                                   int height,
                                   float scale,
                                   uint32_t seed) {
    gfx::ImageSkiaRep rep =
        gfx::ImageSkiaRep::CreateARGB32(width, height, scale);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The OR forces the top byte to 0xFF whatever the sum carries into it, so each pixel is
        // opaque.
        uint32_t pixel = 0xFF000000u | (seed * 2654435761u + x * 977 + y);
        memcpy(rep.pixels() + y * rep.row_bytes() + x * 4, &pixel, 4);
      }
    }
    // Cairo has to be told about pixels written directly to memory, or it may go on using stale
    // cached contents.
    cairo_surface_mark_dirty(rep.surface());
    return rep;
  }

  // Copies width * 4 bytes from each row and skips any stride padding, whose contents are not part
  // of the image.
  static std::vector<uint8_t> PixelsOf(const gfx::ImageSkiaRep& rep) {
    std::vector<uint8_t> out;
    for (int y = 0; y < rep.pixel_height(); ++y) {
      const uint8_t* row = rep.pixels() + y * rep.row_bytes();
      out.insert(out.end(), row, row + rep.pixel_width() * 4);
    }
    return out;
  }
};

TEST_F(V8ValueSerializerTest, RoundTripsValuesBehindTheEnvelope) {
  // The self-referencing object is checked by identity, since JSON.stringify would throw on a
  // cycle.
  struct Case {
    const char* source;
    // Evaluated with the read-back value in `r`; must give true.
    const char* check;
  } cases[] = {
      {"42", "r === 42"},
      {"'h\\u00e9llo'", "r === 'h\\u00e9llo'"},
      {"({a: [1, {b: null}], c: 'x'})",
       "JSON.stringify(r) === '{\"a\":[1,{\"b\":null}],\"c\":\"x\"}'"},
      {"new Map([[1, 'one']])", "r instanceof Map && r.get(1) === 'one'"},
      {"new Uint8Array([1, 2, 3])",
       "r instanceof Uint8Array && r.join() === '1,2,3'"},
      {"(() => { const o = {}; o.self = o; return o; })()", "r.self === r"},
      {"undefined", "r === undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::optional<std::vector<uint8_t>> bytes = SerializeScript(c.source);
    ASSERT_TRUE(bytes);
    // Guards the four fixed indexes below: two bytes of envelope (FF 13), then the engine's own
    // header (FF 0F).
    ASSERT_GE(bytes->size(), 4u);
    EXPECT_EQ(0xFF, (*bytes)[0]);
    EXPECT_EQ(0x13, (*bytes)[1]);
    EXPECT_EQ(0xFF, (*bytes)[2]);
    EXPECT_EQ(0x0F, (*bytes)[3]);
    ReadResult read = Deserialize(*bytes);
    EXPECT_FALSE(read.threw);
    EXPECT_EQ("true", RunScriptToString(c.check));
  }
}

// Covers a function, a method inside an object, a symbol and a function inside an array, so nested
// failures must surface with the same text as top-level ones.
TEST_F(V8ValueSerializerTest, UncloneableValuesThrowTheCloneError) {
  for (const char* source :
       {"(function f() {})", "({f() {}})", "Symbol('s')", "[1, () => 2]"}) {
    SCOPED_TRACE(source);
    std::string error;
    EXPECT_FALSE(SerializeScript(source, &error));
    EXPECT_EQ("Error: An object could not be cloned.", error);
  }
}

TEST_F(V8ValueSerializerTest, EnvelopeVariants) {
  std::optional<std::vector<uint8_t>> bytes = SerializeScript("'payload'");
  ASSERT_TRUE(bytes);
  // Drops the two envelope bytes and keeps the engine header and payload, so other envelopes can
  // be put in front of the same body.
  const std::vector<uint8_t> body(bytes->begin() + 2, bytes->end());

  auto with_envelope = [&](std::vector<uint8_t> envelope) {
    envelope.insert(envelope.end(), body.begin(), body.end());
    return envelope;
  };
  std::vector<uint8_t> trailer = {0xFE};
  // Grows the one-byte vector to 13: the tag FE followed by twelve 07 bytes. The untagged variant
  // starts from the second byte and so has only those twelve.
  trailer.resize(13, 0x07);
  std::vector<uint8_t> v21 = {0xFF, 0x15};
  v21.insert(v21.end(), trailer.begin(), trailer.end());
  std::vector<uint8_t> v21_without_tag = {0xFF, 0x15};
  v21_without_tag.insert(v21_without_tag.end(), trailer.begin() + 1,
                         trailer.end());

  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    bool readable;
  } cases[] = {
      {"as written", *bytes, true},
      {"older envelope", with_envelope({0xFF, 0x11}), true},
      {"v21 with trailer record", with_envelope(v21), true},
      {"v21 without trailer tag", with_envelope(v21_without_tag), false},
      {"v21 with truncated trailer", {0xFF, 0x15, 0xFE, 0x00, 0x00}, false},
      {"first byte not the tag", with_envelope({0x00, 0x13}), false},
      {"engine header missing", {0xFF, 0x13}, false},
      {"unterminated varint", {0xFF, 0x93}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult read = Deserialize(c.stream);
    // The payload is a string, so a null result can only mean that the stream was refused.
    EXPECT_EQ(!c.readable, read.is_null);
    if (c.readable) {
      EXPECT_EQ("true", RunScriptToString("r === 'payload'"));
    }
  }
}

TEST_F(V8ValueSerializerTest, NativeImagesRoundTripWithTheirScales) {
  v8::HandleScope scope(isolate());
  gfx::ImageSkia image_skia;
  // 3x2 pixels at scale 1 and 6x4 at scale 2 describe the same 3x2 size in points.
  image_skia.AddRepresentation(MakeRep(3, 2, 1.0f, 1));
  image_skia.AddRepresentation(MakeRep(6, 4, 2.0f, 2));
  gin::Handle<api::NativeImage> image =
      api::NativeImage::Create(isolate(), gfx::Image(image_skia));
  ASSERT_FALSE(image.IsEmpty());
  context()
      ->Global()
      ->Set(context(), gin::StringToV8(isolate(), "image"), image.ToV8())
      .Check();

  std::optional<std::vector<uint8_t>> bytes =
      SerializeScript("({list: [image, image], n: 1})");
  ASSERT_TRUE(bytes);
  ReadResult read = Deserialize(*bytes);
  ASSERT_FALSE(read.is_null);
  // The same image appears twice in the list, and both places must still refer to one object after
  // reading.
  EXPECT_EQ("true", RunScriptToString("r.list[0] === r.list[1] && r.n === 1"));

  v8::Local<v8::Value> copy_value = RunScript("r.list[0]");
  api::NativeImage* copy =
      gin::UnwrapNative<api::NativeImage>(isolate(), copy_value);
  ASSERT_TRUE(copy);
  // A new native object is expected, not a wrapper that leads back to the original.
  EXPECT_NE(copy, image.get());
  std::vector<gfx::ImageSkiaRep> reps =
      copy->image().AsImageSkia().image_reps();
  std::vector<gfx::ImageSkiaRep> originals = image_skia.image_reps();
  // Stops before the loop, which pairs representations by index and therefore also relies on their
  // order being kept.
  ASSERT_EQ(2u, reps.size());
  for (size_t i = 0; i < reps.size(); ++i) {
    const gfx::ImageSkiaRep& original = originals[i];
    EXPECT_EQ(original.scale(), reps[i].scale());
    EXPECT_EQ(original.pixel_size(), reps[i].pixel_size());
    EXPECT_EQ(PixelsOf(original), PixelsOf(reps[i]));
  }

  // No representations at all: an empty image comes back.
  gin::Handle<api::NativeImage> empty =
      api::NativeImage::CreateEmpty(isolate());
  bytes = SerializeValue(empty.ToV8());
  ASSERT_TRUE(bytes);
  read = Deserialize(*bytes);
  ASSERT_FALSE(read.is_null);
  api::NativeImage* empty_copy =
      gin::UnwrapNative<api::NativeImage>(isolate(), RunScript("r"));
  ASSERT_TRUE(empty_copy);
  EXPECT_TRUE(empty_copy->image().IsEmpty());
}

TEST_F(V8ValueSerializerTest, ImagesWithoutAnEncodingFailToSerialize) {
  v8::HandleScope scope(isolate());
  // An A8 surface holds one alpha byte per pixel, unlike the 32-bit ARGB bitmaps used by the other
  // tests.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
  gfx::ImageSkia image_skia(gfx::ImageSkiaRep(surface, 1.0f));
  // Gives up this function's own reference. Cairo surfaces are reference counted, so the image
  // depends on the reference it holds itself.
  cairo_surface_destroy(surface);
  gin::Handle<api::NativeImage> image =
      api::NativeImage::Create(isolate(), gfx::Image(image_skia));
  std::string error;
  EXPECT_FALSE(SerializeValue(image.ToV8(), &error));
  EXPECT_EQ("Error: An object could not be cloned.", error);
}

TEST_F(V8ValueSerializerTest, BadHostObjectsReadAsNull) {
  v8::HandleScope scope(isolate());
  gin::Handle<api::NativeImage> image = api::NativeImage::Create(
      isolate(), gfx::Image(gfx::ImageSkia(MakeRep(2, 2, 1.0f, 7))));
  std::optional<std::vector<uint8_t>> good = SerializeValue(image.ToV8());
  ASSERT_TRUE(good);
  // FF 13 FF 0F, the engine's host-object tag '\', then ours.
  ASSERT_EQ('\\', (*good)[4]);
  // Pins the layout that the edits below rely on, so a format change fails here instead of
  // corrupting some unrelated byte.
  ASSERT_EQ('i', (*good)[5]);

  std::vector<uint8_t> other_tag = *good;
  other_tag[5] = 'x';
  // Removes nine bytes, more than two four-byte pixels, so the bitmap data ends before its
  // declared length.
  std::vector<uint8_t> truncated(good->begin(), good->end() - 9);
  // The bitmap's width (offset 24 + 12 of the bitmap bytes) made wrong, so
  // the pixel count no longer matches.
  std::vector<uint8_t> bad_bitmap = *good;
  // Envelope 4, tags 2, count 1, scale 8, byte-count varint (1 or 2 bytes).
  size_t bitmap_start = 4 + 2 + 1 + 8 + ((*good)[15] & 0x80 ? 2 : 1);
  // Turns the width from 2 into 3: with height 2 the header then claims 6 pixels while 4 are
  // stored.
  bad_bitmap[bitmap_start + 24 + 12] = 3;
  // The scale (8 bytes after the representation count) replaced; only
  // scales that give the image a size are representations.
  auto with_scale = [&](double scale) {
    std::vector<uint8_t> stream = *good;
    // Offset 7 is envelope 4 + tags 2 + count 1. It is not aligned for a double, hence memcpy.
    memcpy(stream.data() + 7, &scale, sizeof(scale));
    return stream;
  };

  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
  } cases[] = {
      {"other host-object tag", other_tag},
      {"truncated bitmap", truncated},
      {"inconsistent bitmap", bad_bitmap},
      {"scale NaN", with_scale(std::numeric_limits<double>::quiet_NaN())},
      {"scale infinite", with_scale(std::numeric_limits<double>::infinity())},
      {"scale beyond float", with_scale(1e300)},
      {"scale negative", with_scale(-2.0)},
      // 2 pixels at this scale would be more points than an int holds.
      {"scale tiny", with_scale(1e-30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult read = Deserialize(c.stream);
    EXPECT_TRUE(read.is_null);
  }
  // The unknown tag is refused by the engine's own reader: a clone error.
  ReadResult read = Deserialize(other_tag);
  EXPECT_TRUE(read.threw);
  // The unedited stream still reads after all the refusals, so the nulls came from the edits and
  // no failure lingers in the isolate.
  EXPECT_FALSE(Deserialize(*good).is_null);
}

}  // namespace
}  // namespace kestrune
