#ifndef CONTENT_PUBLIC_BROWSER_DOWNLOAD_ITEM_H_
#define CONTENT_PUBLIC_BROWSER_DOWNLOAD_ITEM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/supports_user_data.h"
#include "base/time/time.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"

namespace content {
class BrowserContext;
class DownloadManagerImpl;
class DownloadFile;
}  // namespace content

namespace download {

// Why a download stopped before its end; the engine's numbers.
enum DownloadInterruptReason {
  DOWNLOAD_INTERRUPT_REASON_NONE = 0,
  DOWNLOAD_INTERRUPT_REASON_FILE_FAILED = 1,
  DOWNLOAD_INTERRUPT_REASON_FILE_ACCESS_DENIED = 2,
  DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE = 3,
  DOWNLOAD_INTERRUPT_REASON_FILE_NAME_TOO_LONG = 5,
  DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED = 20,
  DOWNLOAD_INTERRUPT_REASON_NETWORK_TIMEOUT = 21,
  DOWNLOAD_INTERRUPT_REASON_NETWORK_DISCONNECTED = 22,
  DOWNLOAD_INTERRUPT_REASON_NETWORK_SERVER_DOWN = 23,
  DOWNLOAD_INTERRUPT_REASON_NETWORK_INVALID_REQUEST = 24,
  DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED = 30,
  DOWNLOAD_INTERRUPT_REASON_SERVER_NO_RANGE = 31,
  DOWNLOAD_INTERRUPT_REASON_SERVER_BAD_CONTENT = 33,
  DOWNLOAD_INTERRUPT_REASON_SERVER_UNAUTHORIZED = 34,
  DOWNLOAD_INTERRUPT_REASON_SERVER_FORBIDDEN = 36,
  DOWNLOAD_INTERRUPT_REASON_SERVER_CONTENT_LENGTH_MISMATCH = 38,
  DOWNLOAD_INTERRUPT_REASON_USER_CANCELED = 40,
  DOWNLOAD_INTERRUPT_REASON_USER_SHUTDOWN = 41,
  DOWNLOAD_INTERRUPT_REASON_CRASH = 50,
};

enum DownloadDangerType { DOWNLOAD_DANGER_TYPE_NOT_DANGEROUS = 0 };

class DownloadItem;

// What a download target answer carries, in the engine's order.
enum class TargetDisposition { kOverwrite = 0, kPrompt = 1 };
enum class InsecureDownloadStatus { kUnknown = 0, kSafe = 1 };
using DownloadTargetCallback = base::OnceCallback<void(
    const base::FilePath& target_path,
    TargetDisposition disposition,
    DownloadDangerType danger_type,
    InsecureDownloadStatus insecure_download_status,
    const base::FilePath& intermediate_path,
    const base::FilePath& display_name,
    const std::string& mime_type,
    DownloadInterruptReason interrupt_reason)>;

// A download to start: the URL, the request's extra headers in the order
// they were added, and who asked.
class DownloadUrlParameters {
 public:
  explicit DownloadUrlParameters(const GURL& url) : url_(url) {}

  const GURL& url() const { return url_; }
  void add_request_header(const std::string& name, const std::string& value) {
    request_headers_.emplace_back(name, value);
  }
  const std::vector<std::pair<std::string, std::string>>& request_headers()
      const {
    return request_headers_;
  }
  // The page that asked (-1 for none).
  void set_frame_tree_node_id(int id) { frame_tree_node_id_ = id; }
  int frame_tree_node_id() const { return frame_tree_node_id_; }
  void set_suggested_name(const std::string& name) { suggested_name_ = name; }
  const std::string& suggested_name() const { return suggested_name_; }
  void set_has_user_gesture(bool gesture) { has_user_gesture_ = gesture; }
  bool has_user_gesture() const { return has_user_gesture_; }
  void set_referrer(const GURL& referrer) { referrer_ = referrer; }
  const GURL& referrer() const { return referrer_; }
  // A path the download must be saved to (no question asked).
  void set_file_path(const base::FilePath& path) { file_path_ = path; }
  const base::FilePath& file_path() const { return file_path_; }
  // Bytes the page holds itself (a blob: URL of its document): the
  // download takes them, with this type, instead of loading the URL.
  void set_body(std::string body, std::string mime_type) {
    body_ = std::move(body);
    body_mime_type_ = std::move(mime_type);
  }
  const std::optional<std::string>& body() const { return body_; }
  const std::string& body_mime_type() const { return body_mime_type_; }

