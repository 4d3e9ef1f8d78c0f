// NativeImage, and process._linkedBinding("kestrune_common_native_image"):
// the `nativeImage` object that makes them.

#include "shell/common/api/kestrune_api_native_image.h"

#include <string.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "base/base64.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/threading/thread_restrictions.h"
#include "gin/arguments.h"
#include "gin/converter_base.h"
#include "gin/object_template_builder.h"
#include "net/base/data_url.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/node_bindings.h"
#include "node_buffer.h"
#include "shell/common/node_includes.h"
#include "shell/common/skia_util.h"
#include "ui/gfx/codec/jpeg_codec.h"
#include "ui/gfx/codec/png_codec.h"
#include "ui/gfx/image/image_operations.h"
#include "url/gurl.h"

namespace kestrune::api {

namespace {

// Ends in the comma that separates header from data, so the base64 text can be appended directly.
constexpr std::string_view kDataURLPrefix = "data:image/png;base64,";

// The Buffer gets its own copy, so callers may pass memory that is freed as soon as they return.
// An empty handle comes back when Node cannot make the Buffer.
v8::Local<v8::Value> CopyToBuffer(v8::Isolate* isolate,
                                  const uint8_t* data,
                                  size_t size) {
  v8::Local<v8::Object> buffer;
  if (!node::Buffer::Copy(isolate, reinterpret_cast<const char*>(data), size)
           .ToLocal(&buffer)) {
    return v8::Local<v8::Value>();
  }
  return buffer;
}

// With size 0 nothing is read through the null pointer. Methods return this where there are no
// pixels or encoding fails, so scripts still receive a Buffer.
v8::Local<v8::Value> EmptyBuffer(v8::Isolate* isolate) {
  return CopyToBuffer(isolate, nullptr, 0);
}

// The `scaleFactor` of an optional options object; 1 when the argument is
// missing, not an object, or holds no number there.
float ScaleFactorOption(gin::Arguments* args) {
  float scale = 1.0f;
  // PeekNext leaves the argument in place, so asking for the scale does not shift what is read
  // afterwards.
  v8::Local<v8::Value> next = args->PeekNext();
  if (!next.IsEmpty() && next->IsObject()) {
    gin_helper::Dictionary options(args->isolate(), next.As<v8::Object>());
    options.Get("scaleFactor", &scale);
  }
  return scale;
}

// A property that counts only when it holds a 32-bit integer, as a plain
// data dictionary reads it.
std::optional<int> IntegerOption(const gin_helper::Dictionary& options,
                                 std::string_view key) {
  v8::Local<v8::Value> value;
  // A string such as "100" or a fraction such as 100.5 counts as absent. Resize depends on this
  // difference between absent and given when it derives the other side.
  if (!options.Get(key, &value) || !value->IsInt32())
    return std::nullopt;
  return value.As<v8::Int32>()->Value();
}

// With no PNG bytes the result is the bare prefix, not an empty string.
std::string EncodedDataURL(const std::vector<uint8_t>& png) {
  std::string url(kDataURLPrefix);
  base::Base64EncodeAppend(png, &url);
  return url;
}

gfx::ResizeMethod ResizeMethodFromName(const std::string& quality) {
  if (quality == "good")
    return gfx::ResizeMethod::kGood;
  if (quality == "better")
    return gfx::ResizeMethod::kBetter;
  // Reached by "best", by unknown names and by the empty string that Resize passes when no quality
  // was given.
  return gfx::ResizeMethod::kBest;
}

// The node Buffer's bytes; false when `value` is not a Buffer.
bool GetBufferBytes(v8::Local<v8::Value> value,
                    const uint8_t** data,
                    size_t* size) {
  // The pointer handed out belongs to the Buffer and is not copied. It may be used only while the
  // Buffer is alive and before script could run and change it.
  if (value.IsEmpty() || !node::Buffer::HasInstance(value))
    return false;
  *data = reinterpret_cast<const uint8_t*>(node::Buffer::Data(value));
  *size = node::Buffer::Length(value);
  return true;
}

}  // namespace

// gin recognises a NativeImage by the address of this object, which is how UnwrapNative tells it
// from other wrapped types.
gin::WrapperInfo NativeImage::kWrapperInfo = {gin::kEmbedderNativeGin};

NativeImage::NativeImage(v8::Isolate* isolate, const gfx::Image& image)
    : image_(image), isolate_(isolate) {
  UpdateExternalMemory();
}

// Takes back exactly what was last reported, so the isolate's total returns to what it was. The
// isolate must therefore outlive the image.
NativeImage::~NativeImage() {
  if (memory_usage_)
    isolate_->AdjustAmountOfExternalAllocatedMemory(-memory_usage_);
}

// Pixels live outside the V8 heap. Reporting their size lets the garbage collector see that a
// small wrapper holds much memory; without it, dropped images could pile up.
void NativeImage::UpdateExternalMemory() {
  int32_t new_usage = 0;
  const gfx::ImageSkia* image_skia = image_.ToImageSkia();
  if (!image_skia->isNull()) {
    // Only the 1x representation is counted. The size is capped to fit the field: 30000 by 30000
    // pixels at 4 bytes are 3,600,000,000 bytes, reported as 2,147,483,647.
    size_t bytes = image_skia->GetRepresentation(1.0f).ComputeByteSize();
    new_usage = bytes > std::numeric_limits<int32_t>::max()
                    ? std::numeric_limits<int32_t>::max()
                    : static_cast<int32_t>(bytes);
  }
  // V8 expects a change, not a total: going from 4000 to 10000 bytes reports 6000. The cast to 64
  // bits comes before the subtraction so that it cannot overflow.
  isolate_->AdjustAmountOfExternalAllocatedMemory(
      static_cast<int64_t>(new_usage) - memory_usage_);
  memory_usage_ = new_usage;
}

// static
gin::Handle<NativeImage> NativeImage::Create(v8::Isolate* isolate,
                                             const gfx::Image& image) {
  // The JavaScript wrapper takes ownership of the new object and deletes it once it is collected,
  // so nothing here may delete it.
  return gin::CreateHandle(isolate, new NativeImage(isolate, image));
}

// static
gin::Handle<NativeImage> NativeImage::CreateEmpty(v8::Isolate* isolate) {
  return Create(isolate, gfx::Image());
}

// static
gin::Handle<NativeImage> NativeImage::CreateFromPNG(v8::Isolate* isolate,
                                                    const uint8_t* data,
                                                    size_t size) {
  return Create(isolate, gfx::Image::CreateFrom1xPNGBytes(
                             base::span<const uint8_t>(data, size)));
}

// static
gin::Handle<NativeImage> NativeImage::CreateFromJPEG(v8::Isolate* isolate,
                                                     const uint8_t* data,
                                                     size_t size) {
  gfx::ImageSkia image_skia;
  // The result is not checked: if decoding adds nothing, the script gets an empty image rather
  // than an exception.
  skia_util::AddImageSkiaRepFromJPEG(&image_skia, data, size, 1.0);
  return Create(isolate, gfx::Image(image_skia));
}

// static
gin::Handle<NativeImage> NativeImage::CreateFromPath(
    v8::Isolate* isolate,
    const base::FilePath& path) {
  base::FilePath image_path = path;
  // The file functions in base refuse paths that contain "..", so such a path is resolved first.
  // Resolving touches the disk, hence the blocking allowance.
  if (image_path.ReferencesParent()) {
    base::ScopedAllowBlocking allow_blocking;
    base::FilePath absolute = base::MakeAbsoluteFilePath(image_path);
    // Resolving gives an empty path when it fails, for instance for a missing file. The path as
    // given is then kept.
    if (!absolute.empty())
      image_path = absolute;
  }
  gfx::ImageSkia image_skia;
  // A file that cannot be loaded leaves no representations, so the result is an empty image.
  // TryConvertNativeImage relies on that to detect failure.
  skia_util::PopulateImageSkiaRepsFromPath(&image_skia, image_path);
  return Create(isolate, gfx::Image(image_skia));
}

// static
gin::Handle<NativeImage> NativeImage::CreateFromBitmap(
    v8::Isolate* isolate,
    v8::Local<v8::Value> buffer,
    const gin_helper::Dictionary& options) {
  gin_helper::ErrorThrower thrower(isolate);
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!GetBufferBytes(buffer, &data, &size)) {
    thrower.ThrowError("buffer must be a node Buffer");
    return gin::Handle<NativeImage>();
  }
  // Unlike in CreateFromBuffer, both sides are mandatory: raw pixels carry no size of their own.
  uint32_t width = 0;
  uint32_t height = 0;
  if (!options.Get("width", &width)) {
    thrower.ThrowError("width is required");
    return gin::Handle<NativeImage>();
  }
  if (!options.Get("height", &height)) {
    thrower.ThrowError("height is required");
    return gin::Handle<NativeImage>();
  }
  // Both sides must fit an int, because the casts below would otherwise turn them negative. A side
  // that is too large gives `required` 0, which the next check rejects.
  const bool too_wide = width > static_cast<uint32_t>(
                                    std::numeric_limits<int32_t>::max()) ||
                        height > static_cast<uint32_t>(
                                     std::numeric_limits<int32_t>::max());
  // The exact byte count of tightly packed rows at 4 bytes a pixel: 2 by 3 pixels need 24 bytes.
  const size_t required =
      too_wide ? 0
               : skia_util::N32BitmapByteSize(static_cast<int>(width),
                                              static_cast<int>(height));
  // A size whose rows cannot be counted is no match for any buffer, the
  // empty one included.
  const bool uncountable = required == 0 && width != 0 && height != 0;
  // The match must be exact, since the copy below reads height times width times 4 bytes from the
  // Buffer without further checks.
  if (uncountable || size != required) {
    thrower.ThrowError("invalid buffer size");
    return gin::Handle<NativeImage>();
  }
  double scale = 1.0;
  options.Get("scaleFactor", &scale);
  // Comes after the size check, so a zero side is accepted only with an empty Buffer; with bytes
  // in it the call has already thrown.
  if (width == 0 || height == 0)
    return CreateEmpty(isolate);

