/*
 * Saves a web page to disk and settles a promise with the outcome. Handle starts the save and
 * watches the download manager just long enough to catch the item made for it, whose updates then
 * decide the result. The object must be created with new, since it deletes itself on each ending
 * shown here.
 */
#include "shell/browser/api/save_page_handler.h"

#include <utility>

#include "content/public/browser/browser_context.h"

namespace kestrune::api {

SavePageHandler::SavePageHandler(content::WebContents* web_contents,
                                 gin_helper::Promise<void> promise)
    : web_contents_(web_contents), promise_(std::move(promise)) {}

SavePageHandler::~SavePageHandler() {
  // Still set if the start fails after an item was caught; the other endings clear it first.
  if (item_) item_->RemoveObserver(this);
}

// static
base::FilePath SavePageHandler::ResourceFolder(const base::FilePath& full_path) {
  // "/tmp/a.b.html" loses only its last extension and gives "/tmp/a.b_files".
  return full_path.DirName().Append(
      full_path.RemoveExtension().BaseName().value() + "_files");
}

bool SavePageHandler::Handle(const base::FilePath& full_path,
                             content::WebContents::SavePageType save_type) {
  content::DownloadManager* manager =
      web_contents_->GetBrowserContext()->GetDownloadManager();
  // Only the item this save makes, during the call.
  manager->AddObserver(this);
  const bool started =
      web_contents_->SavePage(full_path, ResourceFolder(full_path), save_type);
  manager->RemoveObserver(this);
  if (!started) {
    promise_.RejectWithErrorMessage("Failed to save the page");
    delete this;
  }
  // A local, so still readable after the delete; on false the caller must drop its pointer.
  return started;
}

void SavePageHandler::OnDownloadCreated(content::DownloadManager* manager,
                                        download::DownloadItem* item) {
  // The first save-package item is kept; ordinary downloads are ignored.
  if (item_ || !item->IsSavePackageDownload()) return;
  item_ = item;
  item->AddObserver(this);
}

void SavePageHandler::OnDownloadUpdated(download::DownloadItem* item) {
  // Progress updates land here too and must not settle the promise.
  if (!item->IsDone()) return;
  if (item->GetState() == download::DownloadItem::COMPLETE)
    promise_.Resolve();
  else
    promise_.RejectWithErrorMessage("Failed to save the page.");
  item->RemoveObserver(this);
  item_ = nullptr;
  delete this;
}

void SavePageHandler::OnDownloadDestroyed(download::DownloadItem* item) {
  // Gone before it ended (the context shut down): the save failed.
  item->RemoveObserver(this);
  item_ = nullptr;
  promise_.RejectWithErrorMessage("Failed to save the page.");
  delete this;
}

}  // namespace kestrune::api
