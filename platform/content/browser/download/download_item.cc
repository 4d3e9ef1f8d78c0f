// The engine's download item: one download's load, file and state.

#include "content/public/browser/download_item.h"

#include <stdio.h>
#include <unistd.h>

#include <utility>

#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/task/single_thread_task_runner.h"
#include "base/uuid.h"
#include "content/browser/download/download_file.h"
#include "content/browser/download/download_manager_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/download_manager_delegate.h"
#include "content/public/browser/storage_partition.h"
#include "net/base/data_url.h"
#include "net/base/net_errors.h"
#include "services/network/public/cpp/http_header.h"

namespace download {

namespace {

// The URL getters return references, so an empty chain needs an object that outlives the call. It
// is allocated once and never deleted, which avoids a destructor at exit.
const GURL& EmptyGURL() {
  static const GURL* const empty = new GURL();
  return *empty;
}

// Folds network errors into the few reasons the item reports. An error not listed becomes the
// general network failure, so a new case is needed only where a finer reason helps.
DownloadInterruptReason ReasonForNetError(int error) {
  switch (error) {
    case net::ERR_TIMED_OUT:
    case net::ERR_CONNECTION_TIMED_OUT:
      return DOWNLOAD_INTERRUPT_REASON_NETWORK_TIMEOUT;
    case net::ERR_CONNECTION_CLOSED:
    case net::ERR_CONNECTION_RESET:
    case net::ERR_CONTENT_LENGTH_MISMATCH:
    case net::ERR_INCOMPLETE_CHUNKED_ENCODING:
      return DOWNLOAD_INTERRUPT_REASON_NETWORK_DISCONNECTED;
    case net::ERR_CONNECTION_REFUSED:
    case net::ERR_NAME_NOT_RESOLVED:
      return DOWNLOAD_INTERRUPT_REASON_NETWORK_SERVER_DOWN;
    default:
      return DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED;
  }
}

// OnReceiveResponse also passes 416 here for a 206 answer whose range does not fit the request, so
// both end as SERVER_NO_RANGE.
DownloadInterruptReason ReasonForStatus(int status) {
  switch (status) {
    case 401:
    case 407:
      return DOWNLOAD_INTERRUPT_REASON_SERVER_UNAUTHORIZED;
    case 403:
      return DOWNLOAD_INTERRUPT_REASON_SERVER_FORBIDDEN;
    case 404:
    case 410:
      return DOWNLOAD_INTERRUPT_REASON_SERVER_BAD_CONTENT;
    case 416:
      return DOWNLOAD_INTERRUPT_REASON_SERVER_NO_RANGE;
    default:
      return DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED;
  }
}

// Gives the first header of that name, ignoring case. A missing header and one with an empty value
// look the same to callers.
std::string FindHeader(const network::mojom::URLResponseHead& head,
                       std::string_view name) {
  if (!head.headers) return std::string();
  for (const auto& header : *head.headers) {
    if (base::EqualsCaseInsensitiveASCII(header->name, name))
      return header->value;
  }
  return std::string();
}

// "bytes first-last/total": first and total (-1 for "*").
bool ParseContentRange(const std::string& value, int64_t* first,
                       int64_t* total) {
  std::string_view text = base::TrimWhitespaceASCII(value, base::TRIM_ALL);
  if (!base::StartsWith(text, "bytes ")) return false;
  text.remove_prefix(6);
  const size_t dash = text.find('-');
  const size_t slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos ||
      slash < dash) {
    return false;
  }
  if (!base::StringToInt64(text.substr(0, dash), first)) return false;
  const std::string_view rest = text.substr(slash + 1);
  if (rest == "*") {
    *total = -1;
    return true;
  }
  return base::StringToInt64(rest, total);
}

// Stands in for the completion status when the loader's pipe closes without sending one.
network::mojom::URLLoaderCompletionStatusPtr FailedStatus() {
  auto status = std::make_unique<network::mojom::URLLoaderCompletionStatus>();
  status->error_code = net::ERR_FAILED;
  return status;
}

}  // namespace

