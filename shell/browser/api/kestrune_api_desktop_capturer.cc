/*
 * Gathers the windows and screens that can be captured and hands them to JavaScript in one call.
 * StartHandling starts a media list for each kind wanted, UpdateSourcesList collects a list's
 * sources when it reports, and capture_window_ and capture_screen_ stay true while their kind is
 * still awaited. When both are false, HandleSuccess converts the collected sources; a dismissed
 * system picker goes to HandleFailure instead. Both end in Finish, which calls the JavaScript
 * object and then drops the reference that kept it alive.
 */
#include "shell/browser/api/kestrune_api_desktop_capturer.h"

#include <map>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "chrome/browser/media/webrtc/native_desktop_media_list.h"
#include "content/public/browser/desktop_capture.h"
#include "gin/object_template_builder.h"
#include "shell/common/api/kestrune_api_native_image.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "ui/base/x/x11_util.h"
#include "ui/base/x/x11_window_icon.h"
#include "ui/display/x11/x11_display_util.h"

namespace gin {

template <>
struct Converter<kestrune::api::DesktopCapturer::Source> {
  static v8::Local<v8::Value> ToV8(
      v8::Isolate* isolate,
      const kestrune::api::DesktopCapturer::Source& source) {
    const DesktopMediaList::Source& media = source.media_list_source;
    gin_helper::Dictionary dict = gin_helper::Dictionary::CreateEmpty(isolate);
    dict.Set("name", base::UTF16ToUTF8(media.name));
    dict.Set("id", media.id.ToString());
    dict.Set("thumbnail", kestrune::api::NativeImage::Create(
                              isolate, gfx::Image(media.thumbnail)));
    dict.Set("display_id", source.display_id);
    // Icons are fetched here, at conversion, with the source's id used as the X11 window id;
    // screens and requests without icons get null.
    if (source.fetch_icon) {
      dict.Set("appIcon",
               kestrune::api::NativeImage::Create(
                   isolate, gfx::Image(ui::GetX11WindowIcon(
                                static_cast<unsigned long>(media.id.id)))));
    } else {
      dict.Set("appIcon", v8::Null(isolate).As<v8::Value>());
    }
    return dict.GetHandle();
  }
};

}  // namespace gin

