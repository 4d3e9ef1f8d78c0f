/*
 * Checks pinch events by sending each through InputEventToMojom and InputEventFromMojom and
 * comparing what comes back.
 */
#include "content/common/input_event_conversion.h"

#include <cmath>
#include <limits>
#include <memory>

#include "blink/public/common/input/web_gesture_event.h"
#include "gtest/gtest.h"

namespace content {
namespace {

using Type = blink::WebInputEvent::Type;

// A touchpad pinch crosses to the renderer with its point and step; a
// forged step is brought to what one update may do.
TEST(InputEventConversionTest, PinchCrossesWithItsPointAndStep) {
  // Steps within 0.01 to 100 return unchanged; 1e9 and 0 land on the nearest bound, while NaN and
  // infinity, not being finite, become 1.
  const struct {
    Type type;
    float scale;
    float expected;
  } cases[] = {
      {Type::kGesturePinchBegin, 1, 1},
      {Type::kGesturePinchUpdate, 1.25f, 1.25f},
      {Type::kGesturePinchUpdate, 0.5f, 0.5f},
      {Type::kGesturePinchUpdate, std::numeric_limits<float>::quiet_NaN(), 1},
      {Type::kGesturePinchUpdate, std::numeric_limits<float>::infinity(), 1},
      {Type::kGesturePinchUpdate, 1e9f, 100},
      {Type::kGesturePinchUpdate, 0, 0.01f},
      {Type::kGesturePinchEnd, 1, 1},
  };
  for (const auto& c : cases) {
    blink::WebGestureEvent pinch(c.type, blink::WebInputEvent::kControlKey,
                                 base::TimeTicks());
    // Both numbers are exact in binary, so the position can be compared for equality below.
    pinch.SetPositionInWidget(40, 25.5f);
    pinch.scale = c.scale;
    blink::mojom::InputEventPtr wire = InputEventToMojom(pinch);
    std::unique_ptr<blink::WebInputEvent> back = InputEventFromMojom(*wire);
    // Stops here on null, as the lines below dereference `back`.
    ASSERT_TRUE(back);
    ASSERT_EQ(c.type, back->GetType());
    const auto& out = static_cast<const blink::WebGestureEvent&>(*back);
    EXPECT_EQ(blink::WebInputEvent::kControlKey, out.GetModifiers());
    EXPECT_EQ(gfx::PointF(40, 25.5f), out.PositionInWidget());
    // The input scale is printed on failure to tell which row broke.
    EXPECT_FLOAT_EQ(c.expected, out.scale) << c.scale;
  }
}

}  // namespace
}  // namespace content
