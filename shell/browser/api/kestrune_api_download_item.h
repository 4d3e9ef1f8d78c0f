#ifndef SHELL_BROWSER_API_KESTRUNE_API_DOWNLOAD_ITEM_H_
#define SHELL_BROWSER_API_KESTRUNE_API_DOWNLOAD_ITEM_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/memory/weak_ptr.h"
#include "content/public/browser/download_item.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"
#include "shell/common/gin_helper/constructible.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "shell/common/ui/file_dialog_settings.h"
#include "v8.h"

class GURL;

namespace kestrune::api {

// The script object ("DownloadItem") of one download of a session: its
// questions and controls, "updated" and "done", and where the file goes
// (the save path and the save dialog's options, which the session's
// download delegate reads). Pinned while the download runs.
class DownloadItem : public gin::Wrappable<DownloadItem>,
                     public gin_helper::CleanedUpAtExit,
                     public gin_helper::EventEmitterMixin<DownloadItem>,
                     public gin_helper::Pinnable<DownloadItem>,
                     public download::DownloadItem::Observer {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // The wrapper of `item`, made (and pinned) when it has none; an
  // existing one is returned as it is.
  static v8::Local<v8::Value> FromOrCreate(v8::Isolate* isolate,
                                           download::DownloadItem* item);
  // The live wrapper of `item`, or null.
  static DownloadItem* FromDownloadItem(download::DownloadItem* item);
  // The name of a state for JavaScript ("" for none known).
  static const char* StateName(download::DownloadItem::DownloadState state);
  // Seconds since the Unix epoch; 0 for no time, infinities at the ends.
  static double TimeToSeconds(base::Time time);

  DownloadItem(const DownloadItem&) = delete;
  DownloadItem& operator=(const DownloadItem&) = delete;

  const base::FilePath& GetSavePath() const { return save_path_; }
  void SetSavePath(const base::FilePath& path) { save_path_ = path; }
  file_dialog::DialogSettings GetSaveDialogOptions() const {
    return dialog_options_;
  }
  void SetSaveDialogOptions(const file_dialog::DialogSettings& options) {
    dialog_options_ = options;
  }

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 private:
  DownloadItem(v8::Isolate* isolate, download::DownloadItem* item);
  ~DownloadItem() override;

  // download::DownloadItem::Observer:
  void OnDownloadUpdated(download::DownloadItem* item) override;
  void OnDownloadDestroyed(download::DownloadItem* item) override;

  // Throws "DownloadItem used after being destroyed" when the engine's
  // item is gone.
  bool CheckAlive() const;

  void Pause();
  bool IsPaused() const;
  void Resume();
  bool CanResume() const;
  void Cancel();
  double GetReceivedBytes() const;
  double GetTotalBytes() const;
  std::string GetMimeType() const;
  bool HasUserGesture() const;
  std::string GetFilename() const;
  std::string GetContentDisposition() const;
  std::string GetURL() const;
  v8::Local<v8::Value> GetURLChain() const;
  std::string GetState() const;
  bool IsDone() const;
  base::FilePath GetSavePathForJS() const { return save_path_; }
  void SetSavePathFromJS(const base::FilePath& path) { save_path_ = path; }
  v8::Local<v8::Value> GetSaveDialogOptionsForJS();
  std::string GetLastModifiedTime() const;
  std::string GetETag() const;
  double GetStartTime() const;

  base::FilePath save_path_;
  file_dialog::DialogSettings dialog_options_;
  download::DownloadItem* download_item_;
  v8::Isolate* isolate_;
  base::WeakPtrFactory<DownloadItem> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_DOWNLOAD_ITEM_H_
