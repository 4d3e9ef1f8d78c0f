/*
 * Checks the geometry, display and resize-edge conversions against values made by real scripts.
 * The FromJS tests are tables: each row's source is evaluated, converted over a preset value, and
 * compared with the expected result, or with the preset when the row must fail. The ToJS tests go
 * the other way and mostly compare JSON text, so they pin the key order as well as the values. The
 * last test runs a conversion through a bound function to see the error a script gets.
 */
#include "shell/common/gin_converters/gfx_converter.h"

#include <limits>
#include <string>

#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/function_template.h"
#include "ui/display/display.h"

namespace kestrune {
namespace {

// Fixture with the two directions of the tests: FromJs evaluates source text and converts the
// result, Json turns a converted value into text.
class GfxConverterTest : public gin::V8Test {
 protected:
  // The handle scope closes on return, so T has to be a plain C++ value and not a V8 handle. An
  // empty script result is reported but does not stop the conversion from being tried.
  template <typename T, typename F>
  bool FromJs(std::string_view source, F convert, T* out) {
    v8::HandleScope scope(isolate());
    v8::Local<v8::Value> value = RunScript(source);
    EXPECT_FALSE(value.IsEmpty()) << source;
    return convert(isolate(), value, out);
  }

  // Passes the value through the global `v`, which each call overwrites. The caller must have a
  // handle scope open, since `value` is already a handle.
  std::string Json(v8::Local<v8::Value> value) {
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), "v"), value)
        .Check();
    return RunScriptToString("JSON.stringify(v)");
  }
};

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// Covers rounding of halves away from zero (1.5 to 2, -1.5 to -2), clamping at both ends of the
// int range, ignored extra keys, and refusal of NaN, strings, missing keys and non-objects.
TEST_F(GfxConverterTest, PointFromJs) {
  struct Case {
    const char* source;
    bool ok;
    gfx::Point expected;
  } cases[] = {
      {"({x: 1.5, y: -1.5})", true, {2, -2}},
      {"({x: 0.49, y: -0.5})", true, {0, -1}},
      {"({x: 3, y: 4, z: 5})", true, {3, 4}},
      // Out-of-range and infinite coordinates clamp instead of wrapping.
      {"({x: 1e20, y: -Infinity})", true, {kMax, kMin}},
      {"({x: 2147483647.5, y: 0})", true, {kMax, 0}},
      {"({x: NaN, y: 0})", false, {}},
      {"({x: '1', y: 2})", false, {}},
      {"({x: 1})", false, {}},
      {"[1, 2]", false, {}},
      {"null", false, {}},
      {"7", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The preset differs from every expected point, so the second check shows that a failed
    // conversion wrote nothing.
    gfx::Point point(-7, -7);
    EXPECT_EQ(c.ok, FromJs(c.source, ConvertPointFromJS, &point));
    EXPECT_EQ(c.ok ? c.expected : gfx::Point(-7, -7), point);
  }
}

// Unlike a point, a size does not round or clamp large numbers: 2147483647 passes and 2147483648
// fails. Only negative values are adjusted, to 0.
TEST_F(GfxConverterTest, SizeFromJs) {
  struct Case {
    const char* source;
    bool ok;
    gfx::Size expected;
  } cases[] = {
      {"({width: -5, height: 10})", true, {0, 10}},
      {"({width: 2147483647, height: 0})", true, {kMax, 0}},
      {"({width: 2.5, height: 1})", false, {}},
      {"({width: 2147483648, height: 1})", false, {}},
      {"({width: NaN, height: 1})", false, {}},
      {"({width: Infinity, height: 1})", false, {}},
      {"({width: 1})", false, {}},
      {"'1x1'", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    gfx::Size size(9, 9);
    EXPECT_EQ(c.ok, FromJs(c.source, ConvertSizeFromJS, &size));
    EXPECT_EQ(c.ok ? c.expected : gfx::Size(9, 9), size);
  }
}

// In the saturating row the width becomes 2147483647 - 2147483000 = 647. The row with height -4
// succeeds with height 0, while a fraction or NaN in any member fails the whole rectangle.
TEST_F(GfxConverterTest, RectFromJs) {
  struct Case {
    const char* source;
    bool ok;
    gfx::Rect expected;
  } cases[] = {
      {"({x: 1, y: 2, width: 3, height: 4})", true, {1, 2, 3, 4}},
      // x + width saturates at the int range.
      {"({x: 2147483000, y: 0, width: 1000, height: 1})",
       true,
       {2147483000, 0, 647, 1}},
      {"({x: 0, y: -2147483648, width: 5, height: -4})", true, {0, kMin, 5, 0}},
      {"({x: 1, y: 2, width: 3})", false, {}},
      {"({x: 1.5, y: 2, width: 3, height: 4})", false, {}},
      {"({x: 1, y: 2, width: 3, height: 1e10})", false, {}},
      {"({x: 1, y: NaN, width: 3, height: 4})", false, {}},
      {"undefined", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    gfx::Rect rect(5, 6, 7, 8);
    EXPECT_EQ(c.ok, FromJs(c.source, ConvertRectFromJS, &rect));
    EXPECT_EQ(c.ok ? c.expected : gfx::Rect(5, 6, 7, 8), rect);
  }
}

TEST_F(GfxConverterTest, ToJs) {
  v8::HandleScope scope(isolate());
  EXPECT_EQ("{\"x\":-3,\"y\":4}",
            Json(ConvertPointToJS(isolate(), gfx::Point(-3, 4))));
  // gfx::Size itself raises the -1 to 0, so the JSON already shows the clamped height.
  EXPECT_EQ("{\"width\":5,\"height\":0}",
            Json(ConvertSizeToJS(isolate(), gfx::Size(5, -1))));
  EXPECT_EQ("{\"x\":1,\"y\":2,\"width\":3,\"height\":4}",
            Json(ConvertRectToJS(isolate(), gfx::Rect(1, 2, 3, 4))));

  const char* kEdges[] = {"bottom",   "bottom-left", "bottom-right",
                          "left",     "right",       "top",
                          "top-left", "top-right",   "unknown"};
  // Runs one step past each end of the enum; -1 and 8 must give "unknown" without being used as an
  // index.
  for (int i = -1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    std::string name = gin::V8ToString(
        isolate(),
        ConvertResizeEdgeToJS(isolate(), static_cast<ResizeEdge>(i)));
    EXPECT_EQ(i >= 0 && i < 8 ? kEdges[i] : "unknown", name);
  }
}

TEST_F(GfxConverterTest, DisplayToJs) {
  v8::HandleScope scope(isolate());
  // The id does not fit in 32 bits, so the JSON below shows that it comes through as a whole
  // number.
  display::Display display(12345678901LL, gfx::Rect(10, 20, 1920, 1080));
  // The work area starts 30 lower and is 30 shorter than the bounds, so mixing up the two pairs of
  // rectangle and size would change the text.
  display.set_work_area(gfx::Rect(10, 50, 1920, 1050));
  display.set_device_scale_factor(1.5f);
  display.set_rotation(display::Display::ROTATE_270);
  display.set_color_depth(30);
  display.set_depth_per_component(10);
  display.set_display_frequency(59.5f);
  display.set_label("Built-in");
  display.set_maximum_cursor_size(gfx::Size(64, 64));
  display.set_native_origin(gfx::Point(-5, 6));
  display.set_is_internal(true);
  display.set_accelerometer_support(
      display::Display::AccelerometerSupport::AVAILABLE);
  display.set_touch_support(display::Display::TouchSupport::UNKNOWN);
  // One comparison covers the whole record. Adding, removing or reordering a key in
  // ConvertDisplayToJS means changing this string too.
  EXPECT_EQ(
      "{\"accelerometerSupport\":\"available\","
      "\"bounds\":{\"x\":10,\"y\":20,\"width\":1920,\"height\":1080},"
      "\"colorDepth\":30,"
      "\"colorSpace\":\"{primaries:BT709, transfer:SRGB, matrix:RGB, "
      "range:FULL}\","
      "\"depthPerComponent\":10,\"detected\":true,\"displayFrequency\":59.5,"
      "\"id\":12345678901,\"internal\":true,\"label\":\"Built-in\","
      "\"maximumCursorSize\":{\"width\":64,\"height\":64},"
      "\"monochrome\":false,\"nativeOrigin\":{\"x\":-5,\"y\":6},"
      "\"rotation\":270,\"scaleFactor\":1.5,"
      "\"size\":{\"width\":1920,\"height\":1080},"
      "\"workArea\":{\"x\":10,\"y\":50,\"width\":1920,\"height\":1050},"
      "\"workAreaSize\":{\"width\":1920,\"height\":1050},"
      "\"touchSupport\":\"unknown\"}",
      Json(ConvertDisplayToJS(isolate(), display)));

  // Second pass for what the first left out: the "unavailable" name, an enum value with no name,
  // and a default-constructed color space, which prints as {invalid}.
  display.set_touch_support(display::Display::TouchSupport::UNAVAILABLE);
  display.set_accelerometer_support(
      static_cast<display::Display::AccelerometerSupport>(7));
  display.set_color_space(gfx::ColorSpace());
  context()
      ->Global()
      ->Set(context(), gin::StringToV8(isolate(), "d"),
            ConvertDisplayToJS(isolate(), display))
      .Check();
  EXPECT_EQ("unavailable unknown {invalid}",
            RunScriptToString("[d.touchSupport, d.accelerometerSupport, "
                              "d.colorSpace].join(' ')"));
}

// Bound methods turn a failed conversion into the argument TypeError.
TEST_F(GfxConverterTest, ArgumentReaderThrowsOnBadGeometry) {
  v8::HandleScope scope(isolate());
  // The lambda's parameter type makes the binding use Converter<gfx::Rect>, so the body runs only
  // when the argument has converted.
  v8::Local<v8::Function> area =
      gin_helper::CreateFunctionTemplate(
          isolate(),
          [](const gfx::Rect& rect) {
            return static_cast<double>(rect.size().Area64());
          })
          ->GetFunction(context())
          .ToLocalChecked();
  context()
      ->Global()
      ->Set(context(), gin::StringToV8(isolate(), "area"), area)
      .Check();
  EXPECT_EQ("12", RunScriptToString("area({x: 0, y: 0, width: 3, height: 4})"));
  // NaN is an object member here, yet the message names the argument's own type, "object", because
  // the rectangle fails as a whole.
  EXPECT_EQ(
      "<exception: TypeError: Error processing argument at index 0, "
      "conversion failure from object>",
      RunScriptToString("area({x: NaN, y: 0, width: 3, height: 4})"));
  // 2**31 is one more than the largest 32-bit integer, so the height is refused instead of being
  // cut.
  EXPECT_EQ(
      "<exception: TypeError: Error processing argument at index 0, "
      "conversion failure from object>",
      RunScriptToString("area({x: 0, y: 0, width: 3, height: 2**31})"));
}

}  // namespace
}  // namespace kestrune
