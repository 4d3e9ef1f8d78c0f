#ifndef CHROME_BROWSER_MEDIA_WEBRTC_DESKTOP_MEDIA_LIST_H_
#define CHROME_BROWSER_MEDIA_WEBRTC_DESKTOP_MEDIA_LIST_H_

#include <string>

#include "base/functional/callback.h"
#include "content/public/browser/desktop_media_id.h"
#include "ui/gfx/geometry/size.h"
#include "ui/gfx/image/image_skia.h"

// Told of a list's changes while it updates on its own (StartUpdating).
class DesktopMediaListObserver {
 public:
  virtual void OnSourceAdded(int index) {}
  virtual void OnSourceRemoved(int index) {}
  virtual void OnSourceMoved(int old_index, int new_index) {}
  virtual void OnSourceNameChanged(int index) {}
  virtual void OnSourceThumbnailChanged(int index) {}
  virtual void OnSourcePreviewChanged(size_t index) {}
  // The system's picker of a delegated list chose, or was dismissed.
  virtual void OnDelegatedSourceListSelection() {}
  virtual void OnDelegatedSourceListDismissed() {}

 protected:
  virtual ~DesktopMediaListObserver() = default;
};

// The screens or the windows that could be captured, each with a name and
// a thumbnail. UI thread only; the sources are read on a worker.
class DesktopMediaList {
 public:
  enum class Type { kNone, kScreen, kWindow };

  struct Source {
    content::DesktopMediaID id;
    std::u16string name;
    // Empty when none was made.
    gfx::ImageSkia thumbnail;
  };

  virtual ~DesktopMediaList() = default;

  // Thumbnails fit inside this size, keeping their aspect; an empty size
  // makes none.
  virtual void SetThumbnailSize(const gfx::Size& size) = 0;
  // Whether the system, not this list, chooses the sources.
  virtual bool IsSourceListDelegated() const = 0;
  // Reads the sources (and, with `refresh_thumbnails`, their thumbnails)
  // once, then runs `callback` on the UI thread. Not run when the list is
  // destroyed first.
  virtual void Update(base::OnceClosure callback, bool refresh_thumbnails) = 0;
  // Keeps `observer` told of the list from now on.
  virtual void StartUpdating(DesktopMediaListObserver* observer) = 0;

  virtual Type GetMediaListType() const = 0;
  virtual int GetSourceCount() const = 0;
  virtual const Source& GetSource(int index) const = 0;
};

#endif  // CHROME_BROWSER_MEDIA_WEBRTC_DESKTOP_MEDIA_LIST_H_
