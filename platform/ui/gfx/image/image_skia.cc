/*
 * Keeps bitmaps of different scales in a list behind a shared pointer and picks the closest for a
 * wanted scale. The list may not exist yet, so methods check for that before reading it.
 */
#include "ui/gfx/image/image_skia.h"

#include <cmath>
#include <utility>

#include "base/no_destructor.h"

namespace gfx {

ImageSkia::ImageSkia() = default;

// The list is created first, so a null `rep` still gives a non-null, empty image.
ImageSkia::ImageSkia(const ImageSkiaRep& rep)
    : storage_(std::make_shared<Storage>()) {
  AddRepresentation(rep);
}

ImageSkia::ImageSkia(const ImageSkia& other) = default;
ImageSkia& ImageSkia::operator=(const ImageSkia& other) = default;
ImageSkia::ImageSkia(ImageSkia&& other) noexcept = default;
ImageSkia& ImageSkia::operator=(ImageSkia&& other) noexcept = default;
ImageSkia::~ImageSkia() = default;

// static
ImageSkia ImageSkia::CreateFromRep(const ImageSkiaRep& rep) {
  return ImageSkia(rep);
}

// static
ImageSkia ImageSkia::CreateEmpty() {
  ImageSkia image;
  image.storage_ = std::make_shared<Storage>();
  return image;
}

void ImageSkia::AddRepresentation(const ImageSkiaRep& rep) {
  if (rep.is_null())
    return;
  // Copies taken while the image was null had no list to share, so they stay null.
  if (!storage_)
    storage_ = std::make_shared<Storage>();
  storage_->reps.push_back(rep);
}

void ImageSkia::RemoveRepresentation(float scale) {
  if (!storage_)
    return;
  std::erase_if(storage_->reps, [scale](const ImageSkiaRep& rep) {
    return rep.scale() == scale;
  });
}

bool ImageSkia::HasRepresentation(float scale) const {
  if (!storage_)
    return false;
  for (const ImageSkiaRep& rep : storage_->reps) {
    if (rep.scale() == scale)
      return true;
  }
  return false;
}

// The result refers into the shared list, so adding or removing representations through any copy
// can invalidate it.
const ImageSkiaRep& ImageSkia::GetRepresentation(float scale) const {
  static const base::NoDestructor<ImageSkiaRep> kNullRep;
  if (IsEmpty())
    return *kNullRep;
  const ImageSkiaRep* best = nullptr;
  float best_distance = 0;
  for (const ImageSkiaRep& rep : storage_->reps) {
    float distance = std::fabs(rep.scale() - scale);
    // With scales 1 and 2, a request for 1.5 finds both 0.5 away and takes 2. Equal scales do not
    // replace each other, so the earlier one stays.
    if (!best || distance < best_distance ||
        (distance == best_distance && rep.scale() > best->scale())) {
      best = &rep;
      best_distance = distance;
    }
  }
  return *best;
}

ImageSkia::ImageSkiaReps ImageSkia::image_reps() const {
  return storage_ ? storage_->reps : ImageSkiaReps();
}

int ImageSkia::width() const {
  return IsEmpty() ? 0 : storage_->reps.front().GetWidth();
}

int ImageSkia::height() const {
  return IsEmpty() ? 0 : storage_->reps.front().GetHeight();
}

}  // namespace gfx