  gfx::ImageSkiaRep rep = gfx::ImageSkiaRep::CreateARGB32(
      static_cast<int>(width), static_cast<int>(height),
      static_cast<float>(scale));
  // The bitmap could not be made; the script gets an empty image and no exception.
  if (rep.is_null())
    return CreateEmpty(isolate);
  // Source rows are packed, while bitmap rows may be padded, so each side advances by its own
  // step. At width 3 the source moves 12 bytes a row and the bitmap by row_bytes(), which may be
  // more.
  const size_t row = static_cast<size_t>(width) * 4;
  uint8_t* pixels = rep.pixels();
  for (uint32_t y = 0; y < height; ++y) {
    memcpy(pixels + y * static_cast<size_t>(rep.row_bytes()), data + y * row,
           row);
  }
  // The pixels were written behind cairo's back; without this call it may go on using what it had
  // cached for the surface.
  cairo_surface_mark_dirty(rep.surface());
  return Create(isolate, gfx::Image(gfx::ImageSkia(rep)));
}

// static
gin::Handle<NativeImage> NativeImage::CreateFromBuffer(
    gin::Arguments* args,
    v8::Local<v8::Value> buffer) {
  v8::Isolate* isolate = args->isolate();
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!GetBufferBytes(buffer, &data, &size)) {
    gin_helper::ErrorThrower(isolate).ThrowError(
        "buffer must be a node Buffer");
    return gin::Handle<NativeImage>();
  }
  // Each option may be missing and then keeps its default here. Wrong types are ignored the same
  // way, not thrown on.
  int width = 0;
  int height = 0;
  double scale = 1.0;
  v8::Local<v8::Value> next = args->PeekNext();
  if (!next.IsEmpty() && next->IsObject()) {
    gin_helper::Dictionary options(isolate, next.As<v8::Object>());
    options.Get("width", &width);
    options.Get("height", &height);
    options.Get("scaleFactor", &scale);
  }
  gfx::ImageSkia image_skia;
  skia_util::AddImageSkiaRepFromBuffer(&image_skia, data, size, width, height,
                                       scale);
  return Create(isolate, gfx::Image(image_skia));
}

