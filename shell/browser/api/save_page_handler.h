#ifndef SHELL_BROWSER_API_SAVE_PAGE_HANDLER_H_
#define SHELL_BROWSER_API_SAVE_PAGE_HANDLER_H_

#include "base/files/file_path.h"
#include "content/public/browser/download_item.h"
#include "content/public/browser/download_manager.h"
#include "content/public/browser/web_contents.h"
#include "shell/common/gin_helper/promise.h"

namespace kestrune::api {

// One webContents.savePage: starts the save and settles its promise when
// the save's download item ends. Owns itself.
class SavePageHandler : public content::DownloadManager::Observer,
                        public download::DownloadItem::Observer {
 public:
  SavePageHandler(content::WebContents* web_contents,
                  gin_helper::Promise<void> promise);
  SavePageHandler(const SavePageHandler&) = delete;
  SavePageHandler& operator=(const SavePageHandler&) = delete;
  ~SavePageHandler() override;

  // The folder of the complete form: "page.html" -> "page_files" beside it.
  static base::FilePath ResourceFolder(const base::FilePath& full_path);
  bool Handle(const base::FilePath& full_path,
              content::WebContents::SavePageType save_type);

 private:
  // content::DownloadManager::Observer:
  void OnDownloadCreated(content::DownloadManager* manager,
                         download::DownloadItem* item) override;
  // download::DownloadItem::Observer:
  void OnDownloadUpdated(download::DownloadItem* item) override;
  void OnDownloadDestroyed(download::DownloadItem* item) override;

  content::WebContents* web_contents_;
  gin_helper::Promise<void> promise_;
  download::DownloadItem* item_ = nullptr;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_SAVE_PAGE_HANDLER_H_
