/*
 * Ties an engine download to a script object and carries traffic both ways. FromOrCreate looks for
 * a wrapper through user data kept on the engine's item, and makes and pins one when there is
 * none. From then on the wrapper observes the item and turns its notifications into script events,
 * while script calls that need the item pass CheckAlive before touching download_item_, which
 * becomes null when the item dies. The pin lasts until the download is done or destroyed; after
 * that the wrapper can be collected.
 */
#include "shell/browser/api/kestrune_api_download_item.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "base/strings/utf_string_conversions.h"
#include "gin/converter.h"
#include "gin/converter_base.h"
#include "gin/object_template_builder.h"
#include "net/base/generate_filename.h"
#include "shell/browser/browser.h"
#include "shell/common/gin_converters/file_dialog_converter.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_helper/error_thrower.h"

namespace kestrune::api {

namespace {

// Held by the engine's item: its wrapper, while there is one.
class DownloadItemLink : public base::SupportsUserData::Data {
 public:
  explicit DownloadItemLink(base::WeakPtr<DownloadItem> wrapper)
      : wrapper(std::move(wrapper)) {}
  // Weak because the item can outlive its wrapper: the link then stays on the item but reads as
  // null.
  base::WeakPtr<DownloadItem> wrapper;
};

// Only the address serves as the user data key; the value is of no matter.
const char kDownloadItemLinkKey = 0;

}  // namespace

// Gin tells wrapped types apart by the address of this object, so the class must have a single
// one.
gin::WrapperInfo DownloadItem::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
v8::Local<v8::Value> DownloadItem::FromOrCreate(v8::Isolate* isolate,
                                                download::DownloadItem* item) {
  if (DownloadItem* existing = FromDownloadItem(item)) {
    v8::Local<v8::Object> wrapper;
    if (existing->GetWrapper(isolate).ToLocal(&wrapper)) return wrapper;
    return v8::Local<v8::Value>();
  }
  auto* wrapper_object = new DownloadItem(isolate, item);
  v8::Local<v8::Object> wrapper;
  if (!wrapper_object->GetWrapper(isolate).ToLocal(&wrapper))
    return v8::Local<v8::Value>();
  // Pinned once the script object exists. Without the pin, a running download whose object script
  // has dropped could lose its wrapper to garbage collection, and the destructor would then remove
  // the download.
  wrapper_object->Pin(isolate);
  return wrapper;
}

// static
DownloadItem* DownloadItem::FromDownloadItem(download::DownloadItem* item) {
  auto* link =
      static_cast<DownloadItemLink*>(item->GetUserData(&kDownloadItemLinkKey));
  // Null both when no link was ever set and when the linked wrapper is gone, so FromOrCreate makes
  // a new wrapper in either case.
  return link && link->wrapper ? link->wrapper.get() : nullptr;
}

// static
const char* DownloadItem::StateName(
    download::DownloadItem::DownloadState state) {
  switch (state) {
    case download::DownloadItem::IN_PROGRESS:
      return "progressing";
    case download::DownloadItem::COMPLETE:
      return "completed";
    case download::DownloadItem::CANCELLED:
      return "cancelled";
    case download::DownloadItem::INTERRUPTED:
      return "interrupted";
    default:
      // Empty rather than null, because callers build a std::string from the result and a null
      // pointer would break that.
      return "";
  }
}

// static
double DownloadItem::TimeToSeconds(base::Time time) {
  // The special values are sorted out before the conversion. A time one and a half seconds after
  // the epoch gives 1.5; no time gives 0, which script cannot tell from the epoch itself.
  if (time.is_null()) return 0;
  if (time.is_max()) return std::numeric_limits<double>::infinity();
  if (time.is_min()) return -std::numeric_limits<double>::infinity();
  return time.InSecondsFSinceUnixEpoch();
}

DownloadItem::DownloadItem(v8::Isolate* isolate, download::DownloadItem* item)
    : download_item_(item), isolate_(isolate) {
  item->AddObserver(this);
  // Lets later lookups find this wrapper. Setting the key again replaces the link left by an
  // earlier wrapper.
  item->SetUserData(&kDownloadItemLinkKey, std::make_unique<DownloadItemLink>(
                                               weak_factory_.GetWeakPtr()));
}

DownloadItem::~DownloadItem() {
  // Comes first so that FromDownloadItem gives null during the teardown below, not a
  // half-destroyed wrapper.
  weak_factory_.InvalidateWeakPtrs();
  if (download_item_) {
    // Observing ends and the member is cleared before Remove, which can destroy the item: its
    // notifications must not reach an object under destruction. The local copy keeps the pointer
    // for that last call.
    download_item_->RemoveObserver(this);
    download::DownloadItem* item = download_item_;
    download_item_ = nullptr;
    // Nobody can see the download any more: the engine lets it go. Not at
    // exit, though: removing would cancel an unfinished download and
    // delete the partial file a later run resumes from.
    if (!Browser::Get()->is_shutting_down()) item->Remove();
  }
}

const char* DownloadItem::GetTypeName() {
  return "DownloadItem";
}

void DownloadItem::OnDownloadUpdated(download::DownloadItem* item) {
  // Keeps itself alive through the emission, whatever the listeners do.
  base::WeakPtr<DownloadItem> self = weak_factory_.GetWeakPtr();
  v8::HandleScope scope(isolate_);
  const std::string state = StateName(item->GetState());
  if (item->IsDone()) {
    // One notification gives one event: a finished download emits "done" with its state, for
    // example "completed", and no "updated" beside it.
    Emit("done", state);
    // A listener may have brought about this object's destruction, so the weak pointer is tested
    // before any member is used again.
    if (self) Unpin();
  } else {
    Emit("updated", state);
  }
}

void DownloadItem::OnDownloadDestroyed(download::DownloadItem* item) {
  // The item is about to be freed, so the pointer must not survive this call. Script may still
  // hold the wrapper: calls that need the item then throw, while the save path and dialog options
  // stay readable.
  download_item_->RemoveObserver(this);
  download_item_ = nullptr;
  Unpin();
}

bool DownloadItem::CheckAlive() const {
  if (download_item_) return true;
  // This only leaves an exception pending in V8 and C++ runs on, so each caller must still return
  // a fallback such as false, 0 or an empty string.
  gin_helper::ErrorThrower(isolate_).ThrowError(
      "DownloadItem used after being destroyed");
  return false;
}

void DownloadItem::Pause() {
  if (CheckAlive()) download_item_->Pause();
}

bool DownloadItem::IsPaused() const {
  return CheckAlive() && download_item_->IsPaused();
}

void DownloadItem::Resume() {
  if (CheckAlive()) download_item_->Resume(/*user_resume=*/true);
}

bool DownloadItem::CanResume() const {
  return CheckAlive() && download_item_->CanResume();
}

void DownloadItem::Cancel() {
  if (CheckAlive()) download_item_->Cancel(/*user_cancel=*/true);
}

double DownloadItem::GetReceivedBytes() const {
  // JavaScript numbers are doubles, which hold whole numbers exactly up to 2^53, or
  // 9007199254740992 bytes.
  return CheckAlive() ? static_cast<double>(download_item_->GetReceivedBytes())
                      : 0;
}

double DownloadItem::GetTotalBytes() const {
  return CheckAlive() ? static_cast<double>(download_item_->GetTotalBytes())
                      : 0;
}

std::string DownloadItem::GetMimeType() const {
  return CheckAlive() ? download_item_->GetMimeType() : std::string();
}

bool DownloadItem::HasUserGesture() const {
  return CheckAlive() && download_item_->HasUserGesture();
}

std::string DownloadItem::GetFilename() const {
  if (!CheckAlive()) return std::string();
  // Worked out anew on each call, with "download" as the last resort. save_path_ plays no part, so
  // the result can differ from the name the file is saved under.
  return net::GenerateFileName(download_item_->GetURL(),
                               download_item_->GetContentDisposition(),
                               std::string(),
                               download_item_->GetSuggestedFilename(),
                               download_item_->GetMimeType(), "download")
      .value();
}

std::string DownloadItem::GetContentDisposition() const {
  return CheckAlive() ? download_item_->GetContentDisposition() : std::string();
}

std::string DownloadItem::GetURL() const {
  return CheckAlive() ? download_item_->GetURL().spec() : std::string();
}

v8::Local<v8::Value> DownloadItem::GetURLChain() const {
  if (!CheckAlive()) return v8::Undefined(isolate_);
  std::vector<std::string> chain;
  for (const GURL& url : download_item_->GetUrlChain())
    chain.push_back(url.spec());
  return gin::ConvertToV8(isolate_, chain);
}

std::string DownloadItem::GetState() const {
  return CheckAlive() ? StateName(download_item_->GetState()) : std::string();
}

bool DownloadItem::IsDone() const {
  return CheckAlive() && download_item_->IsDone();
}

std::string DownloadItem::GetLastModifiedTime() const {
  return CheckAlive() ? download_item_->GetLastModifiedTime() : std::string();
}

std::string DownloadItem::GetETag() const {
  return CheckAlive() ? download_item_->GetETag() : std::string();
}

double DownloadItem::GetStartTime() const {
  return CheckAlive() ? TimeToSeconds(download_item_->GetStartTime()) : 0;
}

v8::Local<v8::Value> DownloadItem::GetSaveDialogOptionsForJS() {
  // Needs no CheckAlive: the options belong to the wrapper, not to the engine's item.
  return gin::ConvertToV8(isolate_, dialog_options_);
}

gin::ObjectTemplateBuilder DownloadItem::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  // The savePath property and the setSavePath/getSavePath pair share the same accessors, so both
  // forms work on one field.
  return gin_helper::EventEmitterMixin<DownloadItem>::GetObjectTemplateBuilder(
             isolate)
      .SetMethod("pause", &DownloadItem::Pause)
      .SetMethod("isPaused", &DownloadItem::IsPaused)
      .SetMethod("resume", &DownloadItem::Resume)
      .SetMethod("canResume", &DownloadItem::CanResume)
      .SetMethod("cancel", &DownloadItem::Cancel)
      .SetMethod("getReceivedBytes", &DownloadItem::GetReceivedBytes)
      .SetMethod("getTotalBytes", &DownloadItem::GetTotalBytes)
      .SetMethod("getMimeType", &DownloadItem::GetMimeType)
      .SetMethod("hasUserGesture", &DownloadItem::HasUserGesture)
      .SetMethod("getFilename", &DownloadItem::GetFilename)
      .SetMethod("getContentDisposition", &DownloadItem::GetContentDisposition)
      .SetMethod("getURL", &DownloadItem::GetURL)
      .SetMethod("getURLChain", &DownloadItem::GetURLChain)
      .SetMethod("getState", &DownloadItem::GetState)
      .SetMethod("isDone", &DownloadItem::IsDone)
      .SetMethod("setSavePath", &DownloadItem::SetSavePathFromJS)
      .SetMethod("getSavePath", &DownloadItem::GetSavePathForJS)
      .SetProperty("savePath", &DownloadItem::GetSavePathForJS,
                   &DownloadItem::SetSavePathFromJS)
      .SetMethod("setSaveDialogOptions", &DownloadItem::SetSaveDialogOptions)
      .SetMethod("getSaveDialogOptions",
                 &DownloadItem::GetSaveDialogOptionsForJS)
      .SetMethod("getLastModifiedTime", &DownloadItem::GetLastModifiedTime)
      .SetMethod("getETag", &DownloadItem::GetETag)
      .SetMethod("getStartTime", &DownloadItem::GetStartTime);
}

}  // namespace kestrune::api
