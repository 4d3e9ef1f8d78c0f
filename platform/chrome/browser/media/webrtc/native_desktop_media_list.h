#ifndef CHROME_BROWSER_MEDIA_WEBRTC_NATIVE_DESKTOP_MEDIA_LIST_H_
#define CHROME_BROWSER_MEDIA_WEBRTC_NATIVE_DESKTOP_MEDIA_LIST_H_

#include <memory>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "chrome/browser/media/webrtc/desktop_media_list.h"
#include "content/public/browser/desktop_capture.h"

// A media list over a capturer of the display server: the capturer lists
// the sources and reads their pixels on the list's worker sequence, which
// also scales the thumbnails.
class NativeDesktopMediaList : public DesktopMediaList {
 public:
  NativeDesktopMediaList(Type type,
                         std::unique_ptr<content::DesktopCapturer> capturer);
  NativeDesktopMediaList(const NativeDesktopMediaList&) = delete;
  NativeDesktopMediaList& operator=(const NativeDesktopMediaList&) = delete;
  ~NativeDesktopMediaList() override;

  // The largest size of `source` that fits inside `bounds` with the same
  // aspect (at least one pixel each way); empty for an empty source.
  static gfx::Size ScaleToFit(const gfx::Size& source, const gfx::Size& bounds);

  // DesktopMediaList:
  void SetThumbnailSize(const gfx::Size& size) override;
  bool IsSourceListDelegated() const override;
  void Update(base::OnceClosure callback, bool refresh_thumbnails) override;
  void StartUpdating(DesktopMediaListObserver* observer) override;
  Type GetMediaListType() const override;
  int GetSourceCount() const override;
  const Source& GetSource(int index) const override;

 private:
  void OnSourcesRead(base::OnceClosure callback, std::vector<Source> sources);
  void TellObserver();

  const Type type_;
  // Shared with the tasks on the worker, which may outlive the list.
  std::shared_ptr<content::DesktopCapturer> capturer_;
  scoped_refptr<base::SequencedTaskRunner> worker_;
  gfx::Size thumbnail_size_;
  std::vector<Source> sources_;
  DesktopMediaListObserver* observer_ = nullptr;
  base::WeakPtrFactory<NativeDesktopMediaList> weak_factory_{this};
};

#endif  // CHROME_BROWSER_MEDIA_WEBRTC_NATIVE_DESKTOP_MEDIA_LIST_H_
