// The page's view as a surface: offscreen painting, frame subscription,
// page capture, input from script and file drags.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "content/public/browser/render_widget_host_view.h"
#include "content/public/browser/web_contents.h"
#include "gin/converter_base.h"
#include "shell/browser/api/frame_subscriber.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/osr/osr_render_widget_host_view.h"
#include "shell/browser/osr/osr_web_contents_view.h"
#include "shell/browser/ui/drag_util.h"
#include "shell/common/api/kestrune_api_native_image.h"
#include "shell/common/gin_converters/blink_converter.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "shell/common/gin_helper/promise.h"
#include "ui/gfx/css_color_parser.h"
#include "ui/gfx/image/image.h"

namespace kestrune::api {

namespace {

using InputType = blink::WebInputEvent::Type;

// The wheel is left out because SendInputEvent converts it into an event class of its own.
bool IsMouseKind(InputType type) {
  return type == InputType::kMouseDown || type == InputType::kMouseUp ||
         type == InputType::kMouseMove || type == InputType::kMouseEnter ||
         type == InputType::kMouseLeave || type == InputType::kContextMenu;
}

bool IsKeyboardKind(InputType type) {
  return type == InputType::kRawKeyDown || type == InputType::kKeyDown ||
         type == InputType::kKeyUp || type == InputType::kChar;
}

gfx::Image ImageOf(const gfx::ImageSkiaRep& bitmap) {
  // A null bitmap becomes an empty image, so listeners and promises get an image object in either
  // case.
  return bitmap.is_null() ? gfx::Image() : gfx::Image::CreateFrom1xBitmap(bitmap);
}

}  // namespace

void WebContents::InitOffScreen(const gin_helper::Dictionary& options) {
  // The window classes pass their background colour along: a fully
  // transparent one makes a transparent page.
  bool transparent = false;
  // A missing or unreadable colour leaves the page opaque.
  std::string background;
  SkColor color = 0;
  if (options.Get("backgroundColor", &background) &&
      gfx::ParseCssColorString(background, &color)) {
    transparent = color == 0;
  }
  // There is no GPU to share textures from here: `useSharedTexture` asks
  // for what cannot be, and frames come as bitmaps whatever it says.
  osr_view_ = std::make_unique<OsrWebContentsView>(
      transparent, base::BindRepeating(&WebContents::OnPaint,
                                       weak_factory_.GetWeakPtr()));
  osr_view_->SetWebContents(web_contents());
}

void WebContents::OnPaint(const gfx::Rect& dirty_rect,
                          const gfx::ImageSkiaRep& bitmap) {
  Emit("paint", dirty_rect, ImageOf(bitmap));
}

// Null for a windowed page, and also for an offscreen one that has no widget view, so callers that
// must tell these apart ask IsOffScreen as well.
OsrRenderWidgetHostView* WebContents::GetOffScreenView() const {
  return osr_view_ ? osr_view_->GetView() : nullptr;
}

void WebContents::OnOwnerWindowChanged() {
  // A null window is passed on too, so that the view hears of losing its window.
  if (osr_view_)
    osr_view_->SetNativeWindow(owner_window_.get());
}

// Turns a script object into a mouse, keyboard or wheel event and gives it to the page's view. The
// type is read first because it decides the class to convert into. A known type that converts
// returns from its branch; a type of no known group or a failed conversion falls through to the
// exception at the end. Without a view the call returns silently, whatever the object holds.
void WebContents::SendInputEvent(v8::Isolate* isolate,
                                 v8::Local<v8::Value> input_event) {
  content::RenderWidgetHostView* view =
      web_contents() ? web_contents()->GetRenderWidgetHostView() : nullptr;
  if (!view)
    return;
  const InputType type = GetWebInputEventType(isolate, input_event);
  if (IsMouseKind(type)) {
    blink::WebMouseEvent event;
    if (gin::ConvertFromV8(isolate, input_event, &event)) {
      // An offscreen page takes mouse input through its own view; if that view is missing the
      // event is dropped, and the call still returns without an error.
      if (OsrRenderWidgetHostView* osr = GetOffScreenView())
        osr->SendMouseEvent(event);
      else if (!IsOffScreen())
        view->ForwardMouseEvent(event);
      return;
    }
  } else if (IsKeyboardKind(type)) {
    content::NativeWebKeyboardEvent event(
        InputType::kRawKeyDown, blink::WebInputEvent::kNoModifiers,
        base::TimeTicks::Now());
    if (gin::ConvertFromV8(isolate, input_event,
                           static_cast<blink::WebKeyboardEvent*>(&event))) {
      // A key goes down raw: its character, if any, comes as a "char".
      if (event.GetType() == InputType::kKeyDown)
        event.SetType(InputType::kRawKeyDown);
      // Keys go to the plain view for offscreen and windowed pages alike, unlike mouse and wheel
      // events.
      view->ForwardKeyboardEvent(event);
      return;
    }
  } else if (type == InputType::kMouseWheel) {
    blink::WebMouseWheelEvent event;
    // The ratios go in before the conversion, since setting them afterwards would overwrite
    // whatever the conversion put there.
    event.acceleration_ratio_x = 1;
    event.acceleration_ratio_y = 1;
    if (gin::ConvertFromV8(isolate, input_event, &event)) {
      // The page's engine knows no scroll phases: one event is one turn,
      // for offscreen and windowed pages alike.
      if (OsrRenderWidgetHostView* osr = GetOffScreenView())
        osr->SendMouseWheelEvent(event);
      else if (!IsOffScreen())
        view->ForwardWheelEvent(event);
      return;
    }
  }
  isolate->ThrowException(v8::Exception::Error(
      gin::StringToV8(isolate, "Invalid event object")));
}

// Copies the view's surface within this call and settles the promise with it from a later task. A
// first argument that is not a rectangle counts as an empty one. A missing or zero-sized view
// resolves to an empty image, while a view whose surface cannot be copied rejects.
v8::Local<v8::Promise> WebContents::CapturePage(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::Promise<gfx::Image> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();

  gfx::Rect rect;
  if (v8::Local<v8::Value> first = args->PeekNext(); !first.IsEmpty()) {
    if (!gin::ConvertFromV8(isolate, first, &rect))
      rect = gfx::Rect();
    args->Skip();
  }
  bool stay_hidden = false;
  bool stay_awake = false;
  // Options are looked at only when exactly two arguments came, and a second one that is not an
  // object leaves both flags false.
  if (args->Length() == 2) {
    v8::Local<v8::Value> second = args->PeekNext();
    if (!second.IsEmpty() && second->IsObject()) {
      gin_helper::Dictionary options(isolate, second.As<v8::Object>());
      v8::Local<v8::Value> value;
      if (options.Get("stayHidden", &value))
        stay_hidden = value->BooleanValue(isolate);
      if (options.Get("stayAwake", &value))
        stay_awake = value->BooleanValue(isolate);
    }
  }

  content::RenderWidgetHostView* view =
      web_contents() ? web_contents()->GetRenderWidgetHostView() : nullptr;
  if (!view || view->GetViewSize().IsEmpty()) {
    promise.Resolve(gfx::Image());
    return handle;
  }
  if (!view->IsSurfaceAvailableForCopy()) {
    promise.RejectWithErrorMessage(
        "Current display surface not available for capture");
    return handle;
  }
  // While the page is captured it counts as being captured; a hidden page
  // is shown for it unless asked to stay hidden. (Its renderer paints
  // hidden pages too, so the copy is of the page as it is now, and no wake
  // lock is needed for a copy that ends within this call: `stayAwake`
  // changes nothing here.)
  (void)stay_awake;
  // Raised here, after the early returns, because the posted task is what lowers it; until that
  // task runs isBeingCaptured answers true.
  ++capturer_count_;
  // Visibility is read before WasShown changes it, and the answer goes along to the task.
  const bool show_for_capture =
      !stay_hidden &&
      web_contents()->GetVisibility() == content::Visibility::HIDDEN;
  if (show_for_capture)
    web_contents()->WasShown();
  const gfx::ImageSkiaRep bitmap = view->CopyFromSurface(rect, rect.size());
  // Resolved from a task of its own, as a copy that completes later would.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<WebContents> page, bool hide_again,
             gin_helper::Promise<gfx::Image> promise,
             const gfx::ImageSkiaRep& bitmap) {
            // Settled before the weak pointer is tested, so the caller gets the copy even if this
            // object has gone in the meantime.
            promise.Resolve(ImageOf(bitmap));
            if (!page)
              return;
            --page->capturer_count_;
            if (hide_again && page->web_contents() &&
                page->capturer_count_ == 0)
              page->web_contents()->WasHidden();
          },
          weak_factory_.GetWeakPtr(), show_for_capture, std::move(promise),
          bitmap));
  return handle;
}

