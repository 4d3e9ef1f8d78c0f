/*
 * Exposes an image-showing view to scripts as the class ImageView. A script's `new ImageView()`
 * reaches New(), which wraps a toolkit image view in the View base class. Its setImage() goes
 * through the ImageArgument converter and SetImageFromScript() to SetImage(), the path C++ callers
 * use directly. Initialize() puts the constructor on the module's exports.
 */
#include "shell/browser/api/views/kestrune_api_image_view.h"

#include "gin/public/wrapper_info.h"
#include "shell/browser/ui/display_required.h"
#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/constructor.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "shell/common/node_bindings.h"
#include "ui/gfx/image/image.h"
#include "ui/views/controls/image_view.h"

namespace kestrune::api {

namespace {

// Its address identifies the class when GetConstructor() looks up the template, so there must be
// just one of it.
gin::WrapperInfo kImageViewWrapperInfo = {gin::kEmbedderNativeGin};

}  // namespace

// What setImage() takes: null and undefined are the empty image.
struct ImageArgument {
  gfx::Image image;
};

}  // namespace kestrune::api

namespace gin {

// This must stand before BuildPrototype(), whose SetMethod() call needs the converter for
// setImage()'s parameter.
template <>
struct Converter<kestrune::api::ImageArgument> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     kestrune::api::ImageArgument* out) {
    // Success with `out` untouched: the image stays as default-constructed, which is empty.
    if (val->IsUndefined())
      return true;
    return kestrune::ConvertImageFromJS(isolate, val, &out->image);
  }
};

}  // namespace gin

namespace kestrune::api {

// The base class gets a views::ImageView here, and image_view() relies on that for its cast.
ImageView::ImageView() : View(new views::ImageView()) {}

ImageView::~ImageView() = default;

// static
void ImageView::New(gin_helper::Arguments* args) {
  // Checked before anything is made, so a refused call leaves no view behind.
  if (!EnsureDisplay(args->isolate(), "Cannot create ImageView"))
    return;
  auto* view = new ImageView();
  view->InitFromConstructorCall(args);
}

// static
void ImageView::BuildPrototype(v8::Isolate* isolate,
                               v8::Local<v8::FunctionTemplate> templ) {
  templ->SetClassName(gin::StringToV8(isolate, "ImageView"));
  gin_helper::ObjectTemplateBuilder(isolate, templ->PrototypeTemplate())
      .SetMethod("setImage", &ImageView::SetImageFromScript);
}

// static
v8::Local<v8::FunctionTemplate> ImageView::GetConstructor(
    v8::Isolate* isolate) {
  return gin_helper::GetOrCreateConstructor(isolate, &kImageViewWrapperInfo,
                                            &ImageView::New,
                                            &ImageView::BuildPrototype);
}

void ImageView::SetImage(const gfx::Image& image) {
  // An empty gfx::Image yields an empty ImageSkia, so setImage(undefined) ends here by clearing
  // the picture.
  image_view()->SetImage(image.AsImageSkia());
}

void ImageView::SetImageFromScript(const ImageArgument& image) {
  SetImage(image.image);
}

views::ImageView* ImageView::image_view() const {
  // The cast is unchecked; it holds as long as the constructor is the one place that chooses the
  // toolkit view.
  return static_cast<views::ImageView*>(view());
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  using kestrune::api::ImageView;
  gin_helper::Dictionary dict(isolate, exports);
  // The template belongs to the isolate, while the function made from it belongs to this context.
  dict.Set("ImageView", ImageView::GetConstructor(isolate)
                            ->GetFunction(context)
                            .ToLocalChecked());
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_image_view, Initialize)