DownloadItem::DownloadItem(content::DownloadManagerImpl* manager, uint32_t id)
    : manager_(manager),
      id_(id),
      guid_(base::Uuid::GenerateRandomV4().AsLowercaseString()) {}

// Observers hear of it first, while the item's fields can still be read. The writer is then handed
// to the file thread for deletion.
DownloadItem::~DownloadItem() {
  for (Observer& observer : observers_) observer.OnDownloadDestroyed(this);
  DestroyFile();
}

void DownloadItem::AddObserver(Observer* observer) {
  observers_.AddObserver(observer);
}

void DownloadItem::RemoveObserver(Observer* observer) {
  observers_.RemoveObserver(observer);
}

content::BrowserContext* DownloadItem::GetBrowserContext() const {
  return manager_->GetBrowserContext();
}

// The chain runs from the first URL asked for to the last redirect, so this is the end of it and
// GetOriginalUrl the start.
const GURL& DownloadItem::GetURL() const {
  return url_chain_.empty() ? EmptyGURL() : url_chain_.back();
}

const GURL& DownloadItem::GetOriginalUrl() const {
  return url_chain_.empty() ? EmptyGURL() : url_chain_.front();
}

// An interrupted download counts as done only when it cannot be resumed; a paused one is still in
// progress and so is not done.
bool DownloadItem::IsDone() const {
  switch (state_) {
    case COMPLETE:
    case CANCELLED:
      return true;
    case INTERRUPTED:
      return !CanResume();
    default:
      return false;
  }
}

// In progress, only a paused download can resume. An interrupted one needs its bytes still in
// memory or an HTTP(S) URL to ask again; a saved page has neither path and is refused.
bool DownloadItem::CanResume() const {
  if (state_ == IN_PROGRESS) return paused_;
  if (state_ != INTERRUPTED || is_save_package_) return false;
  if (data_body_) return true;
  return GetURL().SchemeIsHTTPOrHTTPS();
}

// There are three ways in: bytes given by the caller, bytes decoded from a data URL, or a network
// request. The first two keep the bytes in data_body_ and go straight to choosing a target; the
// third does so when the response arrives.
void DownloadItem::StartFromParameters(const DownloadUrlParameters& params) {
  url_chain_ = {params.url()};
  request_headers_ = params.request_headers();
  referrer_ = params.referrer();
  suggested_name_ = params.suggested_name();
  has_user_gesture_ = params.has_user_gesture();
  frame_tree_node_id_ = params.frame_tree_node_id();
  forced_path_ = params.file_path();
  start_time_ = base::Time::Now();
  std::string data;
  std::string mime_type;
  if (params.body()) {
    data = *params.body();
    mime_type = params.body_mime_type();
  } else if (params.url().SchemeIs("data")) {
    std::string charset;
    if (!net::DataURL::Parse(params.url(), &mime_type, &charset, &data)) {
      // Announce runs code outside this class, which may destroy the item, so a weak pointer is
      // tested before any member is used again.
      base::WeakPtr<DownloadItem> self = weak_factory_.GetWeakPtr();
      Announce();
      if (self) Interrupt(DOWNLOAD_INTERRUPT_REASON_NETWORK_INVALID_REQUEST);
      return;
    }
  } else {
    StartRequest(0);
    return;
  }
  data_body_ = std::move(data);
  mime_type_ = original_mime_type_ = mime_type;
  total_bytes_ = static_cast<int64_t>(data_body_->size());
  // No network load is involved, so its result is set at once. MaybeFinish then waits just for the
  // file to be written.
  net_result_ = net::OK;
  base::WeakPtr<DownloadItem> self = weak_factory_.GetWeakPtr();
  Announce();
  if (self) DetermineTarget();
}