namespace kestrune::api {

gin::WrapperInfo DesktopCapturer::kWrapperInfo = {gin::kEmbedderNativeGin};

// With skip_thumbnail the thumbnail counts as already come, so the selection alone completes the
// list.
DesktopCapturer::DesktopListListener::DesktopListListener(
    base::OnceClosure update_callback,
    base::OnceClosure failure_callback,
    bool skip_thumbnail)
    : update_callback_(std::move(update_callback)),
      failure_callback_(std::move(failure_callback)),
      have_thumbnail_(skip_thumbnail) {}

DesktopCapturer::DesktopListListener::~DesktopListListener() = default;

// Selection and thumbnail may come in either order: whichever is second runs the update. For
// selection, thumbnail, selection, thumbnail the update runs at the first thumbnail; its callback
// is then spent and the second pair does nothing.
void DesktopCapturer::DesktopListListener::OnSourceThumbnailChanged(int index) {
  if (have_selection_) {
    // The selection came first: the thumbnail completes it.
    have_selection_ = false;
    if (update_callback_)
      std::move(update_callback_).Run();
  } else {
    have_thumbnail_ = true;
  }
}

void DesktopCapturer::DesktopListListener::OnDelegatedSourceListSelection() {
  if (have_thumbnail_) {
    if (update_callback_)
      std::move(update_callback_).Run();
  } else {
    have_selection_ = true;
  }
}

// Moving the callback out leaves it null, so a second dismissal does nothing.
void DesktopCapturer::DesktopListListener::OnDelegatedSourceListDismissed() {
  if (failure_callback_)
    std::move(failure_callback_).Run();
}

DesktopCapturer::DesktopCapturer(v8::Isolate* isolate) : isolate_(isolate) {}

DesktopCapturer::~DesktopCapturer() = default;

// static
gin::Handle<DesktopCapturer> DesktopCapturer::Create(v8::Isolate* isolate) {
  gin::Handle<DesktopCapturer> handle =
      gin::CreateHandle(isolate, new DesktopCapturer(isolate));
  // A strong handle to the object's own wrapper: without it the object could be collected while
  // the lists are still working. Finish releases it.
  if (!handle.IsEmpty())
    handle->pinned_.Reset(isolate, handle.ToV8().As<v8::Object>());
  return handle;
}

void DesktopCapturer::StartList(
    std::unique_ptr<DesktopMediaList> list,
    const gfx::Size& thumbnail_size,
    std::unique_ptr<DesktopMediaList>* slot,
    std::unique_ptr<DesktopListListener>* listener_slot) {
  *slot = std::move(list);
  DesktopMediaList* raw = slot->get();
  raw->SetThumbnailSize(thumbnail_size);
  // The raw list pointer is bound next to a weak one: once Finish voids the weak pointers, the
  // callback no longer runs and cannot reach the freed list.
  base::OnceClosure update =
      base::BindOnce(&DesktopCapturer::UpdateSourcesList,
                     weak_ptr_factory_.GetWeakPtr(), raw);
  // A list chosen through the system's picker reports to a listener, kept in its slot because the
  // list is given only a pointer to it. A size counts as empty when either side is 0, so 150x0
  // also asks for no thumbnail.
  if (raw->IsSourceListDelegated()) {
    *listener_slot = std::make_unique<DesktopListListener>(
        std::move(update),
        base::BindOnce(&DesktopCapturer::HandleFailure,
                       weak_ptr_factory_.GetWeakPtr()),
        thumbnail_size.IsEmpty());
    raw->StartUpdating(listener_slot->get());
  } else {
    raw->Update(std::move(update), /*refresh_thumbnails=*/true);
  }
}

void DesktopCapturer::StartHandling(bool capture_window,
                                    bool capture_screen,
                                    const gfx::Size& thumbnail_size,
                                    bool fetch_window_icons) {
  fetch_window_icons_ = fetch_window_icons;
  captured_sources_.clear();
  const content::DesktopCaptureOptions options =
      content::CreateDesktopCaptureOptions();

  if (capture_window && capture_screen) {
    // The generic capturer is kept only when it has a delegated picker; otherwise it is dropped
    // and each kind gets a capturer of its own below.
    std::unique_ptr<content::DesktopCapturer> generic =
        content::CreateGenericCapturer(options);
    if (generic && generic->HasDelegatedSourceListController()) {
      // The system's picker offers screens and windows together.
      capture_screen_ = false;
      // The one list is of window type, so only the window flag is raised; a raised screen flag
      // would never be cleared and the request would not finish.
      capture_window_ = true;
      StartList(std::make_unique<NativeDesktopMediaList>(
                    DesktopMediaList::Type::kWindow, std::move(generic)),
                thumbnail_size, &window_capturer_, &window_listener_);
      return;
    }
  }

  // A kind without a capturer here (no X11) ends with no sources of that
  // kind instead of never.
  std::unique_ptr<content::DesktopCapturer> window_capturer =
      capture_window ? content::CreateWindowCapturer(options) : nullptr;
  std::unique_ptr<content::DesktopCapturer> screen_capturer =
      capture_screen ? content::CreateScreenCapturer(options) : nullptr;
  // Both flags are set before either list starts. If windows report first, the screen flag is
  // still true and the request goes on waiting.
  capture_window_ = window_capturer != nullptr;
  capture_screen_ = screen_capturer != nullptr;
  if (window_capturer) {
    StartList(std::make_unique<NativeDesktopMediaList>(
                  DesktopMediaList::Type::kWindow, std::move(window_capturer)),
              thumbnail_size, &window_capturer_, &window_listener_);
  }
  if (screen_capturer) {
    StartList(std::make_unique<NativeDesktopMediaList>(
                  DesktopMediaList::Type::kScreen, std::move(screen_capturer)),
              thumbnail_size, &screen_capturer_, &screen_listener_);
  }
  if (!capture_window_ && !capture_screen_) {
    // Nothing to wait for. Answered from a task: the caller is still
    // setting the request up.
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(&DesktopCapturer::HandleSuccess,
                                  weak_ptr_factory_.GetWeakPtr()));
  }
}

