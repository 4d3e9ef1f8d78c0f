// The download methods and the "will-download" event of Session.

#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/time/time.h"
#include "base/uuid.h"
#include "content/public/browser/download_item.h"
#include "content/public/browser/storage_partition.h"
#include "shell/common/gin_helper/promise.h"
#include "content/public/browser/download_manager.h"
#include "content/public/browser/web_contents.h"
#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_download_item.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/common/gin_converters/content_converter.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/event_emitter_caller.h"

namespace kestrune::api {

namespace {

// Reads the optional options of downloadURL: false (with the TypeError
// thrown) when "headers" is there and no map of strings.
bool ReadDownloadHeaders(gin_helper::Arguments* args,
                         std::map<std::string, std::string>* headers) {
  v8::Local<v8::Value> value;
  // A missing or non-object argument counts as having no options, so the download goes ahead
  // without extra headers instead of throwing.
  if (!args->GetNext(&value) || !value->IsObject()) return true;
  gin_helper::Dictionary options(args->isolate(), value.As<v8::Object>());
  if (!options.Has("headers")) return true;
  v8::Local<v8::Value> field;
  // Once the key is there its value must convert as a whole: one entry that does not fit the
  // string map refuses the entire call, not just that header.
  if (!options.Get("headers", &field) ||
      !gin::ConvertFromV8(args->isolate(), field, headers)) {
    args->ThrowTypeError("Invalid value for headers - must be an object");
    return false;
  }
  return true;
}

}  // namespace

// Shared with WebContents::DownloadURL.
bool ReadDownloadURLHeaders(gin_helper::Arguments* args,
                            download::DownloadUrlParameters* params) {
  // The headers are gathered in a separate map first, so params is untouched when reading fails. A
  // false result means an exception is already pending, and the caller must return without
  // starting anything.
  std::map<std::string, std::string> headers;
  if (!ReadDownloadHeaders(args, &headers)) return false;
  // The map keeps its keys sorted: the headers go in ascending name order.
  for (const auto& [name, value] : headers)
    params->add_request_header(name, value);
  return true;
}

void Session::DownloadURL(const GURL& url, gin_helper::Arguments* args) {
  auto params = std::make_unique<download::DownloadUrlParameters>(url);
  // On failure the parameters are simply dropped with the unique_ptr, and the script sees the
  // TypeError thrown while the headers were read.
  if (!ReadDownloadURLHeaders(args, params.get())) return;
  context_->GetDownloadManager()->DownloadUrl(std::move(params));
}

void Session::CreateInterruptedDownload(const gin_helper::Dictionary& options) {
  base::FilePath path;
  std::vector<std::string> url_chain;
  std::string mime_type;
  int64_t offset = 0;
  int64_t length = 0;
  std::string last_modified;
  std::string etag;
  // The results of the Get calls below are ignored, so these initial values double as the
  // defaults: a missing startTime means now, and a missing length stays 0 and is caught by the
  // first check.
  double start_time = base::Time::Now().InSecondsFSinceUnixEpoch();
  options.Get("path", &path);
  options.Get("urlChain", &url_chain);
  options.Get("mimeType", &mime_type);
  options.Get("offset", &offset);
  options.Get("length", &length);
  options.Get("lastModified", &last_modified);
  options.Get("eTag", &etag);
  options.Get("startTime", &start_time);
  gin_helper::ErrorThrower thrower(isolate_);
  if (path.empty() || url_chain.empty() || length == 0) {
    thrower.ThrowError("Must pass non-empty path, urlChain and length.");
    return;
  }
  // An offset equal to the length would leave nothing to fetch. With a length of 100, an offset of
  // 99 passes and 100 throws.
  if (offset >= length) {
    thrower.ThrowError("Must pass an offset value less than length.");
    return;
  }
  download::DownloadItem::Record record;
  // The guid is made here, but the numeric id has to come from the download manager and is filled
  // in by the callback at the end.
  record.guid = base::Uuid::GenerateRandomV4().AsLowercaseString();
  // Both paths name the same file: the partial data is expected in the place where the finished
  // download will be.
  record.current_path = path;
  record.target_path = path;
  for (const std::string& url : url_chain) record.url_chain.emplace_back(url);
  record.mime_type = mime_type;
  record.original_mime_type = mime_type;
  // A startTime of 0 skips this block and leaves the record's own default start time.
  if (start_time != 0) {
    const double micros = start_time * 1000000.0;
    // As a double the int64_t maximum rounds up to 2^63, one more than the type can hold. The
    // comparison is therefore >=, because casting a double that is out of range is undefined; such
    // values saturate at the limits. In range, 1.5 becomes 1500000.
    const double max = static_cast<double>(std::numeric_limits<int64_t>::max());
    record.start_time = base::Time::FromInternalValue(
        micros >= max    ? std::numeric_limits<int64_t>::max()
        : micros <= -max ? std::numeric_limits<int64_t>::min()
                         : static_cast<int64_t>(micros));
  }
  record.etag = etag;
  record.last_modified = last_modified;
  record.received_bytes = offset;
  record.total_bytes = length;
  // OnDownloadCreated looks for this state and gives such an item its target path as the save
  // path.
  record.state = download::DownloadItem::INTERRUPTED;
  record.interrupt_reason =
      download::DOWNLOAD_INTERRUPT_REASON_NETWORK_TIMEOUT;
  content::DownloadManager* manager = context_->GetDownloadManager();
  // The id arrives through a callback, so the finished record is moved into it and the method
  // returns before the item exists. Errors can only be thrown to the script above this point.
  manager->GetNextId(base::BindOnce(
      [](base::WeakPtr<Session> self, download::DownloadItem::Record record,
         uint32_t id) {
        // The session may be destroyed, or have lost its context, before the id arrives. The
        // request is then dropped without a word to the script.
        if (!self || !self->context_) return;
        record.id = id;
        self->context_->GetDownloadManager()->CreateDownloadItem(record);
      },
      weak_factory_.GetWeakPtr(), std::move(record)));
}

v8::Local<v8::Promise> Session::ClearCodeCaches(
    const gin_helper::Dictionary& options) {
  gin_helper::Promise<void> promise(isolate_);
  // The handle has to be taken before the promise is moved into the callback below.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  std::vector<std::string> list;
  std::set<GURL> urls;
  // A "urls" value that is missing or does not convert raises no error; an empty set is passed on.
  // Being a set, it also folds repeated URLs into one.
  if (options.Get("urls", &list)) {
    for (const std::string& url : list) urls.insert(GURL(url));
  }
  context_->GetDefaultStoragePartition()->ClearCodeCaches(
      urls, base::BindOnce([](gin_helper::Promise<void> promise) {
              promise.Resolve();
            },
            std::move(promise)));
  return handle;
}

void Session::SetCodeCachePath(gin::Arguments* args) {
  // The path is for the default partition's generated-code cache, and the
  // engine keeps none (scripts are compiled afresh on every load): with no
  // cache to point at the directory, the call changes nothing, and the
  // path is not even checked (as for a partition without such a cache).
  (void)args;
}

void Session::OnDownloadCreated(content::DownloadManager* manager,
                                download::DownloadItem* item) {
  // Saving a whole page creates items of this kind, and they raise no "will-download" event.
  if (item->IsSavePackageDownload()) return;
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Value> wrapper = DownloadItem::FromOrCreate(isolate_, item);
  if (wrapper.IsEmpty()) return;
  // An interrupted item already has a target, so its save path is set before the event is emitted
  // and listeners find it in place.
  if (item->GetState() == download::DownloadItem::INTERRUPTED) {
    if (DownloadItem* download = DownloadItem::FromDownloadItem(item))
      download->SetSavePath(item->GetTargetFilePath());
  }
  content::WebContents* web_contents =
      content::DownloadItemUtils::GetWebContents(item);
  // Listeners get an explicit null as the contents argument when the download belongs to no
  // WebContents.
  v8::Local<v8::Value> contents = v8::Null(isolate_);
  if (web_contents) contents = gin::ConvertToV8(isolate_, web_contents);
  // A true result from Emit turns the download down. The item is cancelled first and removed last,
  // and it must not be used after that.
  if (Emit("will-download", wrapper, contents)) {
    item->Cancel(/*user_cancel=*/true);
    item->Remove();
  }
}

}  // namespace kestrune::api
