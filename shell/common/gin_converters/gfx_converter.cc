/*
 * Converts geometry, display records and resize edges between C++ and plain JavaScript objects.
 * The FromJS functions share one path: ObjectDictionary rejects non-objects, each member is read
 * into a local, and `out` is assigned only once all of them have converted, so a failure leaves
 * the caller's value alone. Points accept fractions and round them, while sizes and rectangles
 * insist on 32-bit integers. The gin::Converter specializations in the header forward here, which
 * is also how the nested values of a display record get converted.
 */
#include "shell/common/gin_converters/gfx_converter.h"

#include <cmath>
#include <string>

#include "gin/dictionary.h"
#include "ui/display/display.h"
#include "ui/gfx/geometry/saturated_math.h"

namespace kestrune {

namespace {

// The object behind `value`, or an empty dictionary.
gin::Dictionary ObjectDictionary(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value) {
  // A primitive such as 7 ends here as an empty dictionary, which callers test with IsEmpty(). An
  // array is an object and passes, then fails for lack of the named keys.
  if (value.IsEmpty() || !value->IsObject())
    return gin::Dictionary();
  return gin::Dictionary(isolate, value.As<v8::Object>());
}

// Reads one coordinate as a double and rounds it: 1.5 gives 2, -0.5 gives -1 and 1e20 gives the
// largest int. IsNumber() comes first so that a string such as '1' is refused instead of coerced.
bool GetRoundedCoordinate(const gin::Dictionary& dict,
                          std::string_view key,
                          int* out) {
  v8::Local<v8::Value> value;
  double number = 0;
  if (!dict.Get(key, &value) || !value->IsNumber() ||
      !gin::ConvertFromV8(dict.isolate(), value, &number) ||
      std::isnan(number)) {
    return false;
  }
  *out = gfx::ToRoundedInt(number);
  return true;
}

// Takes an int because the accelerometer and touch enums of display::Display are separate types
// that share these names. Values other than 1 and 2, including ones outside the enums, read as
// "unknown".
const char* SupportName(int support) {
  switch (support) {
    case 1:
      return "available";
    case 2:
      return "unavailable";
    default:
      return "unknown";
  }
}

}  // namespace

v8::Local<v8::Value> ConvertPointToJS(v8::Isolate* isolate,
                                      const gfx::Point& point) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("x", point.x());
  dict.Set("y", point.y());
  return dict.GetHandle();
}

bool ConvertPointFromJS(v8::Isolate* isolate,
                        v8::Local<v8::Value> value,
                        gfx::Point* out) {
  gin::Dictionary dict = ObjectDictionary(isolate, value);
  if (dict.IsEmpty())
    return false;
  int x = 0;
  int y = 0;
  // Both go through locals, so a good x followed by a bad y does not leave a half-written point.
  if (!GetRoundedCoordinate(dict, "x", &x) ||
      !GetRoundedCoordinate(dict, "y", &y)) {
    return false;
  }
  *out = gfx::Point(x, y);
  return true;
}

v8::Local<v8::Value> ConvertSizeToJS(v8::Isolate* isolate,
                                     const gfx::Size& size) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("width", size.width());
  dict.Set("height", size.height());
  return dict.GetHandle();
}

bool ConvertSizeFromJS(v8::Isolate* isolate,
                       v8::Local<v8::Value> value,
                       gfx::Size* out) {
  gin::Dictionary dict = ObjectDictionary(isolate, value);
  if (dict.IsEmpty())
    return false;
  int32_t width = 0;
  int32_t height = 0;
  // Reading into int32_t does the range and fraction checks: 2.5 and 2147483648 both fail here
  // instead of being rounded or clamped as a point's coordinates are.
  if (!dict.Get("width", &width) || !dict.Get("height", &height))
    return false;
  *out = gfx::Size(width, height);
  return true;
}

v8::Local<v8::Value> ConvertRectToJS(v8::Isolate* isolate,
                                     const gfx::Rect& rect) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("x", rect.x());
  dict.Set("y", rect.y());
  dict.Set("width", rect.width());
  dict.Set("height", rect.height());
  return dict.GetHandle();
}

bool ConvertRectFromJS(v8::Isolate* isolate,
                       v8::Local<v8::Value> value,
                       gfx::Rect* out) {
  gin::Dictionary dict = ObjectDictionary(isolate, value);
  if (dict.IsEmpty())
    return false;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  // All four keys are required. With x = 2147483000 and width = 1000 the read succeeds, and the
  // constructor below then cuts the width to 647.
  if (!dict.Get("x", &x) || !dict.Get("y", &y) || !dict.Get("width", &width) ||
      !dict.Get("height", &height)) {
    return false;
  }
  // gfx::Rect cuts the size so that the far edges stay representable.
  *out = gfx::Rect(x, y, width, height);
  return true;
}

v8::Local<v8::Value> ConvertDisplayToJS(v8::Isolate* isolate,
                                        const display::Display& display) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("accelerometerSupport", std::string(SupportName(static_cast<int>(
                                       display.accelerometer_support()))));
  dict.Set("bounds", display.bounds());
  dict.Set("colorDepth", display.color_depth());
  dict.Set("colorSpace", display.color_space().ToString());
  dict.Set("depthPerComponent", display.depth_per_component());
  dict.Set("detected", display.detected());
  dict.Set("displayFrequency", display.display_frequency());
  // The id is 64 bits wide and goes out as a JavaScript number, which is exact for integers up to
  // 2^53.
  dict.Set("id", static_cast<double>(display.id()));
  dict.Set("internal", display.is_internal());
  dict.Set("label", display.label());
  dict.Set("maximumCursorSize", display.maximum_cursor_size());
  dict.Set("monochrome", display.is_monochrome());
  dict.Set("nativeOrigin", display.native_origin());
  dict.Set("rotation", display.RotationAsDegree());
  dict.Set("scaleFactor", display.device_scale_factor());
  dict.Set("size", display.size());
  dict.Set("workArea", display.work_area());
  dict.Set("workAreaSize", display.work_area_size());
  dict.Set("touchSupport",
           std::string(SupportName(static_cast<int>(display.touch_support()))));
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertResizeEdgeToJS(v8::Isolate* isolate,
                                           ResizeEdge edge) {
  // Indexed by the numeric value of ResizeEdge, so the order must follow the enum: kLeft is 3 and
  // picks "left".
  static constexpr const char* kNames[] = {
      "bottom", "bottom-left", "bottom-right", "left",
      "right",  "top",         "top-left",     "top-right",
  };
  int index = static_cast<int>(edge);
  // An enum variable can hold any int after a cast, so both ends are checked before indexing; -1
  // and 8 give "unknown".
  const char* name = index >= 0 && index < static_cast<int>(std::size(kNames))
                         ? kNames[index]
                         : "unknown";
  return gin::StringToV8(isolate, name);
}

}  // namespace kestrune
