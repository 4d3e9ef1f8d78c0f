#include "shell/common/api/kestrune_api_native_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <string.h>

#include <limits>

#include "gin/object_template_builder.h"

namespace kestrune::api {

namespace {

// Converts a decoded pixbuf (RGB or RGBA bytes, not premultiplied) into a
// 32-bit premultiplied native-order representation at scale 1.
gfx::ImageSkiaRep RepFromPixbuf(GdkPixbuf* pixbuf) {
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    return gfx::ImageSkiaRep();
  }
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool has_alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (channels < (has_alpha ? 4 : 3))
    return gfx::ImageSkiaRep();
  gfx::ImageSkiaRep rep = gfx::ImageSkiaRep::CreateARGB32(width, height, 1.0f);
  if (rep.is_null())
    return rep;
  const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
  const int source_stride = gdk_pixbuf_get_rowstride(pixbuf);
  uint8_t* pixels = rep.pixels();
  for (int y = 0; y < height; ++y) {
    const guchar* in = source + static_cast<size_t>(y) * source_stride;
    uint8_t* out = pixels + static_cast<size_t>(y) * rep.row_bytes();
    for (int x = 0; x < width; ++x, in += channels) {
      uint32_t a = has_alpha ? in[3] : 255;
      auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
      uint32_t pixel =
          (a << 24) | (mul(in[0]) << 16) | (mul(in[1]) << 8) | mul(in[2]);
      memcpy(out + x * 4, &pixel, 4);
    }
  }
  cairo_surface_mark_dirty(rep.surface());
  return rep;
}

}  // namespace

gin::WrapperInfo NativeImage::kWrapperInfo = {gin::kEmbedderNativeGin};

NativeImage::NativeImage(v8::Isolate* isolate, const gfx::Image& image)
    : image_(image), isolate_(isolate) {
  UpdateExternalMemory();
}

NativeImage::~NativeImage() {
  if (memory_usage_)
    isolate_->AdjustAmountOfExternalAllocatedMemory(-memory_usage_);
}

void NativeImage::UpdateExternalMemory() {
  int32_t new_usage = 0;
  const gfx::ImageSkia* image_skia = image_.ToImageSkia();
  if (!image_skia->isNull()) {
    size_t bytes = image_skia->GetRepresentation(1.0f).ComputeByteSize();
    new_usage = bytes > std::numeric_limits<int32_t>::max()
                    ? std::numeric_limits<int32_t>::max()
                    : static_cast<int32_t>(bytes);
  }
  isolate_->AdjustAmountOfExternalAllocatedMemory(
      static_cast<int64_t>(new_usage) - memory_usage_);
  memory_usage_ = new_usage;
}

// static
gin::Handle<NativeImage> NativeImage::Create(v8::Isolate* isolate,
                                             const gfx::Image& image) {
  return gin::CreateHandle(isolate, new NativeImage(isolate, image));
}

// static
gin::Handle<NativeImage> NativeImage::CreateEmpty(v8::Isolate* isolate) {
  return Create(isolate, gfx::Image());
}

// static
gin::Handle<NativeImage> NativeImage::CreateFromPath(
    v8::Isolate* isolate,
    const base::FilePath& path) {
  gfx::Image image;
  if (!path.empty()) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.value().c_str(), &error);
    if (error)
      g_error_free(error);
    if (pixbuf) {
      gfx::ImageSkiaRep rep = RepFromPixbuf(pixbuf);
      g_object_unref(pixbuf);
      if (!rep.is_null())
        image = gfx::Image(gfx::ImageSkia(rep));
    }
  }
  return Create(isolate, image);
}

gin::ObjectTemplateBuilder NativeImage::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin::ObjectTemplateBuilder(isolate, GetTypeName());
}

const char* NativeImage::GetTypeName() {
  return "NativeImage";
}

}  // namespace kestrune::api
