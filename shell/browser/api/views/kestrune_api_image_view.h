#ifndef SHELL_BROWSER_API_VIEWS_KESTRUNE_API_IMAGE_VIEW_H_
#define SHELL_BROWSER_API_VIEWS_KESTRUNE_API_IMAGE_VIEW_H_

#include "shell/browser/api/kestrune_api_view.h"

namespace gfx {
class Image;
}

namespace views {
class ImageView;
}

namespace kestrune::api {

struct ImageArgument;

// A View showing one image ("ImageView"), centred at its own size.
class ImageView : public View {
 public:
  // `new ImageView()`.
  static void New(gin_helper::Arguments* args);

  static void BuildPrototype(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> templ);

  // The class's constructor template, made once per isolate.
  static v8::Local<v8::FunctionTemplate> GetConstructor(v8::Isolate* isolate);

  ImageView(const ImageView&) = delete;
  ImageView& operator=(const ImageView&) = delete;
  ~ImageView() override;

  // Null and undefined clear the image.
  void SetImage(const gfx::Image& image);

 private:
  ImageView();

  void SetImageFromScript(const ImageArgument& image);

  views::ImageView* image_view() const;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_VIEWS_KESTRUNE_API_IMAGE_VIEW_H_