void DesktopCapturer::UpdateSourcesList(DesktopMediaList* list) {
  const auto collect = [&](bool fetch_icon) {
    std::vector<Source> sources;
    for (int i = 0; i < list->GetSourceCount(); ++i)
      sources.push_back({list->GetSource(i), std::string(), fetch_icon});
    return sources;
  };
  if (capture_window_ &&
      list->GetMediaListType() == DesktopMediaList::Type::kWindow) {
    // Lowering the flag first also makes a repeated report of this kind add nothing.
    capture_window_ = false;
    std::vector<Source> sources = collect(fetch_window_icons_);
    captured_sources_.insert(captured_sources_.end(), sources.begin(),
                             sources.end());
  }
  if (capture_screen_ &&
      list->GetMediaListType() == DesktopMediaList::Type::kScreen) {
    capture_screen_ = false;
    std::vector<Source> sources = collect(false);
    // Maps X11 monitor ids to display ids. Without an X display the map stays empty, and so does
    // each source's display_id.
    std::map<unsigned long, int64_t> monitor_displays;
    if (::Display* display = ui::GetXDisplay()) {
      monitor_displays =
          display::GetMonitorDisplayIdMap(display, ui::GetX11RootWindow());
    }
    for (Source& source : sources) {
      auto it = monitor_displays.find(
          static_cast<unsigned long>(source.media_list_source.id.id));
      // The whole 64-bit id: it must equal the id `screen` reports.
      if (it != monitor_displays.end())
        source.display_id = base::NumberToString(it->second);
    }
    captured_sources_.insert(captured_sources_.end(), sources.begin(),
                             sources.end());
  }
  // With windows and screens both wanted, the first report leaves one flag true and returns; the
  // second finds both false and finishes.
  if (!capture_window_ && !capture_screen_)
    HandleSuccess();
}

void DesktopCapturer::HandleSuccess() {
  // Reports may arrive from tasks with no JavaScript on the stack, so the handles made here need a
  // scope of their own.
  v8::HandleScope scope(isolate_);
  Finish("_onfinished", gin::ConvertToV8(isolate_, captured_sources_));
}

void DesktopCapturer::HandleFailure() {
  v8::HandleScope scope(isolate_);
  Finish("_onerror", gin::StringToV8(isolate_, "Failed to get sources."));
}

void DesktopCapturer::Finish(const char* method, v8::Local<v8::Value> value) {
  // Called once: later list reports find nothing to do.
  weak_ptr_factory_.InvalidateWeakPtrs();
  window_capturer_.reset();
  screen_capturer_.reset();
  v8::Local<v8::Object> wrapper;
  // The call comes before pinned_ is reset, since from then on the wrapper may be collected and
  // this object with it.
  if (GetWrapper(isolate_).ToLocal(&wrapper))
    gin_helper::CallMethod(isolate_, wrapper, method, value);
  pinned_.Reset();
}

gin::ObjectTemplateBuilder DesktopCapturer::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin::Wrappable<DesktopCapturer>::GetObjectTemplateBuilder(isolate)
      .SetMethod("startHandling", &DesktopCapturer::StartHandling);
}

const char* DesktopCapturer::GetTypeName() {
  return "DesktopCapturer";
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("createDesktopCapturer",
                 &kestrune::api::DesktopCapturer::Create);
}

}  // namespace

// Registers the binding under the name by which JavaScript loads it.
KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_desktop_capturer,
                                     Initialize)