// static
gin::Handle<NativeImage> NativeImage::CreateFromDataURL(v8::Isolate* isolate,
                                                        const GURL& url) {
  std::string mime_type;
  std::string charset;
  std::string data;
  // Parse also decodes the data, so `data` holds the image file's bytes. An unreadable URL or
  // another media type falls through to the empty image.
  if (net::DataURL::Parse(url, &mime_type, &charset, &data)) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    // The decoder is chosen by the URL's declared type, not by looking at the bytes.
    if (mime_type == "image/png")
      return CreateFromPNG(isolate, bytes, data.size());
    if (mime_type == "image/jpeg")
      return CreateFromJPEG(isolate, bytes, data.size());
  }
  return CreateEmpty(isolate);
}

// static
bool NativeImage::TryConvertNativeImage(v8::Isolate* isolate,
                                        v8::Local<v8::Value> value,
                                        NativeImage** native_image,
                                        OnConvertError on_error) {
  *native_image = nullptr;
  std::string error;
  base::FilePath path;
  // Null skips the conversion and is loaded as an empty path, so it takes the loading branch
  // rather than the wrong-type one. Anything that converts to a path is tried as one before it is
  // unwrapped as a NativeImage.
  if (!value.IsEmpty() &&
      (value->IsNull() || gin::ConvertFromV8(isolate, value, &path))) {
    // The pointer passed out is owned by the JavaScript wrapper, so the caller must keep the value
    // reachable while it uses it. After a failed load it may point to an empty image, so callers
    // must go by the return value and not by the pointer.
    gin::Handle<NativeImage> loaded = CreateFromPath(isolate, path);
    *native_image = loaded.get();
    if (!*native_image || loaded->image().IsEmpty())
      error = "Failed to load image from path '" + path.value() + "'";
  } else {
    *native_image = gin::UnwrapNative<NativeImage>(isolate, value);
    if (!*native_image)
      error = "Argument must be a file path or a NativeImage";
  }
  // An empty `error` is the mark of success. Otherwise `on_error` decides whether the script sees
  // an exception or just the log gets a warning; both return false.
  if (error.empty())
    return true;
  if (on_error == OnConvertError::kThrow)
    gin_helper::ErrorThrower(isolate).ThrowError(error);
  else
    LOG(WARNING) << error;
  return false;
}

