/*
 * Holds the description of one screen as a plain value that can be copied freely. Whoever fills it
 * in sets the fields one by one; the setters neither check values nor adjust other fields.
 * DisplayChangeNotifier matches displays by id between two lists and compares some of the other
 * fields to tell observers what changed, so a new field is reported only once it is compared there
 * too.
 */
#ifndef UI_DISPLAY_DISPLAY_H_
#define UI_DISPLAY_DISPLAY_H_

#include <stdint.h>

#include <string>

#include "ui/gfx/color_space.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size.h"

namespace display {

// One screen as the platform describes it. Bounds and work area are in
// device-independent units.
class Display {
 public:
  // The values count quarter turns, and RotationAsDegree relies on that order: ROTATE_270 is 3, so
  // it gives 3 * 90 = 270.
  enum Rotation { ROTATE_0 = 0, ROTATE_90, ROTATE_180, ROTATE_270 };
  enum class AccelerometerSupport { UNKNOWN = 0, AVAILABLE, UNAVAILABLE };
  enum class TouchSupport { UNKNOWN = 0, AVAILABLE, UNAVAILABLE };

  // The id of a default-constructed display. Displays that share it cannot be told apart by a
  // lookup by id.
  static constexpr int64_t kInvalidDisplayId = -1;

  Display() = default;
  explicit Display(int64_t id) : id_(id) {}
  // The work area starts out as the whole screen, so it is usable even when the platform reports
  // none. The constructor that takes just an id leaves both rectangles empty.
  Display(int64_t id, const gfx::Rect& bounds)
      : id_(id), bounds_(bounds), work_area_(bounds) {}

  int64_t id() const { return id_; }
  void set_id(int64_t id) { id_ = id; }

  const gfx::Rect& bounds() const { return bounds_; }
  // Leaves the work area as it was, so code that moves or resizes a display has to call
  // set_work_area as well.
  void set_bounds(const gfx::Rect& bounds) { bounds_ = bounds; }
  const gfx::Rect& work_area() const { return work_area_; }
  void set_work_area(const gfx::Rect& work_area) { work_area_ = work_area; }
  // In device-independent units like the bounds, not in physical pixels: 1920x1080 at a scale
  // factor of 2 stands for 3840x2160 pixels.
  gfx::Size size() const { return bounds_.size(); }
  gfx::Size work_area_size() const { return work_area_.size(); }

  float device_scale_factor() const { return device_scale_factor_; }
  void set_device_scale_factor(float scale) { device_scale_factor_ = scale; }

  Rotation rotation() const { return rotation_; }
  void set_rotation(Rotation rotation) { rotation_ = rotation; }
  int RotationAsDegree() const { return static_cast<int>(rotation_) * 90; }

  int color_depth() const { return color_depth_; }
  void set_color_depth(int depth) { color_depth_ = depth; }
  int depth_per_component() const { return depth_per_component_; }
  void set_depth_per_component(int depth) { depth_per_component_ = depth; }

  float display_frequency() const { return display_frequency_; }
  void set_display_frequency(float frequency) {
    display_frequency_ = frequency;
  }

  const std::string& label() const { return label_; }
  void set_label(const std::string& label) { label_ = label; }

  const gfx::ColorSpace& color_space() const { return color_space_; }
  void set_color_space(const gfx::ColorSpace& space) { color_space_ = space; }

  const gfx::Size& maximum_cursor_size() const { return maximum_cursor_size_; }
  void set_maximum_cursor_size(const gfx::Size& size) {
    maximum_cursor_size_ = size;
  }

  const gfx::Point& native_origin() const { return native_origin_; }
  void set_native_origin(const gfx::Point& origin) { native_origin_ = origin; }

  bool detected() const { return detected_; }
  void set_detected(bool detected) { detected_ = detected; }
  bool is_internal() const { return is_internal_; }
  void set_is_internal(bool internal) { is_internal_ = internal; }
  bool is_monochrome() const { return is_monochrome_; }
  void set_is_monochrome(bool monochrome) { is_monochrome_ = monochrome; }

  AccelerometerSupport accelerometer_support() const {
    return accelerometer_support_;
  }
  void set_accelerometer_support(AccelerometerSupport support) {
    accelerometer_support_ = support;
  }
  TouchSupport touch_support() const { return touch_support_; }
  void set_touch_support(TouchSupport support) { touch_support_ = support; }

 private:
  int64_t id_ = kInvalidDisplayId;
  gfx::Rect bounds_;
  gfx::Rect work_area_;
  float device_scale_factor_ = 1.0f;
  Rotation rotation_ = ROTATE_0;
  // The defaults agree with each other: three components of 8 bits make 24. The setters are
  // independent, so a change to one depth needs the other set too.
  int color_depth_ = 24;
  int depth_per_component_ = 8;
  // Stays 0 until a frequency is set, so code that divides by it must check first.
  float display_frequency_ = 0;
  std::string label_;
  gfx::ColorSpace color_space_ = gfx::ColorSpace::CreateSRGB();
  gfx::Size maximum_cursor_size_;
  gfx::Point native_origin_;
  bool detected_ = true;
  bool is_internal_ = false;
  bool is_monochrome_ = false;
  AccelerometerSupport accelerometer_support_ = AccelerometerSupport::UNKNOWN;
  TouchSupport touch_support_ = TouchSupport::UNKNOWN;
};

}  // namespace display

#endif  // UI_DISPLAY_DISPLAY_H_