// Only announces the item; no bytes exist yet. The caller later ends it with SetSavePackageData or
// FailSavePackage.
void DownloadItem::StartSavePackage(const GURL& url,
                                    const base::FilePath& target,
                                    std::string mime_type) {
  is_save_package_ = true;
  url_chain_ = {url};
  start_time_ = base::Time::Now();
  forced_path_ = target;
  mime_type_ = original_mime_type_ = std::move(mime_type);
  Announce();
}

// Bytes that come after the item was cancelled or interrupted are dropped. Otherwise it continues
// like a download whose body was given at the start.
void DownloadItem::SetSavePackageData(std::string data) {
  if (state_ != IN_PROGRESS) return;
  data_body_ = std::move(data);
  total_bytes_ = static_cast<int64_t>(data_body_->size());
  net_result_ = net::OK;
  DetermineTarget();
}

void DownloadItem::FailSavePackage() {
  Interrupt(DOWNLOAD_INTERRUPT_REASON_FILE_FAILED);
}

// Takes over a load that something else began: its pipes are bound here, and the response goes
// through the same path as one the item asked for itself.
void DownloadItem::StartFromResponse(
    const std::vector<GURL>& url_chain,
    network::mojom::URLResponseHeadPtr head,
    mojo::ScopedDataPipeConsumerHandle body,
    mojo::PendingRemote<network::mojom::URLLoader> loader,
    mojo::PendingReceiver<network::mojom::URLLoaderClient> client,
    int frame_tree_node_id,
    bool has_user_gesture) {
  url_chain_ = url_chain;
  frame_tree_node_id_ = frame_tree_node_id;
  has_user_gesture_ = has_user_gesture;
  start_time_ = base::Time::Now();
  if (loader.is_valid()) loader_.Bind(std::move(loader));
  if (client.is_valid()) {
    client_receiver_.Bind(std::move(client));
    client_receiver_.set_disconnect_handler(base::BindOnce(
        [](DownloadItem* self) {
          // A closed pipe with no result yet means the final status got lost. It counts as a
          // failure, but completion_lost_ lets MaybeFinish accept the file if its whole known
          // length arrived.
          if (!self->net_result_) {
            self->completion_lost_ = true;
            self->OnComplete(FailedStatus());
          }
        },
        base::Unretained(this)));
  }
  OnReceiveResponse(std::move(head), std::move(body));
}

// Restores an item from saved state without starting a load or announcing it. Resume is what
// brings an interrupted one back to life.
void DownloadItem::InitFromRecord(const Record& record) {
  if (!record.guid.empty()) guid_ = record.guid;
  target_path_ = record.target_path;
  // Partial data lives beside the target under the partial suffix, never
  // under the target's own name.
  full_path_ = record.target_path.empty()
                   ? base::FilePath()
                   : base::FilePath(record.target_path.value() + kPartialSuffix);
  target_determined_ = !record.target_path.empty();
  url_chain_ = record.url_chain;
  referrer_ = record.referrer_url;
  mime_type_ = record.mime_type;
  original_mime_type_ = record.original_mime_type;
  start_time_ = record.start_time;
  end_time_ = record.end_time;
  etag_ = record.etag;
  last_modified_ = record.last_modified;
  received_bytes_ = record.received_bytes;
  total_bytes_ = record.total_bytes;
  // No load is running for a restored item, so one saved in progress comes back as interrupted.
  state_ = record.state == IN_PROGRESS ? INTERRUPTED : record.state;
  interrupt_reason_ = record.interrupt_reason;
  opened_ = record.opened;
  transient_ = record.transient;
  // The record does not say whether the server takes ranges, so a resume tries one. If the server
  // sends the whole file instead, OnReceiveResponse starts over.
  accepts_ranges_ = true;
  // A complete download has already been renamed, so its file is the target and not the partial
  // path set above.
  if (state_ == COMPLETE) full_path_ = target_path_;
}

