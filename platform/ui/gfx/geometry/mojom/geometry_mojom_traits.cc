/*
 * Copies integer and float rectangles between the gfx types and their wire structs. Validate()
 * covers only the struct's header and memory; the values are judged in the Deserialize functions,
 * which read `data` without any check of the pointer and leave `*out` untouched on failure.
 */
#include "ui/gfx/geometry/mojom/geometry_mojom_traits.h"

#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace mojo {
namespace internal {

// static
bool Rect_Data::Validate(const void* data, ValidationContext* context) {
  return ValidateStructHeaderAndClaimMemory(data, sizeof(Rect_Data), context);
}

// static
bool RectF_Data::Validate(const void* data, ValidationContext* context) {
  return ValidateStructHeaderAndClaimMemory(data, sizeof(RectF_Data), context);
}

Fragment<Rect_Data> SerializeRect(const gfx::Rect& rect,
                                  Serializer* serializer) {
  auto data = serializer->AllocateStruct<Rect_Data>();
  data->x = rect.x();
  data->y = rect.y();
  data->width = rect.width();
  data->height = rect.height();
  return data;
}

bool DeserializeRect(const Rect_Data* data, gfx::Rect* out) {
  // Has to run before the Rect is built: Size stores a negative dimension as 0, so a bad message
  // would otherwise pass as an empty rectangle.
  if (data->width < 0 || data->height < 0)
    return false;
  *out = gfx::Rect(data->x, data->y, data->width, data->height);
  return true;
}

Fragment<RectF_Data> SerializeRectF(const gfx::RectF& rect,
                                    Serializer* serializer) {
  auto data = serializer->AllocateStruct<RectF_Data>();
  data->x = rect.x();
  data->y = rect.y();
  data->width = rect.width();
  data->height = rect.height();
  return data;
}

bool DeserializeRectF(const RectF_Data* data, gfx::RectF* out) {
  // Written as a negated >= because comparisons with NaN are false; `width < 0` would let NaN
  // through.
  if (!(data->width >= 0) || !(data->height >= 0))
    return false;
  *out = gfx::RectF(data->x, data->y, data->width, data->height);
  return true;
}

}  // namespace internal
}  // namespace mojo
