/*
 * Hands out download ids and settles where a download is written. DetermineDownloadTarget answers
 * at once when a path is already fixed. Otherwise it has a name built on a thread that may block,
 * and control returns through OnDownloadPathGenerated to the save dialog and then to
 * OnDownloadSaveDialogDone, which runs the engine's callback. These steps carry the download's id
 * and look the item up again, since it can vanish between them. The directory of the last accepted
 * dialog is kept in memory and tried first for the next download.
 */
#include "shell/browser/kestrune_download_manager_delegate.h"

#include <utility>

#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/rand_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/task/thread_pool.h"
#include "components/prefs/pref_service.h"
#include "content/public/browser/download_manager.h"
#include "net/base/generate_filename.h"
#include "shell/browser/api/kestrune_api_download_item.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/native_window.h"
#include "shell/browser/partition_prefs.h"
#include "shell/browser/ui/file_dialog.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune {

namespace {

// Shared by the delegates of all sessions; 0 is the engine's "no id".
uint32_t g_next_download_id = content::DownloadManagerDelegate::kInvalidId + 1;

// The one path serves as both the target and the intermediate path; the display name and MIME type
// stay empty. An empty path comes with an interrupt reason, as after a cancelled dialog.
void Answer(download::DownloadTargetCallback callback,
            const base::FilePath& path,
            download::TargetDisposition disposition,
            download::InsecureDownloadStatus insecure_status,
            download::DownloadInterruptReason reason) {
  std::move(callback).Run(path, disposition,
                          download::DOWNLOAD_DANGER_TYPE_NOT_DANGEROUS,
                          insecure_status, path, base::FilePath(),
                          std::string(), reason);
}

}  // namespace

SessionDownloadDelegate::SessionDownloadDelegate(
    content::DownloadManager* manager)
    : download_manager_(manager) {}

// Detaches from the manager so that it keeps no pointer to a dead delegate. After Shutdown the
// pointer is null and the manager is left alone.
SessionDownloadDelegate::~SessionDownloadDelegate() {
  if (download_manager_) {
    download_manager_->SetDelegate(nullptr);
    download_manager_ = nullptr;
  }
}

void SessionDownloadDelegate::Shutdown() {
  // Replies still under way, from the path task or the save dialog, are bound to weak pointers, so
  // from here on they no longer reach this object.
  weak_factory_.InvalidateWeakPtrs();
  download_manager_ = nullptr;
}

void SessionDownloadDelegate::GetNextId(DownloadIdCallback callback) {
  std::move(callback).Run(g_next_download_id++);
}

// static
base::FilePath SessionDownloadDelegate::UniquePath(const base::FilePath& path) {
  // A download under way may so far exist only as its partial file, so a name counts as taken when
  // either the file or its partial file exists.
  auto taken = [](const base::FilePath& candidate) {
    return base::PathExists(candidate) ||
           base::PathExists(base::FilePath(
               candidate.value() + download::DownloadItem::kPartialSuffix));
  };
  if (!taken(path)) return path;
  // Numbers are tried in order: with file.txt and file (1).txt taken, the result is file (2).txt.
  // If 1 to 9999 are all taken, a random number of 10000 or more ends the search.
  for (int i = 1; i < 10000; ++i) {
    const base::FilePath candidate = path.InsertBeforeExtension(
        " (" + base::NumberToString(i) + ")");
    if (!taken(candidate)) return candidate;
  }
  return path.InsertBeforeExtension(" (" +
                                    base::NumberToString(base::RandInt(10000, 1 << 30)) +
                                    ")");
}

// static
base::FilePath SessionDownloadDelegate::CreateDownloadPath(
    const GURL& url,
    const std::string& content_disposition,
    const std::string& suggested_filename,
    const std::string& mime_type,
    const base::FilePath& last_saved_directory,
    const base::FilePath& default_directory) {
  const base::FilePath name =
      net::GenerateFileName(url, content_disposition, std::string(),
                            suggested_filename, mime_type, "download");
  base::FilePath directory;
  // The remembered directory may have been removed since it was chosen, so it is checked each
  // time; only the default one is created.
  if (!last_saved_directory.empty() &&
      base::DirectoryExists(last_saved_directory)) {
    directory = last_saved_directory;
  } else {
    directory = default_directory;
    if (!base::DirectoryExists(directory)) base::CreateDirectory(directory);
  }
  // What is offered never names a file that is already there: accepting
  // the dialog as it comes must not overwrite anything.
  return UniquePath(directory.Append(name));
}