// Starts a load from the given offset, 0 meaning the whole file. The results of the previous
// attempt are cleared first, since MaybeFinish would otherwise take them for this one's, and the
// old pipes are reset so they can be bound again.
void DownloadItem::StartRequest(int64_t offset) {
  requested_offset_ = offset;
  completion_lost_ = false;
  net_result_.reset();
  body_bytes_.reset();
  loader_.reset();
  client_receiver_.reset();
  content::BrowserContext* context = GetBrowserContext();
  if (!GetURL().SchemeIsHTTPOrHTTPS() || !context) {
    base::WeakPtr<DownloadItem> self = weak_factory_.GetWeakPtr();
    if (!announced_) Announce();
    if (self) Interrupt(DOWNLOAD_INTERRUPT_REASON_NETWORK_INVALID_REQUEST);
    return;
  }
  auto request = std::make_unique<network::mojom::URLRequest>();
  request->url = GetURL().spec();
  request->method = "GET";
  for (const auto& [name, value] : request_headers_)
    request->headers.push_back(network::MakeHttpHeader(name, value));
  // An offset of 500 sends "Range: bytes=500-", which asks for everything from the 501st byte on.
  // The ETag is preferred to the date as validator; with neither, no If-Range is sent.
  if (offset > 0) {
    request->headers.push_back(network::MakeHttpHeader(
        "Range", "bytes=" + base::NumberToString(offset) + "-"));
    // The rest only of the same file: a changed one comes whole.
    const std::string& validator = !etag_.empty() ? etag_ : last_modified_;
    if (!validator.empty())
      request->headers.push_back(network::MakeHttpHeader("If-Range", validator));
  }
  if (referrer_.is_valid()) request->referrer = referrer_.spec();
  request->destination = network::mojom::RequestDestination::kEmpty;
  request->mode = network::mojom::RequestMode::kNavigate;
  request->credentials_mode = network::mojom::CredentialsMode::kInclude;
  request->redirect_mode = network::mojom::RedirectMode::kFollow;
  context->GetDefaultStoragePartition()
      ->GetURLLoaderFactoryForBrowserProcess()
      ->CreateLoaderAndStart(loader_.BindNewPipeAndPassReceiver(), 0, 0,
                             std::move(request),
                             client_receiver_.BindNewPipeAndPassRemote());
  // The pipe may close before a final status arrives. The handler then reports a failure, so the
  // item does not wait forever; the receiver is a member, so the raw pointer does not outlive the
  // item.
  client_receiver_.set_disconnect_handler(base::BindOnce(
      [](DownloadItem* self) {
        if (!self->net_result_) {
          self->completion_lost_ = true;
          self->OnComplete(FailedStatus());
        }
      },
      base::Unretained(this)));
}

void DownloadItem::OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                                     network::mojom::URLResponseHeadPtr head) {
  // Each hop is kept, so GetURL moves to the newest one and a later resume asks that URL directly.
  url_chain_.push_back(GURL(info->new_url));
  if (loader_) loader_->FollowRedirect({}, {});
}

// Keeps the first MIME type seen as the original while the current one follows the latest
// response. The validators are overwritten even when absent, so a later range request cannot use
// those of an older response.
void DownloadItem::ReadResponse(const network::mojom::URLResponseHead& head) {
  if (!head.mime_type.empty()) {
    mime_type_ = head.mime_type;
    if (original_mime_type_.empty()) original_mime_type_ = head.mime_type;
  }
  const std::string disposition = FindHeader(head, "Content-Disposition");
  if (!disposition.empty()) content_disposition_ = disposition;
  etag_ = FindHeader(head, "ETag");
  last_modified_ = FindHeader(head, "Last-Modified");
  // A validator alone also counts as support for ranges, as If-Range can then guard the resumed
  // part. Without any of the three, Resume starts from 0.
  accepts_ranges_ = base::EqualsCaseInsensitiveASCII(
                        FindHeader(head, "Accept-Ranges"), "bytes") ||
                    !etag_.empty() || !last_modified_.empty();
}