void WebContents::StartDrag(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  v8::Local<v8::Value> value = args->PeekNext();
  gin_helper::Dictionary item;
  if (value.IsEmpty() || !value->IsObject()) {
    args->ThrowConversionError();
    return;
  }
  item = gin_helper::Dictionary(isolate, value.As<v8::Object>());
  std::vector<base::FilePath> files;
  base::FilePath file;
  // "file" is read only if "files" cannot be: {file: "a.txt"} gives a list of one, while {files:
  // [], file: "a.txt"} keeps the empty list and ends in the error below.
  if (!item.Get("files", &files) && item.Get("file", &file))
    files.push_back(file);

  v8::Local<v8::Value> icon_value;
  // Checked before the file list is, so a call lacking both is told about the icon first.
  if (!item.Get("icon", &icon_value)) {
    args->ThrowError("'icon' parameter is required");
    return;
  }
  NativeImage* icon = nullptr;
  if (!NativeImage::TryConvertNativeImage(isolate, icon_value, &icon) ||
      !icon || icon->image().IsEmpty()) {
    return;
  }
  if (files.empty()) {
    args->ThrowError("Must specify either 'file' or 'files' option");
    return;
  }
  // The drag starts from the window's native view, so without an owner window the call ends here
  // with no error.
  if (owner_window_)
    DragFileItems(files, icon->image().AsImageSkia(),
                  owner_window_->GetNativeView());
}