// Returning true tells the engine that this delegate has taken over the callback, which may run
// now or later. A path that is already fixed is used as it stands, with no dialog and no search
// for a free name.
bool SessionDownloadDelegate::DetermineDownloadTarget(
    download::DownloadItem* item,
    download::DownloadTargetCallback* callback) {
  if (!item->GetForcedFilePath().empty()) {
    Answer(std::move(*callback), item->GetForcedFilePath(),
           download::TargetDisposition::kOverwrite,
           download::InsecureDownloadStatus::kUnknown,
           download::DOWNLOAD_INTERRUPT_REASON_NONE);
    return true;
  }
  api::DownloadItem* wrapper = api::DownloadItem::FromDownloadItem(item);
  if (wrapper && !wrapper->GetSavePath().empty()) {
    Answer(std::move(*callback), wrapper->GetSavePath(),
           download::TargetDisposition::kOverwrite,
           download::InsecureDownloadStatus::kUnknown,
           download::DOWNLOAD_INTERRUPT_REASON_NONE);
    return true;
  }
  base::FilePath default_directory;
  if (download_manager_) {
    auto* context = static_cast<KestruneBrowserContext*>(
        download_manager_->GetBrowserContext());
    default_directory =
        context->prefs()->GetFilePath(PartitionPrefs::kDownloadDefaultDirectory);
  }
  // Looking at the disk may block, so that work leaves this thread. What the task needs is read
  // from the item and bound by value here, because the item must not be touched from the pool.
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock()},
      base::BindOnce(&SessionDownloadDelegate::CreateDownloadPath,
                     item->GetURL(), item->GetContentDisposition(),
                     item->GetSuggestedFilename(), item->GetMimeType(),
                     last_saved_directory_, default_directory),
      base::BindOnce(&SessionDownloadDelegate::OnDownloadPathGenerated,
                     weak_factory_.GetWeakPtr(), item->GetId(),
                     std::move(*callback)));
  return true;
}

bool SessionDownloadDelegate::ShouldCompleteDownload(
    download::DownloadItem* item,
    base::OnceClosure complete_callback) {
  return true;
}

bool SessionDownloadDelegate::ShouldOpenDownload(
    download::DownloadItem* item,
    DownloadOpenDelayedCallback callback) {
  return true;
}

void SessionDownloadDelegate::OnDownloadPathGenerated(
    uint32_t download_id,
    download::DownloadTargetCallback callback,
    const base::FilePath& default_path) {
  ScopedAllowBlockingForKestrune allow_blocking(FROM_HERE);
  if (!download_manager_) return;
  download::DownloadItem* item = download_manager_->GetDownload(download_id);
  if (!item) return;
  NativeWindow* window = nullptr;
  if (content::WebContents* contents =
          content::DownloadItemUtils::GetWebContents(item)) {
    if (NativeWindowRelay* relay = NativeWindowRelay::FromWebContents(contents))
      window = relay->GetNativeWindow();
  }
  api::DownloadItem* wrapper = api::DownloadItem::FromDownloadItem(item);
  // Asked a second time because a save path may have been set while the path task ran; the dialog
  // is then unnecessary.
  if (wrapper && !wrapper->GetSavePath().empty()) {
    Answer(std::move(callback), wrapper->GetSavePath(),
           download::TargetDisposition::kPrompt,
           item->GetInsecureDownloadStatus(),
           download::DOWNLOAD_INTERRUPT_REASON_NONE);
    return;
  }
  file_dialog::DialogSettings settings =
      wrapper ? wrapper->GetSaveDialogOptions() : file_dialog::DialogSettings();
  // Options the wrapper already filled in win; only gaps get the page's window, the download's URL
  // as title and the generated path.
  if (!settings.parent_window) settings.parent_window = window;
  if (settings.title.empty()) settings.title = item->GetURL().spec();
  if (settings.default_path.empty()) settings.default_path = default_path;
  file_dialog::ShowSaveDialog(
      settings,
      base::BindOnce(&SessionDownloadDelegate::OnDownloadSaveDialogDone,
                     weak_factory_.GetWeakPtr(), download_id,
                     std::move(callback)));
}

void SessionDownloadDelegate::OnDownloadSaveDialogDone(
    uint32_t download_id,
    download::DownloadTargetCallback callback,
    bool accepted,
    std::vector<base::FilePath> paths) {
  if (!download_manager_) return;
  download::DownloadItem* item = download_manager_->GetDownload(download_id);
  if (!item) return;
  base::FilePath path;
  // Cancelling or an empty choice leaves the path empty, which is reported below as USER_CANCELED,
  // and keeps the remembered directory as it was.
  if (accepted && !paths.empty() && !paths[0].empty()) {
    path = paths[0];
    last_saved_directory_ = path.DirName();
    if (api::DownloadItem* wrapper = api::DownloadItem::FromDownloadItem(item))
      wrapper->SetSavePath(path);
  }
  Answer(std::move(callback), path, download::TargetDisposition::kPrompt,
         item->GetInsecureDownloadStatus(),
         path.empty() ? download::DOWNLOAD_INTERRUPT_REASON_USER_CANCELED
                      : download::DOWNLOAD_INTERRUPT_REASON_NONE);
}

}  // namespace kestrune
