#ifndef BLINK_RENDERER_CORE_HTML_CANVAS_CANVAS_RENDERING_CONTEXT_2D_H_
#define BLINK_RENDERER_CORE_HTML_CANVAS_CANVAS_RENDERING_CONTEXT_2D_H_

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/geometry/dom_matrix.h"
#include "blink/renderer/core/html/canvas/canvas_color.h"
#include "blink/renderer/core/html/canvas/canvas_path.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "v8.h"

namespace blink {

class HTMLCanvasElement;

// A path scripts build once and fill, stroke or clip with many times. Kept
// in its own user space; the context's transform applies when it is used.
class Path2D final : public ScriptWrappable, public CanvasPath {
 public:
  // new Path2D(), new Path2D(path), new Path2D("SVG path data").
  static scoped_refptr<Path2D> Create(v8::Local<v8::Value> init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void addPath(Path2D* path, const DOMMatrix2DInitDict& transform,
               ExceptionState& es);
  // Appends the path to `cr`'s, in `cr`'s user space.
  void AppendTo(cairo_t* cr) const;

 protected:
  ~Path2D() override;
  cairo_t* PathTarget() override { return cr_; }

 private:
  Path2D();
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

class CanvasGradient final : public ScriptWrappable {
 public:
  static scoped_refptr<CanvasGradient> Create(cairo_pattern_t* pattern) {
    return scoped_refptr<CanvasGradient>(new CanvasGradient(pattern));
  }
  // Colours around (x, y), from `start_angle` clockwise.
  static scoped_refptr<CanvasGradient> CreateConic(double start_angle,
                                                   double x, double y);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void addColorStop(double offset, const std::string& color,
                    ExceptionState& es);
  // Linear and radial gradients.
  cairo_pattern_t* pattern() const { return pattern_; }
  bool is_conic() const { return !pattern_; }
  // A conic gradient as a mesh of thin sectors (cairo has none of its
  // own) reaching `radius` from its centre. The caller destroys it.
  cairo_pattern_t* CreateConicMesh(double radius) const;
  double conic_x() const { return conic_[1]; }
  double conic_y() const { return conic_[2]; }

 protected:
  ~CanvasGradient() override {
    if (pattern_) cairo_pattern_destroy(pattern_);
  }

 private:
  explicit CanvasGradient(cairo_pattern_t* pattern) : pattern_(pattern) {}
  CanvasColor ColorAt(double t) const;
  cairo_pattern_t* pattern_;
  double conic_[3] = {0, 0, 0};  // start angle, x, y
  std::vector<std::pair<double, CanvasColor>> stops_;
};

class CanvasPattern final : public ScriptWrappable {
 public:
  enum class Repeat { kBoth, kX, kY, kNone };
  // Takes a copy of `image`.
  static scoped_refptr<CanvasPattern> Create(cairo_surface_t* image,
                                             Repeat repeat);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void setTransform(const DOMMatrix2DInitDict& transform, ExceptionState& es);
  cairo_pattern_t* pattern() const { return pattern_; }
  Repeat repeat() const { return repeat_; }
  int width() const { return width_; }
  int height() const { return height_; }

 protected:
  ~CanvasPattern() override { cairo_pattern_destroy(pattern_); }

 private:
  CanvasPattern(cairo_pattern_t* pattern, Repeat repeat, int w, int h)
      : pattern_(pattern), repeat_(repeat), width_(w), height_(h) {}
  cairo_pattern_t* pattern_;
  Repeat repeat_;
  int width_;
  int height_;
};

// Pixels as scripts read and write them: RGBA, not premultiplied, in a
// Uint8ClampedArray whose bytes this object shares.
class ImageData final : public ScriptWrappable {
 public:
  // Zeroed pixels; a RangeError when they would not fit in memory.
  static scoped_refptr<ImageData> Create(uint32_t width, uint32_t height,
                                         ExceptionState& es);
  // new ImageData(data, width[, height]) over the array's own bytes.
  static scoped_refptr<ImageData> Create(v8::Local<v8::Uint8ClampedArray> data,
                                         uint32_t width,
                                         std::optional<uint32_t> height,
                                         ExceptionState& es);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  std::string colorSpace() const { return "srgb"; }
  // Null when the array's buffer was taken away (transferred).
  uint8_t* pixels() const;
  // A Uint8ClampedArray over the bytes, for a script.
  v8::Local<v8::Uint8ClampedArray> NewArray(v8::Isolate* isolate) const;

 private:
  ImageData(std::shared_ptr<v8::BackingStore> store, size_t offset,
            uint32_t width, uint32_t height)
      : store_(std::move(store)), offset_(offset), width_(width),
        height_(height) {}
  std::shared_ptr<v8::BackingStore> store_;
  size_t offset_;
  uint32_t width_;
  uint32_t height_;
};

class TextMetrics final : public ScriptWrappable {
 public:
  struct Values {
    double width = 0;
    double actual_left = 0, actual_right = 0;
    double font_ascent = 0, font_descent = 0;
    double actual_ascent = 0, actual_descent = 0;
    double em_ascent = 0, em_descent = 0;
    double hanging = 0, alphabetic = 0, ideographic = 0;
  };
  static scoped_refptr<TextMetrics> Create(const Values& v) {
    return scoped_refptr<TextMetrics>(new TextMetrics(v));
  }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  double width() const { return v_.width; }
  double actualBoundingBoxLeft() const { return v_.actual_left; }
  double actualBoundingBoxRight() const { return v_.actual_right; }
  double fontBoundingBoxAscent() const { return v_.font_ascent; }
  double fontBoundingBoxDescent() const { return v_.font_descent; }
  double actualBoundingBoxAscent() const { return v_.actual_ascent; }
  double actualBoundingBoxDescent() const { return v_.actual_descent; }
  double emHeightAscent() const { return v_.em_ascent; }
  double emHeightDescent() const { return v_.em_descent; }
  double hangingBaseline() const { return v_.hanging; }
  double alphabeticBaseline() const { return v_.alphabetic; }
  double ideographicBaseline() const { return v_.ideographic; }

 private:
  explicit TextMetrics(const Values& v) : v_(v) {}
  Values v_;
};

// A CSS font shorthand as a canvas uses it.
struct CanvasFont {
  std::string style = "normal";  // normal, italic, oblique
  bool small_caps = false;
  int weight = 400;
  double size = 10;  // px
  std::string family = "sans-serif";
  // What the font attribute gives back.
  std::string Serialize() const;
};
// False when `text` is not a font shorthand (the web ignores it then).
bool ParseCanvasFont(const std::string& text, CanvasFont* out);

// The 2D context of a canvas, drawing with cairo on the canvas's bitmap.
class CanvasRenderingContext2D final : public ScriptWrappable,
                                       public CanvasPath {
 public:
  static scoped_refptr<CanvasRenderingContext2D> Create(
      HTMLCanvasElement* canvas) {
    return scoped_refptr<CanvasRenderingContext2D>(
        new CanvasRenderingContext2D(canvas));
  }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  HTMLCanvasElement* canvas() const { return canvas_; }
  void CanvasGone() { canvas_ = nullptr; }
  // The canvas's bitmap was made anew (its size was set): every state
  // goes back to its default.
  void BitmapReset();

  // State.
  void save();
  void restore();
  void reset();
  bool isContextLost() const { return false; }

  // Transforms.
  void scale(double x, double y);
  void rotate(double angle);
  void translate(double x, double y);
  void transform(double a, double b, double c, double d, double e, double f);
  void setTransform(double a, double b, double c, double d, double e,
                    double f, ExceptionState& es);
  void setTransform(const DOMMatrix2DInitDict& init, ExceptionState& es);
  scoped_refptr<DOMMatrix> getTransform() const;
  void resetTransform();

  // Compositing.
  double globalAlpha() const { return state().global_alpha; }
  void setGlobalAlpha(double alpha);
  std::string globalCompositeOperation() const { return state().composite; }
  void setGlobalCompositeOperation(const std::string& op);
  bool imageSmoothingEnabled() const { return state().smoothing; }
  void setImageSmoothingEnabled(bool v) { state().smoothing = v; }
  std::string imageSmoothingQuality() const { return state().smoothing_quality; }
  void setImageSmoothingQuality(const std::string& v);

  // Colours and styles: strings, gradients and patterns.
  v8::Local<v8::Value> strokeStyle(v8::Isolate* isolate) const;
  void setStrokeStyle(v8::Isolate* isolate, v8::Local<v8::Value> value);
  v8::Local<v8::Value> fillStyle(v8::Isolate* isolate) const;
  void setFillStyle(v8::Isolate* isolate, v8::Local<v8::Value> value);
  scoped_refptr<CanvasGradient> createLinearGradient(double x0, double y0,
                                                     double x1, double y1);
  scoped_refptr<CanvasGradient> createRadialGradient(double x0, double y0,
                                                     double r0, double x1,
                                                     double y1, double r1,
                                                     ExceptionState& es);
  scoped_refptr<CanvasGradient> createConicGradient(double start_angle,
                                                    double x, double y);
  scoped_refptr<CanvasPattern> createPattern(
      v8::Local<v8::Value> image, const std::optional<std::string>& repetition,
      ExceptionState& es);

  // Shadows.
  std::string shadowColor() const { return SerializeCanvasColor(state().shadow_color); }
  void setShadowColor(const std::string& v);
  double shadowBlur() const { return state().shadow_blur; }
  void setShadowBlur(double v);
  double shadowOffsetX() const { return state().shadow_x; }
  void setShadowOffsetX(double v);
  double shadowOffsetY() const { return state().shadow_y; }
  void setShadowOffsetY(double v);

  // Rectangles.
  void clearRect(double x, double y, double w, double h);
  void fillRect(double x, double y, double w, double h);
  void strokeRect(double x, double y, double w, double h);

  // Paths.
  void beginPath();
  void fill(v8::Local<v8::Value> path_or_rule, v8::Local<v8::Value> rule,
            ExceptionState& es);
  void stroke(v8::Local<v8::Value> path, ExceptionState& es);
  void clip(v8::Local<v8::Value> path_or_rule, v8::Local<v8::Value> rule,
            ExceptionState& es);
  bool isPointInPath(v8::Local<v8::Value> a, v8::Local<v8::Value> b,
                     v8::Local<v8::Value> c, v8::Local<v8::Value> d,
                     ExceptionState& es);
  bool isPointInStroke(v8::Local<v8::Value> a, v8::Local<v8::Value> b,
                       v8::Local<v8::Value> c, ExceptionState& es);

  // Line styles.
  double lineWidth() const { return state().line_width; }
  void setLineWidth(double v);
  std::string lineCap() const;
  void setLineCap(const std::string& v);
  std::string lineJoin() const;
  void setLineJoin(const std::string& v);
  double miterLimit() const { return state().miter_limit; }
  void setMiterLimit(double v);
  void setLineDash(const std::vector<double>& segments);
  std::vector<double> getLineDash() const { return state().dash; }
  double lineDashOffset() const { return state().dash_offset; }
  void setLineDashOffset(double v);

  // Text.
  std::string font() const { return state().font.Serialize(); }
  void setFont(const std::string& v);
  std::string textAlign() const { return state().text_align; }
  void setTextAlign(const std::string& v);
  std::string textBaseline() const { return state().text_baseline; }
  void setTextBaseline(const std::string& v);
  std::string direction() const { return state().direction; }
  void setDirection(const std::string& v);
  void fillText(const std::string& text, double x, double y,
                std::optional<double> max_width);
  void strokeText(const std::string& text, double x, double y,
                  std::optional<double> max_width);
  scoped_refptr<TextMetrics> measureText(const std::string& text);

  // Images.
  void drawImage(v8::Local<v8::Value> image, double dx, double dy,
                 ExceptionState& es);
  void drawImage(v8::Local<v8::Value> image, double dx, double dy, double dw,
                 double dh, ExceptionState& es);
  void drawImage(v8::Local<v8::Value> image, double sx, double sy, double sw,
                 double sh, double dx, double dy, double dw, double dh,
                 ExceptionState& es);

  // Pixels.
  scoped_refptr<ImageData> createImageData(v8::Local<v8::Value> a,
                                           std::optional<int32_t> sh,
                                           ExceptionState& es);
  scoped_refptr<ImageData> getImageData(int32_t sx, int32_t sy, int32_t sw,
                                        int32_t sh, ExceptionState& es);
  void putImageData(ImageData* data, int32_t dx, int32_t dy);
  void putImageData(ImageData* data, int32_t dx, int32_t dy, int32_t dirty_x,
                    int32_t dirty_y, int32_t dirty_w, int32_t dirty_h);

 protected:
  ~CanvasRenderingContext2D() override;
  cairo_t* PathTarget() override;

 private:
  struct Style {
    CanvasColor color;
    scoped_refptr<CanvasGradient> gradient;
    scoped_refptr<CanvasPattern> pattern;
  };
  struct State {
    cairo_matrix_t ctm;
    Style fill;
    Style stroke;
    double global_alpha = 1;
    std::string composite = "source-over";
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    bool smoothing = true;
    std::string smoothing_quality = "low";
    double line_width = 1;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    double miter_limit = 10;
    std::vector<double> dash;
    double dash_offset = 0;
    CanvasFont font;
    std::string text_align = "start";
    std::string text_baseline = "alphabetic";
    std::string direction = "inherit";
    CanvasColor shadow_color{0, 0, 0, 0};
    double shadow_blur = 0;
    double shadow_x = 0;
    double shadow_y = 0;
  };
  enum class Paint { kFill, kStroke };

  explicit CanvasRenderingContext2D(HTMLCanvasElement* canvas);
  State& state() { return states_.back(); }
  const State& state() const { return states_.back(); }
  // The cairo context drawing on the bitmap (or on a stand-in of no
  // pixels when there is none), in step with the state.
  cairo_t* Cairo();
  bool HasBitmap() const;
  bool Invertible() const;
  void SyncMatrix();
  void ApplyLineStyle(cairo_t* cr);
  // Sets the paint of `style` as the source; false when it paints
  // nothing.
  bool SetSource(cairo_t* cr, const Style& style);
  // Fills or strokes `cr`'s current path with the state's style,
  // alpha and compositing; the path stays.
  void PaintPath(Paint paint, cairo_fill_rule_t rule);
  // Runs `draw` with `path` (null: the current path) as cr's path, and
  // gives the current path back afterwards.
  template <typename F>
  void WithPath(const Path2D* path, F draw);
  // Runs `draw` with the path `build` makes, and gives the current path
  // back afterwards.
  template <typename Build, typename Draw>
  void WithOwnPath(Build build, Draw draw);
  // isPointInPath's and isPointInStroke's ([path,] x, y): false when
  // they threw.
  bool PointArguments(v8::Local<v8::Value> a, v8::Local<v8::Value> b,
                      v8::Local<v8::Value> c, Path2D** path, double* x,
                      double* y, ExceptionState& es);
  // A point of the bitmap in the current user space; false when there is
  // none (not finite, or the transform cannot be inverted).
  bool ToUserSpace(double* x, double* y) const;
  // Paints the shadow of what `content` draws on a cairo context in the
  // current user space (nothing when there is no shadow to paint).
  template <typename F>
  void PaintShadow(F content);
  void DrawText(const std::string& text, double x, double y,
                std::optional<double> max_width, Paint paint);
  bool ImageSource(v8::Local<v8::Value> image, cairo_surface_t** surface,
                   ExceptionState& es);
  void DrawSurface(cairo_surface_t* surface, double sx, double sy, double sw,
                   double sh, double dx, double dy, double dw, double dh);
  void Changed();

  HTMLCanvasElement* canvas_;
  std::vector<State> states_;
  cairo_t* cr_ = nullptr;
  cairo_surface_t* target_ = nullptr;
  // cairo_save() calls in effect on cr_.
  int cairo_depth_ = 0;
  // save() calls past kMaxStateDepth, matched by restore() first.
  size_t extra_saves_ = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_CANVAS_CANVAS_RENDERING_CONTEXT_2D_H_
