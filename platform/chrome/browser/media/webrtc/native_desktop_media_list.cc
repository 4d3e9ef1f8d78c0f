/*
 * Builds a list of screens or windows in two steps. A worker task asks the capturer for its
 * sources and, if wanted, captures and shrinks a frame of each; the reply then swaps the finished
 * vector into the list on the calling sequence and runs the caller's callback. The worker touches
 * only the shared capturer and copied arguments, so the list's own members need no lock.
 * StartUpdating() uses the same path, with a callback that reports the result to the observer.
 */
#include "chrome/browser/media/webrtc/native_desktop_media_list.h"

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/thread_pool.h"
#include "ui/gfx/image/image_operations.h"

namespace {

using Source = DesktopMediaList::Source;

content::DesktopMediaID::Type IdType(DesktopMediaList::Type type) {
  switch (type) {
    case DesktopMediaList::Type::kScreen:
      return content::DesktopMediaID::TYPE_SCREEN;
    case DesktopMediaList::Type::kWindow:
      return content::DesktopMediaID::TYPE_WINDOW;
    case DesktopMediaList::Type::kNone:
      break;
  }
  return content::DesktopMediaID::TYPE_NONE;
}

// On the worker.
std::vector<Source> ReadSources(
    std::shared_ptr<content::DesktopCapturer> capturer,
    DesktopMediaList::Type type,
    gfx::Size thumbnail_size,
    bool thumbnails) {
  std::vector<content::DesktopCapturer::Source> found;
  std::vector<Source> sources;
  // A failed read gives an empty vector, which then replaces the previous list just as a
  // successful read with no sources would.
  if (!capturer->GetSourceList(&found))
    return sources;
  for (const auto& entry : found) {
    Source source;
    source.id = content::DesktopMediaID(IdType(type), entry.id);
    source.name = base::UTF8ToUTF16(entry.title);
    if (thumbnails && !thumbnail_size.IsEmpty()) {
      const gfx::ImageSkiaRep frame = capturer->CaptureSource(entry.id);
      // A source whose capture fails is still listed, with an empty thumbnail.
      if (!frame.is_null()) {
        source.thumbnail = gfx::ImageSkia(gfx::ResizeRep(
            frame, gfx::ResizeMethod::kGood,
            NativeDesktopMediaList::ScaleToFit(frame.pixel_size(),
                                               thumbnail_size)));
      }
    }
    sources.push_back(std::move(source));
  }
  return sources;
}

}  // namespace

NativeDesktopMediaList::NativeDesktopMediaList(
    Type type,
    std::unique_ptr<content::DesktopCapturer> capturer)
    : type_(type),
      capturer_(std::move(capturer)),
      worker_(base::ThreadPool::CreateSequencedTaskRunner(
          {base::MayBlock(), base::TaskPriority::USER_VISIBLE})) {}

NativeDesktopMediaList::~NativeDesktopMediaList() = default;

// static
gfx::Size NativeDesktopMediaList::ScaleToFit(const gfx::Size& source,
                                             const gfx::Size& bounds) {
  if (source.IsEmpty() || bounds.IsEmpty())
    return gfx::Size();
  // Compare source.w / source.h with bounds.w / bounds.h without rounding.
  const int64_t wide = static_cast<int64_t>(source.width()) * bounds.height();
  // The products are 64-bit because 60000 * 60000 already exceeds a 32-bit int.
  const int64_t tall = static_cast<int64_t>(source.height()) * bounds.width();
  // The relatively wider side sets the scale. For 400x200 in 150x150, wide is 60000 and tall
  // 30000, so the width becomes 150 and the height 200 * 150 / 400 = 75. For 120x300, 18000 is
  // below 45000, so the height becomes 150 and the width 60. A 5000x1 source in 100x100 would
  // divide down to height 0, which max() raises to 1.
  if (wide >= tall) {
    return gfx::Size(
        bounds.width(),
        std::max<int64_t>(1, static_cast<int64_t>(source.height()) *
                                 bounds.width() / source.width()));
  }
  return gfx::Size(std::max<int64_t>(1, static_cast<int64_t>(source.width()) *
                                            bounds.height() / source.height()),
                   bounds.height());
}

void NativeDesktopMediaList::SetThumbnailSize(const gfx::Size& size) {
  thumbnail_size_ = size;
}

bool NativeDesktopMediaList::IsSourceListDelegated() const {
  return capturer_->HasDelegatedSourceListController();
}

void NativeDesktopMediaList::Update(base::OnceClosure callback,
                                    bool refresh_thumbnails) {
  // The thumbnail size is copied at this point, so a later SetThumbnailSize() affects only later
  // updates. The worker is a sequence, so overlapping updates use the capturer one after another.
  worker_->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(&ReadSources, capturer_, type_, thumbnail_size_,
                     refresh_thumbnails),
      base::BindOnce(&NativeDesktopMediaList::OnSourcesRead,
                     weak_factory_.GetWeakPtr(), std::move(callback)));
}

void NativeDesktopMediaList::StartUpdating(DesktopMediaListObserver* observer) {
  // Held as a raw pointer and used when the reply arrives, so the observer must still be alive
  // then.
  observer_ = observer;
  Update(base::BindOnce(&NativeDesktopMediaList::TellObserver,
                        weak_factory_.GetWeakPtr()),
         true);
}

void NativeDesktopMediaList::TellObserver() {
  if (!observer_)
    return;
  for (int i = 0; i < GetSourceCount(); ++i)
    observer_->OnSourceAdded(i);
  // Thumbnails are reported in a second pass, once the observer has been told of every index.
  for (int i = 0; i < GetSourceCount(); ++i)
    observer_->OnSourceThumbnailChanged(i);
}

DesktopMediaList::Type NativeDesktopMediaList::GetMediaListType() const {
  return type_;
}

int NativeDesktopMediaList::GetSourceCount() const {
  return static_cast<int>(sources_.size());
}

const DesktopMediaList::Source& NativeDesktopMediaList::GetSource(
    int index) const {
  // The index is not checked; it must be from 0 to GetSourceCount() - 1. The reference is good
  // only until the next update replaces the vector.
  return sources_[index];
}

void NativeDesktopMediaList::OnSourcesRead(base::OnceClosure callback,
                                           std::vector<Source> sources) {
  // Stored before the callback runs, so that the callback already sees the new sources through
  // GetSource().
  sources_ = std::move(sources);
  std::move(callback).Run();
}