 private:
  GURL url_;
  std::vector<std::pair<std::string, std::string>> request_headers_;
  int frame_tree_node_id_ = -1;
  std::string suggested_name_;
  bool has_user_gesture_ = false;
  GURL referrer_;
  base::FilePath file_path_;
  std::optional<std::string> body_;
  std::string body_mime_type_;
};

// One download of a browser context's download manager, which owns it.
// It loads the URL (again from where it stopped, with Range and If-Range,
// when resumed), writes the body off the UI thread into
// "<target>.crdownload", and renames that to the target only once all of
// it arrived: a partial file never carries the final name. UI thread.
class DownloadItem : public base::SupportsUserData,
                     public network::mojom::URLLoaderClient {
 public:
  enum DownloadState {
    IN_PROGRESS = 0,
    COMPLETE = 1,
    CANCELLED = 2,
    INTERRUPTED = 3,
    MAX_DOWNLOAD_STATE = 4,
  };

  class Observer : public base::CheckedObserver {
   public:
    virtual void OnDownloadUpdated(DownloadItem* item) {}
    virtual void OnDownloadOpened(DownloadItem* item) {}
    virtual void OnDownloadRemoved(DownloadItem* item) {}
    virtual void OnDownloadDestroyed(DownloadItem* item) {}
  };

  // What a restored item starts from (see
  // DownloadManager::CreateDownloadItem).
  struct Record {
    std::string guid;
    uint32_t id = 0;
    base::FilePath current_path;
    base::FilePath target_path;
    std::vector<GURL> url_chain;
    GURL referrer_url;
    std::string mime_type;
    std::string original_mime_type;
    base::Time start_time;
    base::Time end_time;
    std::string etag;
    std::string last_modified;
    int64_t received_bytes = 0;
    int64_t total_bytes = 0;
    DownloadState state = INTERRUPTED;
    DownloadInterruptReason interrupt_reason =
        DOWNLOAD_INTERRUPT_REASON_NONE;
    bool opened = false;
    bool transient = false;
  };

  static constexpr char kPartialSuffix[] = ".crdownload";

  DownloadItem(const DownloadItem&) = delete;
  DownloadItem& operator=(const DownloadItem&) = delete;
  ~DownloadItem() override;

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  // Stops loading, keeping what arrived; Resume goes on from there.
  void Pause();
  bool IsPaused() const { return paused_; }
  // Loads the rest (from the start when the server cannot give a range or
  // the file changed).
  void Resume(bool user_resume);
  bool CanResume() const;
  // Stops for good and removes the partial file.
  void Cancel(bool user_cancel);
  // Cancels when not done, then leaves the manager (destroyed soon after).
  void Remove();

  uint32_t GetId() const { return id_; }
  const std::string& GetGuid() const { return guid_; }
  DownloadState GetState() const { return state_; }
  DownloadInterruptReason GetLastReason() const { return interrupt_reason_; }
  bool IsDone() const;
  int64_t GetReceivedBytes() const { return received_bytes_; }
  // -1 or 0 when not known.
  int64_t GetTotalBytes() const { return total_bytes_; }
  const std::string& GetMimeType() const { return mime_type_; }
  const std::string& GetOriginalMimeType() const { return original_mime_type_; }
  bool HasUserGesture() const { return has_user_gesture_; }
  const std::string& GetContentDisposition() const {
    return content_disposition_;
  }
  const std::string& GetSuggestedFilename() const { return suggested_name_; }
  const GURL& GetURL() const;
  const GURL& GetOriginalUrl() const;
  const std::vector<GURL>& GetUrlChain() const { return url_chain_; }
  const GURL& GetReferrerUrl() const { return referrer_; }
  const std::string& GetLastModifiedTime() const { return last_modified_; }
  const std::string& GetETag() const { return etag_; }
  base::Time GetStartTime() const { return start_time_; }
  base::Time GetEndTime() const { return end_time_; }
  const base::FilePath& GetTargetFilePath() const { return target_path_; }
  // Where the bytes are now: the partial file while loading, the target
  // once complete.
  const base::FilePath& GetFullPath() const { return full_path_; }
  const base::FilePath& GetForcedFilePath() const { return forced_path_; }
  bool IsSavePackageDownload() const { return is_save_package_; }
  InsecureDownloadStatus GetInsecureDownloadStatus() const {
    return InsecureDownloadStatus::kUnknown;
  }
  int frame_tree_node_id() const { return frame_tree_node_id_; }
  content::BrowserContext* GetBrowserContext() const;
  bool GetOpened() const { return opened_; }
  bool IsTransient() const { return transient_; }

 private:
  friend class content::DownloadManagerImpl;

  DownloadItem(content::DownloadManagerImpl* manager, uint32_t id);

  // Starting points, from the manager.
  void StartFromParameters(const DownloadUrlParameters& params);
  void StartFromResponse(const std::vector<GURL>& url_chain,
                         network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body,
                         mojo::PendingRemote<network::mojom::URLLoader> loader,
                         mojo::PendingReceiver<network::mojom::URLLoaderClient>
                             client,
                         int frame_tree_node_id,
                         bool has_user_gesture);
  void InitFromRecord(const Record& record);
  // A saved page: announced now, written once its markup is there.
  void StartSavePackage(const GURL& url, const base::FilePath& target,
                        std::string mime_type);
  void SetSavePackageData(std::string data);
  void FailSavePackage();

  // network::mojom::URLLoaderClient:
  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override;
  void OnComplete(network::mojom::URLLoaderCompletionStatusPtr status) override;
  void OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                         network::mojom::URLResponseHeadPtr head) override;