void DownloadItem::OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                                     mojo::ScopedDataPipeConsumerHandle body) {
  if (state_ != IN_PROGRESS || paused_) return;
  base::WeakPtr<DownloadItem> self = weak_factory_.GetWeakPtr();
  const int status = head->http_status_code;
  // A resumed request accepts two answers. With offset 500, a 206 starting at 500 continues the
  // file; its total comes from the header, or from 500 plus the content length when the header
  // gives "*". Any other 2xx carries the whole file.
  if (requested_offset_ > 0) {
    int64_t first = -1;
    int64_t total = -1;
    if (status == 206 &&
        ParseContentRange(FindHeader(*head, "Content-Range"), &first, &total) &&
        first == requested_offset_) {
      // The rest of the same file.
      total_bytes_ = total > 0 ? total
                     : head->content_length >= 0
                         ? requested_offset_ + head->content_length
                         : -1;
    } else if (status >= 200 && status < 300 && status != 206) {
      // The server sends the whole file (it changed, or knows no
      // ranges): start it again.
      ReadResponse(*head);
      // StartWriting passes this offset to the file, so 0 makes it truncate the old partial data
      // before the new body is written.
      requested_offset_ = 0;
      received_bytes_ = 0;
      total_bytes_ = head->content_length;
    } else {
      // A 206 with a missing or different start cannot be joined to the bytes on disk, so it is
      // treated as a refused range.
      Interrupt(ReasonForStatus(status == 206 ? 416 : status));
      return;
    }
  } else {
    ReadResponse(*head);
    // Status 0 is let through, for responses that carry no HTTP status. An error response is still
    // announced first, so the failure shows up as an interrupted download.
    if (status != 0 && (status < 200 || status >= 300)) {
      if (!announced_) Announce();
      if (self) Interrupt(ReasonForStatus(status));
      return;
    }
    total_bytes_ = head->content_length;
    received_bytes_ = 0;
  }
  // The body waits here until the target is known, as the delegate may answer much later. Its data
  // stays in the pipe meanwhile.
  pending_body_ = std::move(body);
  if (!announced_) {
    Announce();
    // Those told of the new download may have destroyed or cancelled it.
    if (!self || state_ != IN_PROGRESS) return;
  }
  if (!target_determined_) {
    DetermineTarget();
    return;
  }
  StartWriting();
}

// The network result and the end of the body arrive in either order, from different sources. This
// stores the first and OnBodyDone the second, and both then call MaybeFinish.
void DownloadItem::OnComplete(
    network::mojom::URLLoaderCompletionStatusPtr status) {
  // The first result stands; a later one is ignored.
  if (net_result_) return;
  net_result_ = status->error_code;
  loader_.reset();
  client_receiver_.reset();
  if (state_ != IN_PROGRESS || paused_) return;
  if (*net_result_ != net::OK && !file_ && !pending_body_.is_valid()) {
    // Nothing is or will be written: no body will tell the end.
    base::WeakPtr<DownloadItem> self = weak_factory_.GetWeakPtr();
    if (!announced_) Announce();
    if (self) Interrupt(ReasonForNetError(*net_result_));
    return;
  }
  MaybeFinish();
}

void DownloadItem::Announce() {
  // Set before the manager is told, so anything that call triggers does not announce the item
  // twice.
  announced_ = true;
  manager_->NotifyCreated(this);
}

// Asks the delegate where to save. determining_target_ prevents a second question while one is
// open, for example after a pause and resume.
void DownloadItem::DetermineTarget() {
  if (state_ != IN_PROGRESS || determining_target_) return;
  determining_target_ = true;
  DownloadTargetCallback callback = base::BindOnce(
      &DownloadItem::OnTargetDetermined, weak_factory_.GetWeakPtr());
  content::DownloadManagerDelegate* delegate = manager_->GetDelegate();
  // True means the delegate will run the callback itself, perhaps later. If it returns false but
  // has already taken the callback, the check below stops it from being run again.
  if (delegate && delegate->DetermineDownloadTarget(this, &callback)) return;
  if (!callback) return;
  // No embedder to ask: only a path given with the download will do.
  std::move(callback).Run(
      forced_path_, TargetDisposition::kOverwrite,
      DOWNLOAD_DANGER_TYPE_NOT_DANGEROUS, InsecureDownloadStatus::kUnknown,
      forced_path_, base::FilePath(), std::string(),
      forced_path_.empty() ? DOWNLOAD_INTERRUPT_REASON_FILE_FAILED
                           : DOWNLOAD_INTERRUPT_REASON_NONE);
}