// Returns a reference into the image's own storage, so it must not be kept beyond the image or
// across changes to its representations.
const gfx::ImageSkiaRep& NativeImage::RepForScale(float scale) const {
  return image_.ToImageSkia()->GetRepresentation(scale);
}

// The size is in scaled units, not pixels: a representation 200 pixels wide at scale 2 is 100
// wide. Negative values become 0, so callers need to deal with empty sizes only.
gfx::Size NativeImage::SizeForScale(float scale) const {
  const gfx::ImageSkiaRep& rep = RepForScale(scale);
  return gfx::Size(std::max(rep.GetWidth(), 0), std::max(rep.GetHeight(), 0));
}

v8::Local<v8::Value> NativeImage::ToPNG(gin::Arguments* args) {
  const float scale = ScaleFactorOption(args);
  // At 1x the image is asked for its PNG bytes first. If it has none, or for another scale, the
  // representation is encoded below.
  if (scale == 1.0f) {
    std::vector<uint8_t> png = image_.As1xPNGBytes();
    if (!png.empty())
      return CopyToBuffer(args->isolate(), png.data(), png.size());
  }
  std::vector<uint8_t> png;
  gfx::PNGCodec::Encode(RepForScale(scale), &png);
  return CopyToBuffer(args->isolate(), png.data(), png.size());
}

