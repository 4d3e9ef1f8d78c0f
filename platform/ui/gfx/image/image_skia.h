#ifndef UI_GFX_IMAGE_IMAGE_SKIA_H_
#define UI_GFX_IMAGE_IMAGE_SKIA_H_

#include <memory>
#include <vector>

#include "ui/gfx/geometry/size.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace gfx {

// A multi-scale image: a list of representations, each with its scale.
// Copies share the list, so representations added through one copy are seen
// by all. A default-constructed image is null (it has no list at all).
class ImageSkia {
 public:
  using ImageSkiaReps = std::vector<ImageSkiaRep>;

  ImageSkia();
  explicit ImageSkia(const ImageSkiaRep& rep);
  ImageSkia(const ImageSkia& other);
  ImageSkia& operator=(const ImageSkia& other);
  ImageSkia(ImageSkia&& other) noexcept;
  ImageSkia& operator=(ImageSkia&& other) noexcept;
  ~ImageSkia();

  // A non-null image holding `rep` (unless it is null).
  static ImageSkia CreateFromRep(const ImageSkiaRep& rep);
  // A non-null image with no representation yet.
  static ImageSkia CreateEmpty();

  bool isNull() const { return storage_ == nullptr; }
  bool IsEmpty() const { return !storage_ || storage_->reps.empty(); }
  // True when both share the same set.
  bool BackedBySameObjectAs(const ImageSkia& other) const {
    return storage_ == other.storage_;
  }

  // Appends `rep`; one for a scale already present is kept beside it (the
  // first of a scale serves lookups). A null image first gets a list of its
  // own. Null reps are ignored.
  void AddRepresentation(const ImageSkiaRep& rep);
  // Removes every representation of `scale`.
  void RemoveRepresentation(float scale);
  bool HasRepresentation(float scale) const;

  // The first representation of exactly `scale` when present, else the
  // closest one (preferring larger scales on a tie); a null rep for an empty
  // image.
  const ImageSkiaRep& GetRepresentation(float scale) const;

  // In insertion order.
  ImageSkiaReps image_reps() const;

  // DIP size: that of the first representation.
  int width() const;
  int height() const;
  Size size() const { return Size(width(), height()); }

 private:
  struct Storage {
    ImageSkiaReps reps;
  };

  std::shared_ptr<Storage> storage_;
};

}  // namespace gfx

#endif  // UI_GFX_IMAGE_IMAGE_SKIA_H_