void DownloadItem::OnTargetDetermined(
    const base::FilePath& target_path,
    TargetDisposition disposition,
    DownloadDangerType danger_type,
    InsecureDownloadStatus insecure_download_status,
    const base::FilePath& intermediate_path,
    const base::FilePath& display_name,
    const std::string& mime_type,
    DownloadInterruptReason reason) {
  determining_target_ = false;
  // The download may have been cancelled or interrupted while the delegate was deciding; its
  // answer then no longer matters.
  if (state_ != IN_PROGRESS) return;
  if (target_path.empty() || reason == DOWNLOAD_INTERRUPT_REASON_USER_CANCELED) {
    Cancel(true);
    return;
  }
  if (reason != DOWNLOAD_INTERRUPT_REASON_NONE) {
    Interrupt(reason);
    return;
  }
  target_path_ = target_path;
  target_determined_ = true;
  // The delegate names the target itself as the intermediate file; bytes
  // written there would carry the final name while incomplete (a crash
  // would leave a truncated file that looks finished), so partial data
  // always goes to "<target>.crdownload" and is renamed at the end.
  full_path_ = base::FilePath(target_path.value() + kPartialSuffix);
  // Pausing has dropped the body, so there is nothing to write now. Resume finds the target
  // already set and requests the data again.
  if (paused_) {
    UpdateObservers();
    return;
  }
  StartWriting();
  UpdateObservers();
}

// Makes a new writer on the file thread, replacing an earlier one. The generation number is bound
// into its callbacks, so reports still under way from a previous writer do not match and are
// dropped.
void DownloadItem::StartWriting() {
  DestroyFile();
  const int generation = ++generation_;
  body_bytes_.reset();
  auto ui = content::GetUIThreadTaskRunner({});
  file_ = new content::DownloadFile(
      ui,
      base::BindRepeating(
          [](base::WeakPtr<DownloadItem> self, int generation, int64_t bytes) {
            if (self) self->OnBytesWritten(generation, bytes);
          },
          weak_factory_.GetWeakPtr(), generation),
      base::BindOnce(
          [](base::WeakPtr<DownloadItem> self, int generation, int64_t bytes,
             DownloadInterruptReason error) {
            if (self) self->OnBodyDone(generation, bytes, error);
          },
          weak_factory_.GetWeakPtr(), generation));
  // Unretained relies on the writer being deleted by a later task on this same runner, after the
  // start task posted here has run.
  scoped_refptr<base::SingleThreadTaskRunner> runner =
      manager_->file_task_runner();
  // The bytes are copied, not moved, so data_body_ remains for a resume, which writes the file
  // again from the beginning.
  if (data_body_) {
    runner->PostTask(FROM_HERE,
                     base::BindOnce(&content::DownloadFile::StartWithData,
                                    base::Unretained(file_), full_path_,
                                    *data_body_));
    return;
  }
  runner->PostTask(FROM_HERE,
                   base::BindOnce(&content::DownloadFile::Start,
                                  base::Unretained(file_), full_path_,
                                  requested_offset_, std::move(pending_body_)));
}

void DownloadItem::OnBytesWritten(int generation, int64_t bytes) {
  if (generation != generation_ || state_ != IN_PROGRESS || paused_) return;
  received_bytes_ = bytes;
  UpdateObservers();
}

void DownloadItem::OnBodyDone(int generation,
                              int64_t bytes,
                              DownloadInterruptReason file_error) {
  if (generation != generation_ || state_ != IN_PROGRESS) return;
  // The final count replaces the last progress report, which may lag behind it. Setting
  // body_bytes_ marks the body as ended, even when it is 0 bytes long.
  received_bytes_ = bytes;
  body_bytes_ = bytes;
  DestroyFile();
  if (file_error != DOWNLOAD_INTERRUPT_REASON_NONE) {
    Interrupt(file_error);
    return;
  }
  MaybeFinish();
}

