#ifndef SHELL_COMMON_API_KESTRUNE_API_NATIVE_IMAGE_H_
#define SHELL_COMMON_API_KESTRUNE_API_NATIVE_IMAGE_H_

#include <stdint.h>

#include "base/files/file_path.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "ui/gfx/image/image.h"
#include "v8.h"

namespace gin {
class ObjectTemplateBuilder;
}

namespace kestrune::api {

// The script object of one multi-scale image ("NativeImage"). Native code
// makes one with Create and reads it back with gin::UnwrapNative. The
// script prototype is built by GetObjectTemplateBuilder; it is the one
// place where the image's script methods are added.
class NativeImage : public gin::Wrappable<NativeImage> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  NativeImage(const NativeImage&) = delete;
  NativeImage& operator=(const NativeImage&) = delete;

  // A new object (with its wrapper) holding `image`. Empty only when the
  // wrapper cannot be made.
  static gin::Handle<NativeImage> Create(v8::Isolate* isolate,
                                         const gfx::Image& image);
  static gin::Handle<NativeImage> CreateEmpty(v8::Isolate* isolate);
  // Loads the image file at `path` as the 1x representation; the result
  // holds an empty image when the file is missing or not a decodable image.
  static gin::Handle<NativeImage> CreateFromPath(v8::Isolate* isolate,
                                                 const base::FilePath& path);

  const gfx::Image& image() const { return image_; }
  v8::Isolate* isolate() const { return isolate_; }

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 private:
  NativeImage(v8::Isolate* isolate, const gfx::Image& image);
  ~NativeImage() override;

  // Tells the engine about the pixel memory held, so that collection
  // accounts for large bitmaps.
  void UpdateExternalMemory();

  gfx::Image image_;
  v8::Isolate* isolate_;
  int32_t memory_usage_ = 0;
};

}  // namespace kestrune::api

#endif  // SHELL_COMMON_API_KESTRUNE_API_NATIVE_IMAGE_H_