  void StartRequest(int64_t offset);
  void Announce();
  void DetermineTarget();
  void OnTargetDetermined(const base::FilePath& target_path,
                          TargetDisposition disposition,
                          DownloadDangerType danger_type,
                          InsecureDownloadStatus insecure_download_status,
                          const base::FilePath& intermediate_path,
                          const base::FilePath& display_name,
                          const std::string& mime_type,
                          DownloadInterruptReason reason);
  void StartWriting();
  void OnResumeOffset(int64_t offset);
  // From the file writer of `generation`.
  void OnBytesWritten(int generation, int64_t bytes);
  void OnBodyDone(int generation, int64_t bytes,
                  DownloadInterruptReason file_error);
  void OnRenamed(DownloadInterruptReason error);
  void MaybeFinish();
  // Ends the current load and writer; `then` runs on the UI thread once
  // the file is closed, with the bytes in it.
  void StopLoading(base::OnceCallback<void(int64_t)> then);
  void Interrupt(DownloadInterruptReason reason);
  void ReadResponse(const network::mojom::URLResponseHead& head);
  void UpdateObservers();
  void DestroyFile();

  content::DownloadManagerImpl* const manager_;
  const uint32_t id_;
  std::string guid_;
  DownloadState state_ = IN_PROGRESS;
  DownloadInterruptReason interrupt_reason_ = DOWNLOAD_INTERRUPT_REASON_NONE;
  bool paused_ = false;
  bool announced_ = false;
  bool removed_ = false;
  bool opened_ = false;
  bool transient_ = false;
  bool is_save_package_ = false;
  bool has_user_gesture_ = false;
  bool accepts_ranges_ = false;
  // A resumed load: the first response must continue where the file ends.
  int64_t requested_offset_ = 0;
  int frame_tree_node_id_ = -1;
  std::vector<GURL> url_chain_;
  GURL referrer_;
  std::vector<std::pair<std::string, std::string>> request_headers_;
  std::string suggested_name_;
  std::string mime_type_;
  std::string original_mime_type_;
  std::string content_disposition_;
  std::string etag_;
  std::string last_modified_;
  base::Time start_time_;
  base::Time end_time_;
  int64_t received_bytes_ = 0;
  int64_t total_bytes_ = 0;
  base::FilePath target_path_;
  base::FilePath full_path_;
  base::FilePath forced_path_;
  std::optional<std::string> data_body_;

  // The current load.
  mojo::Remote<network::mojom::URLLoader> loader_;
  mojo::Receiver<network::mojom::URLLoaderClient> client_receiver_{this};
  mojo::ScopedDataPipeConsumerHandle pending_body_;
  bool target_determined_ = false;
  bool determining_target_ = false;
  // The load ended (OnComplete) and with which error.
  std::optional<int> net_result_;
  // The loader's pipe closed before it reported its end.
  bool completion_lost_ = false;
  // The writer drained the body; its byte count.
  std::optional<int64_t> body_bytes_;
  bool finishing_ = false;
  // Lives on the manager's file thread; deleted there.
  content::DownloadFile* file_ = nullptr;
  int generation_ = 0;

  base::ObserverList<Observer> observers_;
  base::WeakPtrFactory<DownloadItem> weak_factory_{this};
};

}  // namespace download

#endif  // CONTENT_PUBLIC_BROWSER_DOWNLOAD_ITEM_H_