// Takes no scale and encodes the 1x representation. An encoder failure shows as an empty Buffer,
// not as an exception.
v8::Local<v8::Value> NativeImage::ToJPEG(v8::Isolate* isolate, int quality) {
  std::vector<uint8_t> jpeg;
  if (!gfx::JPEGCodec::Encode(RepForScale(1.0f), quality, &jpeg))
    return EmptyBuffer(isolate);
  return CopyToBuffer(isolate, jpeg.data(), jpeg.size());
}

v8::Local<v8::Value> NativeImage::ToBitmap(gin::Arguments* args) {
  const gfx::ImageSkiaRep& rep = RepForScale(ScaleFactorOption(args));
  const size_t size =
      skia_util::N32BitmapByteSize(rep.pixel_width(), rep.pixel_height());
  // Other pixel formats are turned away because the copy below assumes 4 bytes a pixel.
  if (rep.is_null() || !rep.IsN32() || size == 0)
    return EmptyBuffer(args->isolate());
  // Already premultiplied and in native order: rows are copied as they are,
  // without the padding a stride may add.
  std::vector<uint8_t> pixels(size);
  // For 3 pixels a row has 12 bytes. If the bitmap's stride is 16, the last 4 bytes of each row
  // are left behind.
  const size_t row = static_cast<size_t>(rep.pixel_width()) * 4;
  for (int y = 0; y < rep.pixel_height(); ++y) {
    memcpy(pixels.data() + y * row,
           rep.pixels() + y * static_cast<size_t>(rep.row_bytes()), row);
  }
  return CopyToBuffer(args->isolate(), pixels.data(), pixels.size());
}

// Copies the bitmap memory in one piece, stride padding included, where ToBitmap packs the rows.
// Rows of 3 pixels with a stride of 16 take 16 bytes here and 12 there, so a script cannot assume
// width times 4.
v8::Local<v8::Value> NativeImage::GetBitmap(gin::Arguments* args) {
  const gfx::ImageSkiaRep& rep = RepForScale(ScaleFactorOption(args));
  if (rep.is_null() || !rep.pixels())
    return EmptyBuffer(args->isolate());
  return CopyToBuffer(args->isolate(), rep.pixels(), rep.ComputeByteSize());
}

std::vector<float> NativeImage::GetScaleFactors() {
  std::vector<float> scales;
  for (const gfx::ImageSkiaRep& rep : image_.ToImageSkia()->image_reps())
    scales.push_back(rep.scale());
  return scales;
}

void NativeImage::GetNativeHandle(v8::Isolate* isolate) {
  gin_helper::ErrorThrower(isolate).ThrowError("Not implemented");
}

std::string NativeImage::ToDataURL(gin::Arguments* args) {
  const float scale = ScaleFactorOption(args);
  std::vector<uint8_t> png;
  // At 1x the image's own PNG bytes are used as they come; an image that has none yields a URL
  // without data.
  if (scale == 1.0f)
    png = image_.As1xPNGBytes();
  else
    gfx::PNGCodec::Encode(RepForScale(scale), &png);
  return EncodedDataURL(png);
}

bool NativeImage::IsEmpty() {
  return image_.IsEmpty();
}

gfx::Size NativeImage::GetSize(std::optional<float> scale_factor) {
  return SizeForScale(scale_factor.value_or(1.0f));
}

float NativeImage::GetAspectRatio(std::optional<float> scale_factor) {
  const gfx::Size size = SizeForScale(scale_factor.value_or(1.0f));
  // Avoids dividing by a zero height. The 1 also keeps Resize's own division by this ratio
  // defined.
  if (size.IsEmpty())
    return 1.0f;
  // Both sides are cast first because integer division would lose the fraction: 300 by 200 gives
  // 1.5, not 1.
  return static_cast<float>(size.width()) / static_cast<float>(size.height());
}

