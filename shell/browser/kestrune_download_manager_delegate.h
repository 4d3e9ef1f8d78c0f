#ifndef SHELL_BROWSER_KESTRUNE_DOWNLOAD_MANAGER_DELEGATE_H_
#define SHELL_BROWSER_KESTRUNE_DOWNLOAD_MANAGER_DELEGATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/memory/weak_ptr.h"
#include "content/public/browser/download_manager_delegate.h"
#include "url/gurl.h"

namespace content {
class DownloadManager;
}

namespace kestrune {

// The download manager delegate of one session: ids shared by all
// sessions, and the target of every download (the engine's forced path,
// else the item's save path, else the name the download gives in the last
// chosen or the default directory, offered in a save dialog).
class SessionDownloadDelegate : public content::DownloadManagerDelegate {
 public:
  explicit SessionDownloadDelegate(content::DownloadManager* manager);
  SessionDownloadDelegate(const SessionDownloadDelegate&) = delete;
  SessionDownloadDelegate& operator=(const SessionDownloadDelegate&) = delete;
  ~SessionDownloadDelegate() override;

  // content::DownloadManagerDelegate:
  void Shutdown() override;
  void GetNextId(DownloadIdCallback callback) override;
  bool DetermineDownloadTarget(
      download::DownloadItem* item,
      download::DownloadTargetCallback* callback) override;
  bool ShouldCompleteDownload(download::DownloadItem* item,
                              base::OnceClosure complete_callback) override;
  bool ShouldOpenDownload(download::DownloadItem* item,
                          DownloadOpenDelayedCallback callback) override;

  // The path a download is offered under (on a thread that may block): its
  // generated name in `last_saved_directory` when that exists, else in
  // `default_directory` (made when missing); a name that is taken, or
  // whose partial file is, gets " (1)", " (2)" ... before its extension.
  static base::FilePath CreateDownloadPath(
      const GURL& url,
      const std::string& content_disposition,
      const std::string& suggested_filename,
      const std::string& mime_type,
      const base::FilePath& last_saved_directory,
      const base::FilePath& default_directory);
  // `path`, or the first free "name (N).ext" beside it.
  static base::FilePath UniquePath(const base::FilePath& path);

 private:
  void OnDownloadPathGenerated(uint32_t download_id,
                               download::DownloadTargetCallback callback,
                               const base::FilePath& default_path);
  void OnDownloadSaveDialogDone(uint32_t download_id,
                                download::DownloadTargetCallback callback,
                                bool accepted,
                                std::vector<base::FilePath> paths);

  base::FilePath last_saved_directory_;
  content::DownloadManager* download_manager_;
  base::WeakPtrFactory<SessionDownloadDelegate> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_DOWNLOAD_MANAGER_DELEGATE_H_
