#ifndef SHELL_COMMON_API_KESTRUNE_API_NATIVE_IMAGE_H_
#define SHELL_COMMON_API_KESTRUNE_API_NATIVE_IMAGE_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size.h"
#include "ui/gfx/image/image.h"
#include "v8.h"

class GURL;

namespace gin {
class Arguments;
class ObjectTemplateBuilder;
}  // namespace gin

namespace gin_helper {
class Dictionary;
}

namespace kestrune::api {

// The script object of one multi-scale image ("NativeImage"). Native code
// makes one with Create (or the other factories) and reads script values
// with TryConvertNativeImage or gin::UnwrapNative. The script prototype is
// built by GetObjectTemplateBuilder; only addRepresentation changes the
// image, which other objects may share.
class NativeImage : public gin::Wrappable<NativeImage> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // What TryConvertNativeImage does with its error.
  enum class OnConvertError {
    kThrow,
    kWarn,
  };

  NativeImage(const NativeImage&) = delete;
  NativeImage& operator=(const NativeImage&) = delete;

  // A new object (with its wrapper) holding `image`. Empty only when the
  // wrapper cannot be made.
  static gin::Handle<NativeImage> Create(v8::Isolate* isolate,
                                         const gfx::Image& image);
  static gin::Handle<NativeImage> CreateEmpty(v8::Isolate* isolate);
  // One representation at scale 1 decoded from the bytes; an empty image
  // when they do not decode. An image made from PNG gives those bytes back
  // from toPNG().
  static gin::Handle<NativeImage> CreateFromPNG(v8::Isolate* isolate,
                                                const uint8_t* data,
                                                size_t size);
  static gin::Handle<NativeImage> CreateFromJPEG(v8::Isolate* isolate,
                                                 const uint8_t* data,
                                                 size_t size);
  // The file at `path` (".." resolved first) with its scale-suffixed
  // siblings; an empty image when nothing loads.
  static gin::Handle<NativeImage> CreateFromPath(v8::Isolate* isolate,
                                                 const base::FilePath& path);

  // The nativeImage module's factories (script arguments as given).
  static gin::Handle<NativeImage> CreateFromBitmap(
      v8::Isolate* isolate,
      v8::Local<v8::Value> buffer,
      const gin_helper::Dictionary& options);
  static gin::Handle<NativeImage> CreateFromBuffer(gin::Arguments* args,
                                                   v8::Local<v8::Value> buffer);
  static gin::Handle<NativeImage> CreateFromDataURL(v8::Isolate* isolate,
                                                    const GURL& url);

  // A file path (a string, or null for the empty path) is loaded; a
  // NativeImage is taken as it is. On failure the error ("Failed to load
  // image from path '...'" or "Argument must be a file path or a
  // NativeImage") is thrown or logged as a warning, and false returned;
  // `native_image` is then the empty image loaded, or null.
  static bool TryConvertNativeImage(
      v8::Isolate* isolate,
      v8::Local<v8::Value> value,
      NativeImage** native_image,
      OnConvertError on_error = OnConvertError::kThrow);

  const gfx::Image& image() const { return image_; }
  v8::Isolate* isolate() const { return isolate_; }

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 private:
  NativeImage(v8::Isolate* isolate, const gfx::Image& image);
  ~NativeImage() override;

  // Script methods.
  v8::Local<v8::Value> ToPNG(gin::Arguments* args);
  v8::Local<v8::Value> ToJPEG(v8::Isolate* isolate, int quality);
  v8::Local<v8::Value> ToBitmap(gin::Arguments* args);
  v8::Local<v8::Value> GetBitmap(gin::Arguments* args);
  std::vector<float> GetScaleFactors();
  void GetNativeHandle(v8::Isolate* isolate);
  std::string ToDataURL(gin::Arguments* args);
  bool IsEmpty();
  gfx::Size GetSize(std::optional<float> scale_factor);
  void SetTemplateImage(bool setting) {}
  bool IsTemplateImage() { return false; }
  v8::Local<v8::Value> Resize(gin::Arguments* args,
                              const gin_helper::Dictionary& options);
  v8::Local<v8::Value> Crop(v8::Isolate* isolate, const gfx::Rect& rect);
  float GetAspectRatio(std::optional<float> scale_factor);
  void AddRepresentation(const gin_helper::Dictionary& options);

  const gfx::ImageSkiaRep& RepForScale(float scale) const;
  gfx::Size SizeForScale(float scale) const;

  // Tells the engine about the pixel memory held, so that collection
  // accounts for large bitmaps.
  void UpdateExternalMemory();

  gfx::Image image_;
  v8::Isolate* isolate_;
  int32_t memory_usage_ = 0;
};

}  // namespace kestrune::api

#endif  // SHELL_COMMON_API_KESTRUNE_API_NATIVE_IMAGE_H_