v8::Local<v8::Value> NativeImage::Resize(
    gin::Arguments* args,
    const gin_helper::Dictionary& options) {
  v8::Isolate* isolate = args->isolate();
  float scale = 1.0f;
  options.Get("scaleFactor", &scale);
  // The size at the requested scale stands in for missing sides and is also what the target is
  // compared with below.
  const gfx::Size size = SizeForScale(scale);
  const std::optional<int> width_option = IntegerOption(options, "width");
  const std::optional<int> height_option = IntegerOption(options, "height");
  const int width = width_option.value_or(size.width());
  const int height = height_option.value_or(size.height());
  // Gives up only when neither side is positive. A single bad side goes on and is clamped further
  // down.
  if (width <= 0 && height <= 0)
    return CreateEmpty(isolate).ToV8();

  const float aspect_ratio = GetAspectRatio(scale);
  gfx::Size target(width, height);
  // One given side fixes the other through the aspect ratio. For a 200 by 100 image the ratio is
  // 2, so width 50 gives height 25, and height 50 gives width 100. With both given the ratio is
  // ignored and the image may be distorted.
  if (width_option && !height_option) {
    target.set_height(static_cast<int>(std::lround(width / aspect_ratio)));
  } else if (height_option && !width_option) {
    target.set_width(static_cast<int>(std::lround(height * aspect_ratio)));
  }
  // Negative sides become 0: width -5 with height 10 gives 0 by 10.
  target.SetSize(std::max(target.width(), 0), std::max(target.height(), 0));

  std::string quality;
  v8::Local<v8::Value> quality_value;
  // A quality that is not a string is ignored and leaves the name empty, which selects the best
  // method.
  if (options.Get("quality", &quality_value) && quality_value->IsString())
    quality = gin::V8ToString(isolate, quality_value);

  // Nothing to resample: the new object shares the representations.
  if (target == size)
    return Create(isolate, image_).ToV8();
  return Create(isolate, gfx::Image(gfx::CreateResizedImage(
                             image_.AsImageSkia(),
                             ResizeMethodFromName(quality), target)))
      .ToV8();
}

v8::Local<v8::Value> NativeImage::Crop(v8::Isolate* isolate,
                                       const gfx::Rect& rect) {
  const gfx::Size size = SizeForScale(1.0f);
  const gfx::Rect bounds(size);
  gfx::Rect subset = rect;
  // Cuts off whatever lies outside the image: for 100 by 100, a rectangle at 80,80 of 50 by 50
  // becomes 20 by 20 at the same corner.
  subset.Intersect(bounds);
  // A rectangle wholly outside, or one without area, gives an empty image and not an error.
  if (image_.IsEmpty() || subset.IsEmpty())
    return CreateEmpty(isolate).ToV8();
  // The whole image was asked for, so no pixels are copied and the representations are shared.
  if (subset == bounds)
    return Create(isolate, image_).ToV8();
  return Create(isolate, gfx::Image(gfx::ExtractSubset(image_.AsImageSkia(),
                                                       subset)))
      .ToV8();
}

void NativeImage::AddRepresentation(const gin_helper::Dictionary& options) {
  int width = 0;
  int height = 0;
  float scale = 1.0f;
  // Missing options keep the defaults above. Width and height are passed on only with a "buffer";
  // a data URL needs nothing but the scale.
  options.Get("width", &width);
  options.Get("height", &height);
  options.Get("scaleFactor", &scale);

  // Shared with image_: what is added here shows in every copy.
  gfx::ImageSkia image_skia = image_.AsImageSkia();
  bool added = false;
  v8::Local<v8::Value> buffer;
  GURL url;
  const uint8_t* data = nullptr;
  size_t size = 0;
  // A Buffer wins over a data URL when both are given. If "buffer" holds something else,
  // GetBufferBytes fails and "dataURL" gets its turn. With neither usable, the call changes
  // nothing and does not throw.
  if (options.Get("buffer", &buffer) && GetBufferBytes(buffer, &data, &size)) {
    added = skia_util::AddImageSkiaRepFromBuffer(&image_skia, data, size,
                                                 width, height, scale);
  } else if (options.Get("dataURL", &url)) {
    std::string mime_type;
    std::string charset;
    std::string bytes;
    if (net::DataURL::Parse(url, &mime_type, &charset, &bytes)) {
      const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
      // As in CreateFromDataURL, types other than PNG and JPEG are ignored, so `added` stays
      // false.
      if (mime_type == "image/png") {
        added = skia_util::AddImageSkiaRepFromPNG(&image_skia, raw,
                                                  bytes.size(), scale);
      } else if (mime_type == "image/jpeg") {
        added = skia_util::AddImageSkiaRepFromJPEG(&image_skia, raw,
                                                   bytes.size(), scale);
      }
    }
  }
  // An image that had no list of representations got one just now.
  if (added && image_.IsEmpty())
    image_ = gfx::Image(image_skia);
}

