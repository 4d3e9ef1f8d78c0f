#ifndef UI_GFX_GEOMETRY_MOJOM_GEOMETRY_MOJOM_TRAITS_H_
#define UI_GFX_GEOMETRY_MOJOM_GEOMETRY_MOJOM_TRAITS_H_

#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/buffer.h"
#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/rect_f.h"

// Wire forms of the rectangles interfaces carry (gfx.mojom.Rect and
// gfx.mojom.RectF), for tools/mojom-typemaps.json.

namespace mojo {
namespace internal {

class ValidationContext;

// gfx.mojom.Rect (24 bytes): x, y, width, height, signed 32-bit, at 8, 12,
// 16, 20.
struct Rect_Data {
  StructHeader header;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(Rect_Data) == 24);

// gfx.mojom.RectF (24 bytes): the same as 32-bit floats.
struct RectF_Data {
  StructHeader header;
  float x;
  float y;
  float width;
  float height;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(RectF_Data) == 24);

Fragment<Rect_Data> SerializeRect(const gfx::Rect& rect,
                                  Serializer* serializer);
// False for a negative width or height, which no rectangle has.
bool DeserializeRect(const Rect_Data* data, gfx::Rect* out);

Fragment<RectF_Data> SerializeRectF(const gfx::RectF& rect,
                                    Serializer* serializer);
// False for a negative (or not-a-number) width or height.
bool DeserializeRectF(const RectF_Data* data, gfx::RectF* out);

}  // namespace internal
}  // namespace mojo

#endif  // UI_GFX_GEOMETRY_MOJOM_GEOMETRY_MOJOM_TRAITS_H_