void DownloadItem::MaybeFinish() {
  // Both ends must have reported, so the first caller returns here and the second goes on.
  // finishing_ keeps the rename from being posted twice.
  if (!net_result_ || !body_bytes_ || finishing_ || state_ != IN_PROGRESS)
    return;
  // A loader that went without its last word, after the whole body of a
  // known length came, did deliver the file.
  const bool whole = total_bytes_ > 0 && received_bytes_ == total_bytes_;
  // With a total of 1000, a lost final status is forgiven at 1000 bytes received but not at 600.
  // An error the loader did report is never forgiven.
  if (*net_result_ != net::OK && !(completion_lost_ && whole)) {
    Interrupt(ReasonForNetError(*net_result_));
    return;
  }
  // A total of 0 or less skips this check, as there is no known length to compare with.
  if (total_bytes_ > 0 && received_bytes_ != total_bytes_) {
    // The server ended early without saying so.
    Interrupt(DOWNLOAD_INTERRUPT_REASON_NETWORK_DISCONNECTED);
    return;
  }
  // While the rename runs on the file thread, Pause does nothing, since there is no load left to
  // stop.
  finishing_ = true;
  content::DownloadManagerDelegate* delegate = manager_->GetDelegate();
  if (delegate) delegate->ShouldCompleteDownload(this, base::OnceClosure());
  manager_->file_task_runner()->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(&content::DownloadFile::Rename, full_path_, target_path_),
      base::BindOnce(&DownloadItem::OnRenamed, weak_factory_.GetWeakPtr()));
}

void DownloadItem::OnRenamed(DownloadInterruptReason error) {
  // Cleared before the checks, so a download whose rename failed can be resumed and can finish
  // later.
  finishing_ = false;
  if (state_ != IN_PROGRESS) return;
  if (error != DOWNLOAD_INTERRUPT_REASON_NONE) {
    Interrupt(error);
    return;
  }
  full_path_ = target_path_;
  state_ = COMPLETE;
  end_time_ = base::Time::Now();
  // When no length was announced, the size received becomes the total, so a complete item shows
  // matching numbers.
  if (total_bytes_ <= 0) total_bytes_ = received_bytes_;
  UpdateObservers();
}

// The pointer is cleared before the deletion is handed over, so the item cannot post more work to
// it. If the runner no longer takes tasks, the writer is deleted right here.
void DownloadItem::DestroyFile() {
  if (!file_) return;
  content::DownloadFile* file = file_;
  file_ = nullptr;
  if (!manager_->file_task_runner()->DeleteSoon(FROM_HERE, file)) delete file;
}

// Drops the connection, any waiting body and the stored results, then passes on the number of
// bytes in the file. With a writer the answer comes later from the file thread, after its buffer
// is flushed; without one, `then` runs before this returns.
void DownloadItem::StopLoading(base::OnceCallback<void(int64_t)> then) {
  // Raised first, so reports the old writer has already posted are ignored.
  ++generation_;
  loader_.reset();
  client_receiver_.reset();
  pending_body_.reset();
  net_result_.reset();
  body_bytes_.reset();
  if (!file_) {
    std::move(then).Run(received_bytes_);
    return;
  }
  content::DownloadFile* file = file_;
  file_ = nullptr;
  manager_->file_task_runner()->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(
          [](content::DownloadFile* file) {
            const int64_t bytes = file->Detach();
            delete file;
            return bytes;
          },
          file),
      std::move(then));
}

// Pausing ends the request rather than holding it open; Resume makes a new one from the bytes on
// disk.
void DownloadItem::Pause() {
  if (state_ != IN_PROGRESS || paused_ || finishing_) return;
  paused_ = true;
  StopLoading(base::BindOnce(
      [](base::WeakPtr<DownloadItem> self, int64_t bytes) {
        // If the user resumed before this count came back, it is ignored, because OnResumeOffset
        // sets the count for the new attempt.
        if (self && self->paused_) self->received_bytes_ = bytes;
      },
      weak_factory_.GetWeakPtr()));
  UpdateObservers();
}