// The isMacTemplateImage property goes through the same getter and setter as isTemplateImage and
// setTemplateImage, so the two ways cannot disagree. Names given here are what scripts call;
// renaming one breaks them.
gin::ObjectTemplateBuilder NativeImage::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin::Wrappable<NativeImage>::GetObjectTemplateBuilder(isolate)
      .SetMethod("toPNG", &NativeImage::ToPNG)
      .SetMethod("toJPEG", &NativeImage::ToJPEG)
      .SetMethod("toBitmap", &NativeImage::ToBitmap)
      .SetMethod("getBitmap", &NativeImage::GetBitmap)
      .SetMethod("getScaleFactors", &NativeImage::GetScaleFactors)
      .SetMethod("getNativeHandle", &NativeImage::GetNativeHandle)
      .SetMethod("toDataURL", &NativeImage::ToDataURL)
      .SetMethod("isEmpty", &NativeImage::IsEmpty)
      .SetMethod("getSize", &NativeImage::GetSize)
      .SetMethod("setTemplateImage", &NativeImage::SetTemplateImage)
      .SetMethod("isTemplateImage", &NativeImage::IsTemplateImage)
      .SetProperty("isMacTemplateImage", &NativeImage::IsTemplateImage,
                   &NativeImage::SetTemplateImage)
      .SetMethod("resize", &NativeImage::Resize)
      .SetMethod("crop", &NativeImage::Crop)
      .SetMethod("getAspectRatio", &NativeImage::GetAspectRatio)
      .SetMethod("addRepresentation", &NativeImage::AddRepresentation);
}

const char* NativeImage::GetTypeName() {
  return "NativeImage";
}

}  // namespace kestrune::api

namespace {

using kestrune::api::NativeImage;

gin::Handle<NativeImage> CreateEmptyImage(v8::Isolate* isolate) {
  return NativeImage::CreateEmpty(isolate);
}

gin::Handle<NativeImage> CreateFromPathImage(v8::Isolate* isolate,
                                             const base::FilePath& path) {
  return NativeImage::CreateFromPath(isolate, path);
}

gin::Handle<NativeImage> CreateFromBufferImage(gin::Arguments* args,
                                               v8::Local<v8::Value> buffer) {
  return NativeImage::CreateFromBuffer(args, buffer);
}

// Named system images do not exist here.
gin::Handle<NativeImage> CreateFromNamedImage(gin::Arguments* args) {
  // Looks at no argument, so any name gives an empty image and scripts should check isEmpty().
  return NativeImage::CreateEmpty(args->isolate());
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // The functions are gathered on an object of their own, so scripts find them under `nativeImage`
  // and not directly on the binding.
  gin_helper::Dictionary native_image =
      gin_helper::Dictionary::CreateEmpty(isolate);
  native_image.SetMethod("createEmpty", &CreateEmptyImage);
  native_image.SetMethod("createFromPath", &CreateFromPathImage);
  native_image.SetMethod("createFromBitmap", &NativeImage::CreateFromBitmap);
  native_image.SetMethod("createFromBuffer", &CreateFromBufferImage);
  native_image.SetMethod("createFromDataURL", &NativeImage::CreateFromDataURL);
  native_image.SetMethod("createFromNamedImage", &CreateFromNamedImage);
  // Done last, once the object is complete.
  gin_helper::Dictionary(isolate, exports).Set("nativeImage", native_image);
}

}  // namespace

// Scripts ask process._linkedBinding for this exact name.
KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_native_image, Initialize)