bool WebContents::IsBeingCaptured() const {
  return capturer_count_ > 0;
}

// Does nothing for a windowed page, like StopPainting and SetFrameRate, since osr_view_ is made
// only by InitOffScreen.
void WebContents::StartPainting() {
  if (osr_view_)
    osr_view_->SetPainting(true);
}

void WebContents::StopPainting() {
  if (osr_view_)
    osr_view_->SetPainting(false);
}

bool WebContents::IsPainting() const {
  return osr_view_ && osr_view_->IsPainting();
}

void WebContents::SetFrameRate(int32_t frame_rate) {
  if (osr_view_)
    osr_view_->SetFrameRate(frame_rate);
}

// A page without an offscreen view reports 0.
int32_t WebContents::GetFrameRate() const {
  return osr_view_ ? osr_view_->GetFrameRate() : 0;
}

void WebContents::Invalidate() {
  // An offscreen page returns from here even without a widget view, so its owner window is not
  // repainted in its place.
  if (IsOffScreen()) {
    if (OsrRenderWidgetHostView* osr = GetOffScreenView())
      osr->Invalidate();
    return;
  }
  if (owner_window_)
    owner_window_->Invalidate();
}

// Starts sending frames to a script callback, one subscription at a time. With two arguments the
// first is the dirty-only flag and the second the callback; with one, the callback stands alone.
// The callback is checked before the running subscription is touched, so a bad call leaves that
// one going.
void WebContents::BeginFrameSubscription(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  bool only_dirty = false;
  if (args->Length() > 1) {
    v8::Local<v8::Value> flag = args->PeekNext();
    only_dirty = flag->BooleanValue(isolate);
    args->Skip();
  }
  v8::Local<v8::Value> function = args->PeekNext();
  if (function.IsEmpty() || !function->IsFunction()) {
    args->ThrowConversionError();
    return;
  }
  base::RepeatingCallback<void(gfx::Image, gfx::Rect)> callback;
  if (!gin::ConvertFromV8(isolate, function, &callback)) {
    args->ThrowConversionError();
    return;
  }
  // Reset by itself because the assignment below would build the new subscriber first and leave
  // two on the page for a moment.
  frame_subscriber_.reset();
  frame_subscriber_ = std::make_unique<FrameSubscriber>(
      web_contents(),
      base::BindRepeating(
          [](const base::RepeatingCallback<void(gfx::Image, gfx::Rect)>&
                 callback,
             const gfx::ImageSkiaRep& bitmap, const gfx::Rect& rect) {
            callback.Run(ImageOf(bitmap), rect);
          },
          std::move(callback)),
      only_dirty);
}

// May be called with no subscription running, as resetting an empty pointer does nothing.
void WebContents::EndFrameSubscription() {
  frame_subscriber_.reset();
}

// static
void WebContents::FillSurfaceOperations(
    v8::Isolate* isolate,
    v8::Local<v8::ObjectTemplate> prototype) {
  gin_helper::ObjectTemplateBuilder(isolate, prototype,
                                    gin_helper::ReadEveryArgument)
      .SetMethod("sendInputEvent", &WebContents::SendInputEvent)
      .SetMethod("capturePage", &WebContents::CapturePage)
      .SetMethod("isBeingCaptured", &WebContents::IsBeingCaptured)
      .SetMethod("startDrag", &WebContents::StartDrag)
      .SetMethod("startPainting", &WebContents::StartPainting)
      .SetMethod("stopPainting", &WebContents::StopPainting)
      .SetMethod("isPainting", &WebContents::IsPainting)
      .SetMethod("setFrameRate", &WebContents::SetFrameRate)
      .SetMethod("getFrameRate", &WebContents::GetFrameRate)
      .SetMethod("invalidate", &WebContents::Invalidate)
      .SetMethod("beginFrameSubscription", &WebContents::BeginFrameSubscription)
      .SetMethod("endFrameSubscription", &WebContents::EndFrameSubscription);
}

}  // namespace kestrune::api