void DownloadItem::Resume(bool user_resume) {
  if (!CanResume()) return;
  paused_ = false;
  state_ = IN_PROGRESS;
  interrupt_reason_ = DOWNLOAD_INTERRUPT_REASON_NONE;
  UpdateObservers();
  // The bytes are still in memory, so no request is needed. StopLoading cleared the network
  // result, and without setting it again MaybeFinish would never complete the download.
  if (data_body_) {
    net_result_ = net::OK;
    if (target_determined_) StartWriting();
    else DetermineTarget();
    return;
  }
  // Without a target no partial file was written, so the request starts from the first byte.
  if (!target_determined_) {
    received_bytes_ = 0;
    StartRequest(0);
    return;
  }
  // The earlier writer was detached by a task on this same runner, so its bytes are on disk before
  // the file is measured. If received_bytes_ still says 800 while the file holds 1000, the file is
  // cut to 800 and the load goes on from there.
  manager_->file_task_runner()->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(&content::DownloadFile::PrepareResume, full_path_,
                     accepts_ranges_ ? received_bytes_ : 0),
      base::BindOnce(&DownloadItem::OnResumeOffset,
                     weak_factory_.GetWeakPtr()));
}

void DownloadItem::OnResumeOffset(int64_t offset) {
  // The user may have paused or cancelled while the file was being checked; no request is sent
  // then.
  if (state_ != IN_PROGRESS || paused_) return;
  received_bytes_ = offset;
  StartRequest(offset);
}

// Ends the current attempt but keeps the partial file for a later Resume. It acts only on a
// download in progress, so a second failure does not replace the first reason.
void DownloadItem::Interrupt(DownloadInterruptReason reason) {
  if (state_ != IN_PROGRESS) return;
  StopLoading(base::BindOnce(
      [](base::WeakPtr<DownloadItem> self, int64_t bytes) {
        // The count arrives after the state has changed when a writer was open. If Resume has run
        // by then, the state no longer matches and the count is dropped.
        if (self && self->state_ == INTERRUPTED) self->received_bytes_ = bytes;
      },
      weak_factory_.GetWeakPtr()));
  state_ = INTERRUPTED;
  interrupt_reason_ = reason;
  paused_ = false;
  UpdateObservers();
}

void DownloadItem::Cancel(bool user_cancel) {
  // An interrupted download can still be cancelled, which removes its partial file; a complete or
  // cancelled one is left as it is.
  if (state_ == COMPLETE || state_ == CANCELLED) return;
  StopLoading(base::DoNothing());
  // Only the partial file goes; a finished target is the user's.
  if (!full_path_.empty() && full_path_ != target_path_ &&
      base::EndsWith(full_path_.value(), kPartialSuffix)) {
    // StopLoading posted the closing of the file to this runner first, so the deletion comes after
    // the last write.
    manager_->file_task_runner()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](const base::FilePath& path) {
                         unlink(path.value().c_str());
                       },
                       full_path_));
  }
  state_ = CANCELLED;
  interrupt_reason_ = DOWNLOAD_INTERRUPT_REASON_USER_CANCELED;
  paused_ = false;
  UpdateObservers();
}

// Works once; later calls return at once. A running download is cancelled first, so observers see
// its final state before they are told it is removed. The manager then destroys the item, rather
// than the item deleting itself here.
void DownloadItem::Remove() {
  if (removed_) return;
  removed_ = true;
  if (state_ == IN_PROGRESS) Cancel(false);
  for (Observer& observer : observers_) observer.OnDownloadRemoved(this);
  manager_->DestroySoon(this);
}

void DownloadItem::UpdateObservers() {
  for (Observer& observer : observers_) observer.OnDownloadUpdated(this);
}

}  // namespace download
