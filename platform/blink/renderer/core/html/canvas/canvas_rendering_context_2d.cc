/*
 * Implements the canvas 2D context on cairo, along with its gradients, patterns, pixel buffers and
 * font parsing. The context keeps its own stack of states and applies them to a cairo context that
 * Cairo() makes when first needed and replaces when the canvas bitmap changes or cairo reports an
 * error. Fills, strokes and text become cairo paths and end in PaintPath(), which draws the
 * shadow, then the shape, then reports the change; images go through DrawSurface() in the same
 * order. The current path lives inside cr_, so operations needing a path of their own borrow it
 * through WithOwnPath(). Drawing code calls Cairo() before HasBitmap(), because the first renews
 * the target that the second compares.
 */
#include "blink/renderer/core/html/canvas/canvas_rendering_context_2d.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/html/canvas/html_canvas_element.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/layout/page_container.h"
#include "blink/renderer/core/loader/resource/image_resource_content.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "blink/renderer/platform/graphics/blend_modes.h"
#include "blink/renderer/platform/graphics/blur.h"

namespace blink {

namespace {

// Deeper save() calls than this are counted but keep no state of their
// own: a page saving in a loop cannot grow the renderer without bound.
constexpr size_t kMaxStateDepth = 1024;

// One NaN or infinity makes the caller drop the call or fall back to zeros, before such a number
// can reach cairo, whose contexts stay failed after an error.
bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}


// An absent or undefined value means nonzero. Any other is converted to a string, which can run
// page code and throw. On false `es` holds the exception and *rule has not been written, so
// callers must stop there.
bool ParseFillRule(v8::Isolate* isolate, v8::Local<v8::Value> value,
                   cairo_fill_rule_t* rule, ExceptionState& es) {
  if (value.IsEmpty() || value->IsUndefined()) {
    *rule = CAIRO_FILL_RULE_WINDING;
    return true;
  }
  v8::Local<v8::String> text;
  if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&text)) {
    es.RethrowV8Exception();
    return false;
  }
  std::string s = *v8::String::Utf8Value(isolate, text);
  if (s == "nonzero") {
    *rule = CAIRO_FILL_RULE_WINDING;
    return true;
  }
  if (s == "evenodd") {
    *rule = CAIRO_FILL_RULE_EVEN_ODD;
    return true;
  }
  es.ThrowTypeError("The provided value '" + s +
                    "' is not a valid enum value of type CanvasFillRule.");
  return false;
}

// Callers tell overloads apart by a null result. The empty check comes first because an argument
// the page left out arrives as an empty handle.
Path2D* AsPath2D(v8::Local<v8::Value> value) {
  if (value.IsEmpty()) return nullptr;
  return static_cast<Path2D*>(
      WrapperStore::ToScriptWrappable(value, &kPath2DWrapperTypeInfo));
}

// fill() and clip() take ([path,] [fillRule]).
bool PathAndRule(v8::Local<v8::Value> path_or_rule, v8::Local<v8::Value> rule,
                 Path2D** path, cairo_fill_rule_t* fill_rule,
                 ExceptionState& es) {
  *path = AsPath2D(path_or_rule);
  // Without a path the first argument is itself the rule: fill("evenodd") leaves *path null and
  // parses path_or_rule, and a second argument is then ignored.
  return ParseFillRule(v8::Isolate::GetCurrent(), *path ? rule : path_or_rule,
                       fill_rule, es);
}

// The conversion can call a page's valueOf() and throw; `es` then carries the exception. NaN and
// infinity count as success here, so callers test for them.
bool ToNumber(v8::Isolate* isolate, v8::Local<v8::Value> value, double* out,
              ExceptionState& es) {
  if (!value->NumberValue(isolate->GetCurrentContext()).To(out)) {
    es.RethrowV8Exception();
    return false;
  }
  return true;
}

// Reads premultiplied native-endian ARGB32 into RGBA, and back.
void UnpremultiplyRow(const uint32_t* src, uint8_t* dst, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t p = src[i];
    uint32_t a = p >> 24;
    uint8_t* o = dst + i * 4;
    // A fully transparent pixel has no colour to recover and would divide by zero below, so it
    // comes out as transparent black.
    if (a == 0) {
      o[0] = o[1] = o[2] = o[3] = 0;
      continue;
    }
    // Adding a / 2 rounds to the nearest value: a stored red of 64 at alpha 128 gives (64 * 255 +
    // 64) / 128 = 128. The result fits a byte because a premultiplied colour does not exceed its
    // alpha.
    o[0] = static_cast<uint8_t>((((p >> 16) & 0xff) * 255 + a / 2) / a);
    o[1] = static_cast<uint8_t>((((p >> 8) & 0xff) * 255 + a / 2) / a);
    o[2] = static_cast<uint8_t>(((p & 0xff) * 255 + a / 2) / a);
    o[3] = static_cast<uint8_t>(a);
  }
}

// Adding 127 before dividing by 255 rounds to nearest, so alpha 255 keeps each colour as it is.
// Low alpha loses detail: red 100 at alpha 1 is stored as (100 + 127) / 255 = 0, and
// getImageData() then reads back 0.
uint32_t Premultiply(const uint8_t* s) {
  uint32_t a = s[3];
  uint32_t r = (s[0] * a + 127) / 255;
  uint32_t g = (s[1] * a + 127) / 255;
  uint32_t b = (s[2] * a + 127) / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// cairo takes colour components from 0 to 1, not multiplied by alpha, hence the plain division by
// 255.
void AddColorStopTo(cairo_pattern_t* pattern, double offset,
                    const CanvasColor& c) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, c.r / 255.0,
                                    c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

}  // namespace

// --- Path2D ------------------------------------------------------------------

Path2D::Path2D()
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
      cr_(cairo_create(surface_)) {}

// The surface is there because a cairo context, which holds the path, needs a target.
// cairo_create() took its own reference to it, so both must be released.
Path2D::~Path2D() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// Starts empty, as a copy of another Path2D, or from SVG path text. The Path2D test comes before
// the string conversion, which would accept an object too. If that conversion throws, the path
// comes back empty.
scoped_refptr<Path2D> Path2D::Create(v8::Local<v8::Value> init) {
  scoped_refptr<Path2D> path(new Path2D());
  if (init.IsEmpty() || init->IsUndefined()) return path;
  if (Path2D* other = AsPath2D(init)) {
    other->AppendTo(path->cr_);
    return path;
  }
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::Local<v8::String> text;
  if (!init->ToString(isolate->GetCurrentContext()).ToLocal(&text))
    return path;
  AppendSvgPathData(path->cr_, *v8::String::Utf8Value(isolate, text));
  return path;
}

// The copied points are in the user space of cr_, and appending them puts them through the matrix
// of `cr`, so the receiver's transform applies. cairo returns a path object even on failure, so it
// is destroyed in both cases and appended only on success.
void Path2D::AppendTo(cairo_t* cr) const {
  cairo_path_t* p = cairo_copy_path(cr_);
  if (p->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, p);
  cairo_path_destroy(p);
}

// The transform applies to the added points alone: what the path already holds is stored in device
// space and does not move.
void Path2D::addPath(Path2D* path, const DOMMatrix2DInitDict& transform,
                     ExceptionState& es) {
  double m[6];
  if (!path || !DOMMatrix::FromInit(transform, m, es)) return;
  if (!Finite({m[0], m[1], m[2], m[3], m[4], m[5]})) return;
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m[0], m[1], m[2], m[3], m[4], m[5]);
  // Tried out on the matrix itself to learn whether it can be inverted, since a singular one would
  // put cr_ into an error it cannot leave. The inversion overwrites `matrix`, so it is filled in
  // again afterwards.
  if (cairo_matrix_invert(&matrix) != CAIRO_STATUS_SUCCESS) return;
  cairo_matrix_init(&matrix, m[0], m[1], m[2], m[3], m[4], m[5]);
  // The restore brings back the old matrix but not the old path, because cairo does not count the
  // path as saved state; the added points therefore stay.
  cairo_save(cr_);
  cairo_transform(cr_, &matrix);
  path->AppendTo(cr_);
  cairo_restore(cr_);
}

// --- gradients and patterns ---------------------------------------------------

void CanvasGradient::addColorStop(double offset, const std::string& color,
                                  ExceptionState& es) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // as well.
  if (!(offset >= 0 && offset <= 1)) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         "The provided value (" + std::to_string(offset) +
                             ") is outside the range (0.0, 1.0).");
    return;
  }
  CanvasColor c;
  if (!ParseCanvasColor(color, &c)) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "The value provided ('" + color +
                             "') could not be parsed as a color.");
    return;
  }
  // Linear and radial gradients hand their stops to cairo. A conic gradient has no cairo pattern
  // and keeps its stops in stops_ for ColorAt().
  if (pattern_) {
    AddColorStopTo(pattern_, offset, c);
    return;
  }
  // Stops at one offset keep the order they were added in.
  auto at = std::upper_bound(
      stops_.begin(), stops_.end(), offset,
      [](double o, const std::pair<double, CanvasColor>& stop) { return o < stop.first; });
  // The position found is that of the first stop beyond `offset`: with stops at 0, 0.5 and 1,
  // another 0.5 goes between the first 0.5 and the 1, and the list stays sorted.
  stops_.insert(at, {offset, c});
}

// The null pattern makes addColorStop() collect stops in the list. The mesh is built at paint
// time, because its size depends on the bitmap and the transform in force then.
scoped_refptr<CanvasGradient> CanvasGradient::CreateConic(double start_angle,
                                                          double x, double y) {
  scoped_refptr<CanvasGradient> gradient(new CanvasGradient(nullptr));
  gradient->conic_[0] = start_angle;
  gradient->conic_[1] = x;
  gradient->conic_[2] = y;
  return gradient;
}

// Mixes the two stops around t and holds the end colours outside them. It relies on the sorted
// order that addColorStop() keeps. Red 0 at 0.25 and red 200 at 0.75 give red 100 at t = 0.5.
CanvasColor CanvasGradient::ColorAt(double t) const {
  if (stops_.empty()) return CanvasColor{0, 0, 0, 0};
  if (t <= stops_.front().first) return stops_.front().second;
  for (size_t i = 1; i < stops_.size(); ++i) {
    const auto& [o1, c1] = stops_[i];
    // The search ends at the first stop at or beyond t. Where two stops share an offset, that
    // exact offset takes the earlier one's colour and anything past it mixes from the later one,
    // which makes a hard edge.
    if (t > o1) continue;
    const auto& [o0, c0] = stops_[i - 1];
    // k runs from 0 at the lower stop to 1 at the upper; the comparison keeps equal offsets from
    // dividing by zero.
    double k = o1 > o0 ? (t - o0) / (o1 - o0) : 1;
    // The bytes are promoted to int before the subtraction, so a channel that falls from a to b
    // works too, and the result lies between the two.
    auto mix = [k](uint8_t a, uint8_t b) {
      return static_cast<uint8_t>(std::lround(a + (b - a) * k));
    };
    return CanvasColor{mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b),
                       mix(c0.a, c1.a)};
  }
  return stops_.back().second;
}

// cairo has no conic gradient, so the full turn is built from 360 wedges of one degree in a mesh
// pattern. Nothing is painted outside the wedges, so `radius`, in user space, must reach past the
// area to be covered. The caller owns the returned pattern.
cairo_pattern_t* CanvasGradient::CreateConicMesh(double radius) const {
  constexpr int kSectors = 360;
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  const double cx = conic_[1], cy = conic_[2];
  auto corner = [&](int n, const CanvasColor& c) {
    cairo_mesh_pattern_set_corner_color_rgba(mesh, n, c.r / 255.0, c.g / 255.0,
                                             c.b / 255.0, c.a / 255.0);
  };
  for (int i = 0; i < kSectors; ++i) {
    // Wedge i spans t from i / 360 to (i + 1) / 360, so wedge 90 begins a quarter turn after the
    // start angle. Colours are taken at the wedge's edges, so neighbours agree where they meet and
    // a hard step is spread over one degree.
    double t0 = double(i) / kSectors, t1 = double(i + 1) / kSectors;
    double a0 = conic_[0] + 2 * M_PI * t0, a1 = conic_[0] + 2 * M_PI * t1;
    CanvasColor c0 = ColorAt(t0), c1 = ColorAt(t1);
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, cx, cy);
    cairo_mesh_pattern_line_to(mesh, cx + radius * std::cos(a0), cy + radius * std::sin(a0));
    cairo_mesh_pattern_line_to(mesh, cx + radius * std::cos(a1), cy + radius * std::sin(a1));
    cairo_mesh_pattern_line_to(mesh, cx, cy);
    // Corners 0 and 3 both lie at the centre, 1 and 2 on the rim. Pairing 0 with 1 and 2 with 3
    // makes the colour change around the circle and stay constant along a radius.
    corner(0, c0);
    corner(1, c0);
    corner(2, c1);
    corner(3, c1);
    cairo_mesh_pattern_end_patch(mesh);
  }
  return mesh;
}

// Takes a snapshot of the pixels, so later drawing on a source canvas does not show in the
// pattern. `image` must be an image surface, as its size is read with calls meant for those.
scoped_refptr<CanvasPattern> CanvasPattern::Create(cairo_surface_t* image,
                                                   Repeat repeat) {
  int w = cairo_image_surface_get_width(image);
  int h = cairo_image_surface_get_height(image);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy);
  // The pattern holds its own reference to the copy, so this one can be dropped.
  cairo_surface_destroy(copy);
  // cairo cannot repeat in one direction only, so repeat-x and repeat-y tile both ways here and
  // PaintPath() clips them to a single band.
  cairo_pattern_set_extend(pattern, repeat == Repeat::kNone
                                        ? CAIRO_EXTEND_NONE
                                        : CAIRO_EXTEND_REPEAT);
  return scoped_refptr<CanvasPattern>(new CanvasPattern(pattern, repeat, w, h));
}

// A matrix that is refused, not finite or not invertible leaves the pattern's earlier one in
// force.
void CanvasPattern::setTransform(const DOMMatrix2DInitDict& transform,
                                 ExceptionState& es) {
  double m[6];
  if (!DOMMatrix::FromInit(transform, m, es)) return;
  if (!Finite({m[0], m[1], m[2], m[3], m[4], m[5]})) return;
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m[0], m[1], m[2], m[3], m[4], m[5]);
  // The pattern's matrix maps user space to the image: the inverse.
  if (cairo_matrix_invert(&matrix) != CAIRO_STATUS_SUCCESS) return;
  // For a transform that doubles the pattern's size the inverse holds 0.5, so a point 10 units
  // along in user space reads image column 5.
  cairo_pattern_set_matrix(pattern_, &matrix);
}

// --- ImageData -----------------------------------------------------------------

scoped_refptr<ImageData> ImageData::Create(uint32_t width, uint32_t height,
                                           ExceptionState& es) {
  if (!width || !height) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         std::string("The ") + (width ? "source height" : "source width") +
                             " is 0.");
    return nullptr;
  }
  // The width is widened before multiplying, since the product of two 32-bit sizes can need 64
  // bits.
  uint64_t bytes = uint64_t{width} * height * 4;
  // The area is tested without the factor of 4, which could still overflow 64 bits, and before
  // `bytes` is used for the allocation.
  if (uint64_t{width} * height > HTMLCanvasElement::kMaxArea) {
    es.ThrowRangeError("Out of memory at ImageData creation.");
    return nullptr;
  }
  // V8 zeroes a new backing store, so the picture starts as transparent black; getImageData()
  // relies on that for the parts it does not fill.
  std::shared_ptr<v8::BackingStore> store = v8::ArrayBuffer::NewBackingStore(
      v8::Isolate::GetCurrent(), static_cast<size_t>(bytes));
  if (!store || (bytes && !store->Data())) {
    es.ThrowRangeError("Out of memory at ImageData creation.");
    return nullptr;
  }
  return scoped_refptr<ImageData>(new ImageData(std::move(store), 0, width, height));
}

// Wraps the caller's array without copying, so later writes by the page show in these pixels. The
// number of rows follows from the length: 32 bytes at width 4 are 8 pixels, or 2 rows. A height,
// if given, must agree with that.
scoped_refptr<ImageData> ImageData::Create(
    v8::Local<v8::Uint8ClampedArray> data, uint32_t width,
    std::optional<uint32_t> height, ExceptionState& es) {
  size_t length = data->Length();
  if (!length || length % 4) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The input data length is not a multiple of 4.");
    return nullptr;
  }
  if (!width) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         "The source width is 0.");
    return nullptr;
  }
  size_t pixels = length / 4;
  if (pixels % width) {
    es.ThrowDOMException(
        DOMExceptionCode::kIndexSizeError,
        "The input data length is not a multiple of (4 * width).");
    return nullptr;
  }
  // The checks above leave a non-zero number of whole rows, so this is at least 1.
  uint32_t rows = static_cast<uint32_t>(pixels / width);
  if (height && *height != rows) {
    es.ThrowDOMException(
        DOMExceptionCode::kIndexSizeError,
        "The input data length is not equal to (4 * width * height).");
    return nullptr;
  }
  // The byte offset goes along because the array may be a view that begins part-way into its
  // buffer.
  return scoped_refptr<ImageData>(new ImageData(
      data->Buffer()->GetBackingStore(), data->ByteOffset(), width, rows));
}

// The store's length is checked at each call, not just at creation, since script can hold the same
// buffer. Null means that it does not cover the whole picture, and callers must test for it before
// reading or writing.
uint8_t* ImageData::pixels() const {
  if (!store_ || !store_->Data() ||
      store_->ByteLength() < offset_ + size_t{width_} * height_ * 4)
    return nullptr;
  return static_cast<uint8_t*>(store_->Data()) + offset_;
}

// Makes a new buffer object and view on the shared store, so script works on the same bytes that
// pixels() returns.
v8::Local<v8::Uint8ClampedArray> ImageData::NewArray(v8::Isolate* isolate) const {
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, store_);
  return v8::Uint8ClampedArray::New(buffer, offset_,
                                    size_t{width_} * height_ * 4);
}

// --- fonts ---------------------------------------------------------------------

std::string CanvasFont::Serialize() const {
  // Writes the parts in an order ParseCanvasFont() can read back and leaves out those at their
  // defaults: an italic font of weight 700 and 12 px gives "italic bold 12px serif".
  std::string out;
  if (style != "normal") out += style + " ";
  if (small_caps) out += "small-caps ";
  if (weight != 400) out += (weight == 700 ? "bold" : std::to_string(weight)) + " ";
  char size_text[32];
  // %g drops trailing zeros, so 16 prints as "16px" and 13.5 as "13.5px"; it keeps six significant
  // digits.
  std::snprintf(size_text, sizeof(size_text), "%gpx ", size);
  return out + size_text + family;
}

// Reads the parts of CSS's font shorthand that canvas text uses: leading style words, a size, an
// optional line height and the family list. Work is done on a local copy and *out is written on
// success alone, so a bad string leaves the caller's font as it was.
bool ParseCanvasFont(const std::string& text, CanvasFont* out) {
  CanvasFont font;
  size_t i = 0;
  auto skip = [&]() {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  // Lowercases the word, which makes keywords and units case-insensitive. A slash, comma or quote
  // ends it as well as white space, so "12px/1.5" splits after the size. If one of those comes
  // first, the word is empty and the position stays on it.
  auto word = [&]() {
    skip();
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
           text[i] != '/' && text[i] != ',' && text[i] != '"' && text[i] != '\'')
      ++i;
    std::string w = text.substr(start, i - start);
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w;
  };
  // Style, variant and weight, in any order, before the size.
  for (int n = 0; n < 4; ++n) {
    // The loop learns that the leading words are over by reading one it does not know, usually the
    // size, so it must be able to go back. At most four are taken: a style, a variant, a weight
    // and a width.
    size_t save = i;
    std::string w = word();
    if (w == "normal") continue;
    if (w == "italic" || w == "oblique") { font.style = w; continue; }
    if (w == "small-caps") { font.small_caps = true; continue; }
    // The relative weights become fixed ones, 700 and 100, with no regard to an inherited weight.
    if (w == "bold" || w == "bolder") { font.weight = 700; continue; }
    if (w == "lighter") { font.weight = 100; continue; }
    // Matches the whole hundreds from 100 to 900; any other number is left to be read as the size.
    if (w.size() == 3 && std::isdigit(static_cast<unsigned char>(w[0])) &&
        w[1] == '0' && w[2] == '0' && w[0] != '0') {
      font.weight = std::atoi(w.c_str());
      continue;
    }
    // Width keywords are accepted so that the string still parses, but they are not stored in the
    // font.
    if (w == "condensed" || w == "expanded" || w == "semi-condensed" ||
        w == "semi-expanded" || w == "ultra-condensed" || w == "extra-condensed" ||
        w == "extra-expanded" || w == "ultra-expanded")
      continue;
    i = save;
    break;
  }
  std::string size = word();
  // The size is required. It is empty when the text ends here or when a slash, comma or quote
  // stands in its place.
  if (size.empty()) return false;
  static const std::pair<const char*, double> kKeywords[] = {
      {"xx-small", 9},  {"x-small", 10}, {"small", 13},    {"medium", 16},
      {"large", 18},    {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48}};
  bool found = false;
  for (const auto& [name, px] : kKeywords) {
    if (size == name) {
      font.size = px;
      found = true;
    }
  }
  if (!found) {
    char* end = nullptr;
    // strtod() leaves `end` at the unit: "12pt" splits into 12 and "pt", and 12 * 96 / 72 makes 16
    // px. A number with no unit, even 0, matches none of the units below and is refused.
    double v = std::strtod(size.c_str(), &end);
    std::string unit(end);
    if (end == size.c_str() || !std::isfinite(v) || v < 0) return false;
    if (unit == "px") font.size = v;
    else if (unit == "pt") font.size = v * 96 / 72;
    else if (unit == "pc") font.size = v * 16;
    else if (unit == "in") font.size = v * 96;
    else if (unit == "cm") font.size = v * 96 / 2.54;
    else if (unit == "mm") font.size = v * 96 / 25.4;
    // Relative sizes: to the page's default font size (the canvas
    // element's own is not looked up).
    else if (unit == "em" || unit == "rem") font.size = v * 16;
    else if (unit == "%") font.size = v * 16 / 100;
    else return false;
  }
  skip();
  // Both "12px/1.5 serif" and "12px / 1.5 serif" pass, since word() skips leading spaces. Any word
  // is accepted here.
  if (i < text.size() && text[i] == '/') {
    ++i;
    if (word().empty()) return false;  // the line height, unused by canvases
  }
  skip();
  // The rest of the text is the family list, kept with its case, commas and quotes; LayOutText()
  // passes it to PangoFamilies().
  std::string family = text.substr(i);
  while (!family.empty() && std::isspace(static_cast<unsigned char>(family.back())))
    family.pop_back();
  if (family.empty()) return false;
  font.family = family;
  *out = font;
  return true;
}

// --- the context ------------------------------------------------------------------

CanvasRenderingContext2D::CanvasRenderingContext2D(HTMLCanvasElement* canvas)
    : canvas_(canvas) {
  // states_ holds at least one entry from here on: this one is in force before any save(), and
  // restore() refuses to pop it.
  states_.emplace_back();
  cairo_matrix_init_identity(&state().ctm);
}

// Both are null until Cairo() first runs and again after BitmapReset().
CanvasRenderingContext2D::~CanvasRenderingContext2D() {
  if (cr_) cairo_destroy(cr_);
  if (target_) cairo_surface_destroy(target_);
}

// Covers every saved state and not just the top one, because a restore() can bring any of their
// gradients and patterns back into use.
void CanvasRenderingContext2D::Trace(ScriptWrappableVisitor& visitor) const {
  for (const State& s : states_) {
    visitor.Trace(s.fill.gradient.get());
    visitor.Trace(s.fill.pattern.get());
    visitor.Trace(s.stroke.gradient.get());
    visitor.Trace(s.stroke.pattern.get());
  }
}

// Drops the cairo context with its clip and current path, and returns to a single default state.
// cairo_depth_ needs no reset, as Cairo() zeroes it along with the next context. Clearing the
// pixels is left to the caller.
void CanvasRenderingContext2D::BitmapReset() {
  if (cr_) cairo_destroy(cr_);
  if (target_) cairo_surface_destroy(target_);
  cr_ = nullptr;
  target_ = nullptr;
  states_.clear();
  states_.emplace_back();
  cairo_matrix_init_identity(&state().ctm);
  // If this count survived, the next restore() calls would be used up on saves that no longer
  // exist.
  extra_saves_ = 0;
}

// True when cr_ draws on the bitmap the canvas has now. It is false while drawing goes to the
// spare 1 by 1 surface, or before Cairo() has caught up with a new bitmap, so Cairo() must run
// first.
bool CanvasRenderingContext2D::HasBitmap() const {
  return canvas_ && canvas_->ExistingBitmap() && target_ == canvas_->ExistingBitmap();
}

// Returns a context even without a bitmap, on a spare 1 by 1 surface, so that paths and states
// keep working. The cached context is reused while it is healthy and on the right bitmap. Because
// cr_ and target_ may be replaced here, call this before using either, and do not keep older
// pointers.
cairo_t* CanvasRenderingContext2D::Cairo() {
  cairo_surface_t* bitmap = canvas_ ? canvas_->Bitmap() : nullptr;
  if (cr_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS &&
      (bitmap ? target_ == bitmap : true))
    return cr_;
  // A cairo context that failed once fails for good: start a new one on
  // the same pixels (the clip is lost, the rest of the state is ours).
  if (cr_) cairo_destroy(cr_);
  if (target_) cairo_surface_destroy(target_);
  // Holding a reference keeps the old bitmap alive while target_ points at it, so a new bitmap
  // cannot turn up at the same address and be mistaken for it.
  target_ = bitmap ? cairo_surface_reference(bitmap)
                   : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cr_ = cairo_create(target_);
  // A new context has no saved levels, although states_ may hold many. With the depth at 0,
  // restore() pops those without calling cairo_restore(), which fails when there is nothing to
  // restore.
  cairo_depth_ = 0;
  // The new context begins with the identity matrix, so the transform in force is given to it.
  SyncMatrix();
  return cr_;
}

// A zero determinant means that the plane is flattened, as by scale(0, 1): 0 * 1 - 0 * 0 = 0.
// Overflow is caught as well: scale(1e200, 1e200) has finite entries but an infinite determinant.
// Drawing is skipped in both cases.
bool CanvasRenderingContext2D::Invertible() const {
  const cairo_matrix_t& m = state().ctm;
  double det = m.xx * m.yy - m.yx * m.xy;
  return det != 0 && std::isfinite(det) &&
         Finite({m.xx, m.yx, m.xy, m.yy, m.x0, m.y0});
}

// state().ctm is the true transform and cr_ holds a copy of it. When ctm cannot be inverted, the
// copy stays at its last good value, so code that places points or draws must check Invertible()
// first.
void CanvasRenderingContext2D::SyncMatrix() {
  if (cr_ && Invertible()) cairo_set_matrix(cr_, &state().ctm);
}

// Null while the transform is flattened keeps new points from being placed by the older matrix
// that cr_ still holds.
cairo_t* CanvasRenderingContext2D::PathTarget() {
  cairo_t* cr = Cairo();
  return Invertible() ? cr : nullptr;
}

void CanvasRenderingContext2D::Changed() {
  // Drawing that went to the spare surface is not reported, as the canvas does not show it.
  if (canvas_ && HasBitmap()) {
    cairo_surface_mark_dirty(target_);
    canvas_->DidDraw();
  }
}

// Pushes two stacks together: states_ for the settings kept here, and cairo's own for the clip,
// which exists nowhere else.
void CanvasRenderingContext2D::save() {
  // Must come first: cr_ may still be null, and a replaced context sets cairo_depth_ back to 0
  // before this level is counted.
  Cairo();
  // With 1024 states in place, a save is merely counted. Later settings then change the top state
  // itself, and the same number of restore() calls is absorbed before a state is popped.
  if (states_.size() >= kMaxStateDepth) {
    ++extra_saves_;
    return;
  }
  // The vector may move its contents here, so references obtained from state() earlier are no
  // longer valid.
  states_.push_back(states_.back());
  cairo_save(cr_);
  ++cairo_depth_;
}

void CanvasRenderingContext2D::restore() {
  // Saves beyond the limit were the latest ones made, so they are undone first.
  if (extra_saves_) {
    --extra_saves_;
    return;
  }
  // A restore() with no matching save() is ignored, and the bottom state stays.
  if (states_.size() <= 1) return;
  states_.pop_back();
  Cairo();
  // After a change of context cairo has fewer levels than states_; then the settings go back but
  // the clip stays. cairo_restore() leaves the current path alone, as the canvas model requires.
  if (cairo_depth_ > 0) {
    cairo_restore(cr_);
    --cairo_depth_;
  }
  // cr_ may now hold a matrix that does not belong to the restored state, for instance when cairo
  // had no level to restore, so the state's own is set again.
  SyncMatrix();
}

// Clears through a temporary context because cr_ may carry a clip that would protect part of the
// bitmap. A bitmap that does not exist yet needs no clearing.
void CanvasRenderingContext2D::reset() {
  if (cairo_surface_t* bitmap = canvas_ ? canvas_->ExistingBitmap() : nullptr) {
    cairo_t* cr = cairo_create(bitmap);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  BitmapReset();
  if (canvas_) canvas_->DidDraw();
}

// --- transforms ------------------------------------------------------------------

void CanvasRenderingContext2D::transform(double a, double b, double c,
                                         double d, double e, double f) {
  if (!Finite({a, b, c, d, e, f})) return;
  cairo_matrix_t m, out;
  cairo_matrix_init(&m, a, b, c, d, e, f);
  // The new matrix is applied to points first and the existing one second: after scale(2, 2), a
  // translate(10, 0) moves drawing by 20 pixels.
  cairo_matrix_multiply(&out, &m, &state().ctm);
  // Stored even when it cannot be inverted, so that getTransform() reports it and later calls
  // build on it; SyncMatrix() keeps such a matrix away from cairo.
  state().ctm = out;
  SyncMatrix();
}

void CanvasRenderingContext2D::scale(double x, double y) {
  if (!Finite({x, y})) return;
  transform(x, 0, 0, y, 0, 0);
}

void CanvasRenderingContext2D::rotate(double angle) {
  if (!Finite({angle})) return;
  // A positive angle turns the x axis towards the y axis, which is clockwise on a canvas: at a
  // quarter turn the point (1, 0) goes to (0, 1).
  transform(std::cos(angle), std::sin(angle), -std::sin(angle),
            std::cos(angle), 0, 0);
}

void CanvasRenderingContext2D::translate(double x, double y) {
  if (!Finite({x, y})) return;
  transform(1, 0, 0, 1, x, y);
}

void CanvasRenderingContext2D::setTransform(double a, double b, double c,
                                            double d, double e, double f,
                                            ExceptionState&) {
  if (!Finite({a, b, c, d, e, f})) return;
  // Replaces the transform where transform() multiplies, so it can lead out of a flattened one,
  // which no multiplication can.
  cairo_matrix_init(&state().ctm, a, b, c, d, e, f);
  SyncMatrix();
}

void CanvasRenderingContext2D::setTransform(const DOMMatrix2DInitDict& init,
                                            ExceptionState& es) {
  double m[6];
  if (!DOMMatrix::FromInit(init, m, es)) return;
  setTransform(m[0], m[1], m[2], m[3], m[4], m[5], es);
}

// cairo's names for a to f are xx, yx, xy, yy, x0 and y0, so yx comes before xy. The matrix is
// built from plain numbers and does not follow later changes of the context.
scoped_refptr<DOMMatrix> CanvasRenderingContext2D::getTransform() const {
  const cairo_matrix_t& m = state().ctm;
  return DOMMatrix::Create(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
}

void CanvasRenderingContext2D::resetTransform() {
  cairo_matrix_init_identity(&state().ctm);
  SyncMatrix();
}

// --- compositing ----------------------------------------------------------------

void CanvasRenderingContext2D::setGlobalAlpha(double alpha) {
  // A value out of range is ignored and not clamped, so the previous alpha stays. NaN needs the
  // isfinite() test, since both comparisons are false for it.
  if (!std::isfinite(alpha) || alpha < 0 || alpha > 1) return;
  state().global_alpha = alpha;
}

void CanvasRenderingContext2D::setGlobalCompositeOperation(const std::string& op) {
  cairo_operator_t mode;
  // The name scripts read back and the operator used for painting change together; an unknown name
  // changes neither.
  if (!CompositeOperatorFromName(op, &mode)) return;
  state().composite = op;
  state().op = mode;
}

void CanvasRenderingContext2D::setImageSmoothingQuality(const std::string& v) {
  if (v == "low" || v == "medium" || v == "high") state().smoothing_quality = v;
}

// --- styles ---------------------------------------------------------------------

namespace {

// A style as scripts read it back: its gradient or pattern object, else
// its colour serialised.
template <typename Style>
v8::Local<v8::Value> StyleValue(v8::Isolate* isolate, const Style& s) {
  // SetStyle() leaves at most one of the two objects set, so the order of this test does not
  // decide anything. The cast gives both branches of the conditional a common type.
  const ScriptWrappable* object =
      s.gradient ? static_cast<const ScriptWrappable*>(s.gradient.get())
                 : s.pattern.get();
  if (object)
    return WrapperStore::ToV8(isolate->GetCurrentContext(), object);
  return v8::String::NewFromUtf8(isolate, SerializeCanvasColor(s.color).c_str())
      .ToLocalChecked();
}

}  // namespace

v8::Local<v8::Value> CanvasRenderingContext2D::strokeStyle(v8::Isolate* isolate) const {
  return StyleValue(isolate, state().stroke);
}

v8::Local<v8::Value> CanvasRenderingContext2D::fillStyle(v8::Isolate* isolate) const {
  return StyleValue(isolate, state().fill);
}

namespace {

// A string, a CanvasGradient or a CanvasPattern; anything else is taken
// as a string, and what is no colour leaves the style as it was.
template <typename StyleT>
void SetStyle(v8::Isolate* isolate, v8::Local<v8::Value> value, StyleT* style) {
  if (auto* g = static_cast<CanvasGradient*>(
          WrapperStore::ToScriptWrappable(value, &kCanvasGradientWrapperTypeInfo))) {
    // A gradient, a pattern and a plain colour exclude each other, so setting one clears the
    // others. The old colour stays stored beneath but is not read while an object is set.
    style->gradient = g;
    style->pattern = nullptr;
    return;
  }
  if (auto* p = static_cast<CanvasPattern*>(
          WrapperStore::ToScriptWrappable(value, &kCanvasPatternWrapperTypeInfo))) {
    style->pattern = p;
    style->gradient = nullptr;
    return;
  }
  v8::Local<v8::String> text;
  if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return;
  CanvasColor color;
  if (!ParseCanvasColor(*v8::String::Utf8Value(isolate, text), &color)) return;
  style->color = color;
  style->gradient = nullptr;
  style->pattern = nullptr;
}

}  // namespace

void CanvasRenderingContext2D::setStrokeStyle(v8::Isolate* isolate,
                                              v8::Local<v8::Value> value) {
  SetStyle(isolate, value, &state().stroke);
}

void CanvasRenderingContext2D::setFillStyle(v8::Isolate* isolate,
                                            v8::Local<v8::Value> value) {
  SetStyle(isolate, value, &state().fill);
}

scoped_refptr<CanvasGradient> CanvasRenderingContext2D::createLinearGradient(
    double x0, double y0, double x1, double y1) {
  // Script still gets a gradient object for bad coordinates. With both ends at the same point it
  // has no length, and SetSource() then has it paint nothing.
  if (!Finite({x0, y0, x1, y1})) x0 = y0 = x1 = y1 = 0;
  return CanvasGradient::Create(cairo_pattern_create_linear(x0, y0, x1, y1));
}

scoped_refptr<CanvasGradient> CanvasRenderingContext2D::createRadialGradient(
    double x0, double y0, double r0, double x1, double y1, double r1,
    ExceptionState& es) {
  // A NaN radius passes this test, as comparisons with NaN are false; the Finite() check below
  // turns it into a gradient without extent.
  if (r0 < 0 || r1 < 0) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         std::string("The ") + (r0 < 0 ? "r0" : "r1") +
                             " provided is less than 0.");
    return nullptr;
  }
  if (!Finite({x0, y0, r0, x1, y1, r1})) x0 = y0 = r0 = x1 = y1 = r1 = 0;
  return CanvasGradient::Create(
      cairo_pattern_create_radial(x0, y0, r0, x1, y1, r1));
}

// --- painting -------------------------------------------------------------------

void CanvasRenderingContext2D::ApplyLineStyle(cairo_t* cr) {
  // The line settings are kept in State and given to cairo just before they are needed, which also
  // lets the same settings go to the shadow's context.
  const State& s = state();
  cairo_set_line_width(cr, s.line_width);
  cairo_set_line_cap(cr, s.cap);
  cairo_set_line_join(cr, s.join);
  cairo_set_miter_limit(cr, s.miter_limit);
  // setLineDash() lets no negative entry in, so the sum is 0 just for an empty list or one of all
  // zeros, and both are drawn as a solid line.
  double sum = 0;
  for (double d : s.dash) sum += d;
  // cairo refuses a dash pattern of only zeros (and fails for good).
  if (sum > 0)
    cairo_set_dash(cr, s.dash.data(), static_cast<int>(s.dash.size()),
                   s.dash_offset);
  else
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Makes `style` the source of `cr`, whose matrix must be the user-space one by now, because cairo
// ties a source to the matrix in force when it is set. False means nothing should be painted and
// the old source is still there, so the caller must not draw. The global alpha is left to callers.
bool CanvasRenderingContext2D::SetSource(cairo_t* cr, const Style& style) {
  if (style.gradient && style.gradient->is_conic()) {
    // Far enough from its centre to reach every corner of the bitmap, in
    // user space.
    const CanvasGradient& g = *style.gradient;
    // The bitmap's corners are known in device pixels, while the gradient's centre and the mesh
    // are in user space, hence the inverse.
    cairo_matrix_t inverse = state().ctm;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
    const double w = cairo_image_surface_get_width(target_);
    const double h = cairo_image_surface_get_height(target_);
    // With no transform, a centre at (0, 0) and a bitmap of 300 by 400, the far corner gives 500 +
    // 1. The extra unit matters because the wedges have straight outer edges, which at that radius
    // cut about 0.02 inside the circle.
    double radius = 1;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
      cairo_matrix_transform_point(&inverse, &x, &y);
      radius = std::max(radius, std::hypot(x - g.conic_x(), y - g.conic_y()) + 1);
    }
    cairo_pattern_t* mesh = g.CreateConicMesh(radius);
    cairo_set_source(cr, mesh);
    // cairo_set_source() took its own reference, so the mesh lives as long as it is the source.
    cairo_pattern_destroy(mesh);
    return true;
  }
  if (style.gradient) {
    cairo_pattern_t* p = style.gradient->pattern();
    double x0, y0, x1, y1, r0, r1;
    // A gradient of no extent paints nothing.
    if (cairo_pattern_get_type(p) == CAIRO_PATTERN_TYPE_LINEAR) {
      cairo_pattern_get_linear_points(p, &x0, &y0, &x1, &y1);
      if (x0 == x1 && y0 == y1) return false;
    } else if (cairo_pattern_get_radial_circles(p, &x0, &y0, &r0, &x1, &y1,
                                                &r1) == CAIRO_STATUS_SUCCESS) {
      if (x0 == x1 && y0 == y1 && r0 == r1) return false;
    }
    // Beyond the gradient's ends its end colours carry on.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, p);
    return true;
  }
  if (style.pattern) {
    cairo_pattern_t* p = style.pattern->pattern();
    // Set at each use, because the context's smoothing setting can change between two uses of one
    // pattern object.
    cairo_pattern_set_filter(p, state().smoothing ? CAIRO_FILTER_GOOD
                                                  : CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, p);
    return true;
  }
  const CanvasColor& c = style.color;
  // Serves the shadow pass, where the global alpha is applied later. For the shape itself
  // PaintPath() sets a plain colour directly, with that alpha multiplied in.
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0,
                        c.a / 255.0);
  return true;
}

void CanvasRenderingContext2D::setShadowColor(const std::string& v) {
  CanvasColor color;
  if (ParseCanvasColor(v, &color)) state().shadow_color = color;
}

void CanvasRenderingContext2D::setShadowBlur(double v) {
  // Zero is a valid blur and gives a shadow with hard edges; negative values are ignored.
  if (std::isfinite(v) && v >= 0) state().shadow_blur = v;
}

void CanvasRenderingContext2D::setShadowOffsetX(double v) {
  if (std::isfinite(v)) state().shadow_x = v;
}

void CanvasRenderingContext2D::setShadowOffsetY(double v) {
  if (std::isfinite(v)) state().shadow_y = v;
}

// Must run before the content is drawn, so that the shadow lies beneath it. `content` draws into
// an alpha-only mask, so its opacity counts but its colours do not. It must leave out the global
// alpha, which is applied once when the mask is laid down.
template <typename F>
void CanvasRenderingContext2D::PaintShadow(F content) {
  const State& s = state();
  // With neither blur nor offset the shadow would lie exactly under the content, and canvas draws
  // none in that case.
  if (!s.shadow_color.a || (!s.shadow_blur && !s.shadow_x && !s.shadow_y))
    return;
  // The shadow's alpha over the whole bitmap, already moved by the offset
  // (which the transform does not scale), then blurred.
  cairo_surface_t* mask = cairo_image_surface_create(
      CAIRO_FORMAT_A8, cairo_image_surface_get_width(target_),
      cairo_image_surface_get_height(target_));
  // Without memory for the mask the shadow is left out and the content is still drawn.
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  cairo_t* shadow = cairo_create(mask);
  cairo_matrix_t moved = s.ctm;
  // x0 and y0 are in device pixels, so an offset of 5 moves the shadow by 5 pixels even under
  // scale(2, 2) or a rotation.
  moved.x0 += s.shadow_x;
  moved.y0 += s.shadow_y;
  cairo_set_matrix(shadow, &moved);
  content(shadow);
  cairo_destroy(shadow);
  // Pending drawing must be in memory before the blur works on the bytes, and cairo must be told
  // afterwards that they have changed.
  cairo_surface_flush(mask);
  // Canvas defines the blur's standard deviation as half of shadowBlur, so a value of 10 passes 5.
  BlurImageSurface(mask, s.shadow_blur / 2);
  cairo_surface_mark_dirty(mask);
  cairo_save(cr_);
  // The mask is already in bitmap pixels, so no transform may apply to it. The page's clip still
  // does, and the restore below brings the matrix back.
  cairo_identity_matrix(cr_);
  cairo_set_operator(cr_, s.op);
  const CanvasColor& c = s.shadow_color;
  // The shadow's own alpha and the global alpha multiply: half of each leaves a quarter.
  cairo_set_source_rgba(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0,
                        c.a / 255.0 * s.global_alpha);
  cairo_mask_surface(cr_, mask, 0, 0);
  cairo_restore(cr_);
  cairo_surface_destroy(mask);
}

// Paints the current path of cr_ and keeps it, so a page can fill a path and then stroke it. The
// rule matters to fills alone. Callers with another shape to draw install it through WithOwnPath()
// first.
void CanvasRenderingContext2D::PaintPath(Paint paint, cairo_fill_rule_t rule) {
  cairo_t* cr = Cairo();
  if (!HasBitmap() || !Invertible()) return;
  const State& s = state();
  const Style& style = paint == Paint::kFill ? s.fill : s.stroke;
  PaintShadow([&](cairo_t* shadow) {
    // The path is read in user space and added under the shadow's shifted matrix, which is what
    // moves the shape by the shadow's offset.
    cairo_path_t* path = cairo_copy_path(cr);
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(shadow, path);
    cairo_path_destroy(path);
    cairo_set_fill_rule(shadow, rule);
    ApplyLineStyle(shadow);
    if (!SetSource(shadow, style)) return;
    if (paint == Paint::kFill)
      cairo_fill(shadow);
    else
      cairo_stroke(shadow);
  });
  // The restore at the end undoes the rule, line style, source, operator and band clip set below;
  // the path is not part of cairo's saved state and survives.
  cairo_save(cr);
  cairo_set_fill_rule(cr, rule);
  ApplyLineStyle(cr);
  auto draw = [&]() {
    if (paint == Paint::kFill)
      cairo_fill_preserve(cr);
    else
      cairo_stroke_preserve(cr);
  };
  CanvasPattern* pattern = style.pattern.get();
  bool banded = pattern && (pattern->repeat() == CanvasPattern::Repeat::kX ||
                            pattern->repeat() == CanvasPattern::Repeat::kY);
  bool solid = !style.gradient && !pattern;
  if (solid) {
    const CanvasColor& c = style.color;
    // For a plain colour the global alpha goes straight into the source, so one draw with the
    // chosen operator is enough.
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0,
                          c.a / 255.0 * s.global_alpha);
    cairo_set_operator(cr, s.op);
    draw();
  } else {
    // A gradient or pattern cannot take an extra alpha directly. It is painted at full strength
    // into a group, and the group is then laid down with the global alpha. OVER is used inside so
    // that the chosen operator takes effect once, at the end.
    cairo_push_group(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (banded) {
      // One row (or column) of tiles: clip to its band in the pattern's
      // space.
      cairo_path_t* path = cairo_copy_path(cr);
      // cairo_clip() works on the current path, so the shape has to make way for the band. Its
      // copy is in user space and is added back after the user matrix has been restored.
      cairo_new_path(cr);
      cairo_matrix_t to_user;
      cairo_pattern_get_matrix(pattern->pattern(), &to_user);
      cairo_matrix_t saved;
      cairo_get_matrix(cr, &saved);
      // The pattern's matrix leads from user space to the tile; inverted, it lets the band be
      // given in tile coordinates and follow any rotation of the pattern. If the inversion failed,
      // the clip would be empty and nothing would be painted.
      if (cairo_matrix_invert(&to_user) == CAIRO_STATUS_SUCCESS) {
        cairo_transform(cr, &to_user);
        // The band runs a million tile pixels each way along its length. Across it is one tile: a
        // repeat-x tile 20 high clips to 0 to 20 in tile space.
        constexpr double kFar = 1e6;
        if (pattern->repeat() == CanvasPattern::Repeat::kX)
          cairo_rectangle(cr, -kFar, 0, 2 * kFar, pattern->height());
        else
          cairo_rectangle(cr, 0, -kFar, pattern->width(), 2 * kFar);
      }
      cairo_set_matrix(cr, &saved);
      cairo_clip(cr);
      if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
      cairo_path_destroy(path);
    }
    // Even if the style paints nothing, the group must still be popped to match the push above.
    bool paints = SetSource(cr, style);
    if (paints) draw();
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, s.op);
    cairo_paint_with_alpha(cr, s.global_alpha);
  }
  cairo_restore(cr);
  Changed();
}

// Sets the page's current path aside, lets `build` make another for `draw`, and puts the first one
// back. The copy is in user space, so both must leave the matrix as they found it, or the page's
// path would return in another place.
template <typename Build, typename Draw>
void CanvasRenderingContext2D::WithOwnPath(Build build, Draw draw) {
  cairo_t* cr = Cairo();
  cairo_path_t* saved = cairo_copy_path(cr);
  cairo_new_path(cr);
  build(cr);
  draw(cr);
  cairo_new_path(cr);
  if (saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, saved);
  cairo_path_destroy(saved);
}

// Without a Path2D the context's current path is used where it is. A Path2D is instead appended
// under the current transform and removed again after drawing.
template <typename F>
void CanvasRenderingContext2D::WithPath(const Path2D* path, F draw) {
  if (!path) {
    draw(Cairo());
    return;
  }
  WithOwnPath([&](cairo_t* cr) { path->AppendTo(cr); }, draw);
}

// --- rectangles -----------------------------------------------------------------

void CanvasRenderingContext2D::clearRect(double x, double y, double w, double h) {
  if (!Finite({x, y, w, h})) return;
  Cairo();
  if (!HasBitmap() || !Invertible()) return;
  // Going through a path makes the cleared area follow the transform, while the clip still limits
  // it. The shadow, fill style, global alpha and composite operator take no part.
  WithOwnPath([&](cairo_t* cr) { cairo_rectangle(cr, x, y, w, h); },
              [&](cairo_t* cr) {
                cairo_save(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                cairo_fill_preserve(cr);
                cairo_restore(cr);
              });
  Changed();
}

void CanvasRenderingContext2D::fillRect(double x, double y, double w, double h) {
  if (!Finite({x, y, w, h}) || !Invertible()) return;
  // A negative size extends left or up from the corner: fillRect(10, 0, -4, 5) covers x from 6 to
  // 10. The page's own path is untouched.
  WithOwnPath([&](cairo_t* cr) { cairo_rectangle(cr, x, y, w, h); },
              [&](cairo_t*) { PaintPath(Paint::kFill, CAIRO_FILL_RULE_WINDING); });
}

void CanvasRenderingContext2D::strokeRect(double x, double y, double w,
                                          double h) {
  // A rectangle with both sides 0 draws nothing, while one with a single side of 0 is still
  // stroked as a line.
  if (!Finite({x, y, w, h}) || !Invertible() || (w == 0 && h == 0)) return;
  WithOwnPath(
      [&](cairo_t* cr) {
        if (w == 0 || h == 0) {
          // A line: its two sides would cover each other's caps.
          cairo_move_to(cr, x, y);
          cairo_line_to(cr, x + w, y + h);
        } else {
          cairo_rectangle(cr, x, y, w, h);
        }
      },
      [&](cairo_t*) { PaintPath(Paint::kStroke, CAIRO_FILL_RULE_WINDING); });
}

// --- paths ----------------------------------------------------------------------

void CanvasRenderingContext2D::beginPath() { cairo_new_path(Cairo()); }

void CanvasRenderingContext2D::fill(v8::Local<v8::Value> path_or_rule,
                                    v8::Local<v8::Value> rule,
                                    ExceptionState& es) {
  Path2D* path;
  cairo_fill_rule_t fill_rule;
  if (!PathAndRule(path_or_rule, rule, &path, &fill_rule, es)) return;
  // The lambda ignores its argument because PaintPath() gets the same context from Cairo(), and
  // the path to fill is in place there by now.
  WithPath(path, [&](cairo_t*) { PaintPath(Paint::kFill, fill_rule); });
}

void CanvasRenderingContext2D::stroke(v8::Local<v8::Value> path_value,
                                      ExceptionState& es) {
  Path2D* path = AsPath2D(path_value);
  // With no fill rule to take its place, a first argument that is given but is not a Path2D is an
  // error, and that includes null.
  if (!path && !path_value.IsEmpty() && !path_value->IsUndefined()) {
    es.ThrowTypeError("parameter 1 is not of type 'Path2D'.");
    return;
  }
  WithPath(path, [&](cairo_t*) { PaintPath(Paint::kStroke, CAIRO_FILL_RULE_WINDING); });
}

void CanvasRenderingContext2D::clip(v8::Local<v8::Value> path_or_rule,
                                    v8::Local<v8::Value> rule,
                                    ExceptionState& es) {
  Path2D* path;
  cairo_fill_rule_t fill_rule;
  if (!PathAndRule(path_or_rule, rule, &path, &fill_rule, es)) return;
  if (!Invertible()) return;
  WithPath(path, [&](cairo_t* cr) {
    cairo_set_fill_rule(cr, fill_rule);
    // The path is kept for later fills and strokes. A clip can only narrow the one before it;
    // restore() is what widens it again.
    cairo_clip_preserve(cr);
  });
}

// Tells (x, y) from (path, x, y): after a Path2D the numbers sit one place further on. x is
// converted before y because each conversion may run page code. On false `es` holds the exception.
bool CanvasRenderingContext2D::PointArguments(v8::Local<v8::Value> a,
                                              v8::Local<v8::Value> b,
                                              v8::Local<v8::Value> c,
                                              Path2D** path, double* x,
                                              double* y, ExceptionState& es) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  *path = AsPath2D(a);
  v8::Local<v8::Value> xv = *path ? b : a, yv = *path ? c : b;
  if (xv.IsEmpty() || yv.IsEmpty()) {
    es.ThrowTypeError("3 arguments required, but only 2 present.");
    return false;
  }
  if (!ToNumber(isolate, xv, x, es) || !ToNumber(isolate, yv, y, es))
    return false;
  return true;
}

// Scripts give these points in bitmap pixels, unaffected by the transform, while cairo tests in
// user space. Under scale(2, 2) the point (10, 10) becomes (5, 5). The values are changed in
// place, and just when true is returned.
bool CanvasRenderingContext2D::ToUserSpace(double* x, double* y) const {
  if (!Finite({*x, *y}) || !Invertible()) return false;
  cairo_matrix_t inverse = state().ctm;
  cairo_matrix_invert(&inverse);
  cairo_matrix_transform_point(&inverse, x, y);
  return true;
}

bool CanvasRenderingContext2D::isPointInPath(v8::Local<v8::Value> a,
                                             v8::Local<v8::Value> b,
                                             v8::Local<v8::Value> c,
                                             v8::Local<v8::Value> d,
                                             ExceptionState& es) {
  Path2D* path;
  double x, y;
  if (!PointArguments(a, b, c, &path, &x, &y, es)) return false;
  cairo_fill_rule_t fill_rule;
  // Parsed before the point is looked at, so that a bad rule throws even for a point that is not
  // finite.
  if (!ParseFillRule(v8::Isolate::GetCurrent(), path ? d : c, &fill_rule, es))
    return false;
  if (!ToUserSpace(&x, &y)) return false;
  bool inside = false;
  WithPath(path, [&](cairo_t* cr) {
    cairo_set_fill_rule(cr, fill_rule);
    // cairo ignores the clip in this test, so a point inside the path counts even where drawing is
    // clipped away.
    inside = cairo_in_fill(cr, x, y);
  });
  return inside;
}

bool CanvasRenderingContext2D::isPointInStroke(v8::Local<v8::Value> a,
                                               v8::Local<v8::Value> b,
                                               v8::Local<v8::Value> c,
                                               ExceptionState& es) {
  Path2D* path;
  double x, y;
  if (!PointArguments(a, b, c, &path, &x, &y, es) || !ToUserSpace(&x, &y))
    return false;
  bool inside = false;
  WithPath(path, [&](cairo_t* cr) {
    cairo_save(cr);
    // Width, caps, joins and dashes decide what the stroke covers, so they are set by the same
    // method as when painting.
    ApplyLineStyle(cr);
    inside = cairo_in_stroke(cr, x, y);
    cairo_restore(cr);
  });
  return inside;
}

// --- line styles ----------------------------------------------------------------

void CanvasRenderingContext2D::setLineWidth(double v) {
  // Zero is refused along with negative values, and the earlier width stays.
  if (std::isfinite(v) && v > 0) state().line_width = v;
}

namespace {

// One table serves both directions, so the words a setter accepts are the ones the getter returns.
template <typename T>
struct Named {
  const char* name;
  T value;
};

constexpr Named<cairo_line_cap_t> kLineCaps[] = {
    {"butt", CAIRO_LINE_CAP_BUTT},
    {"round", CAIRO_LINE_CAP_ROUND},
    {"square", CAIRO_LINE_CAP_SQUARE}};
constexpr Named<cairo_line_join_t> kLineJoins[] = {
    {"miter", CAIRO_LINE_JOIN_MITER},
    {"round", CAIRO_LINE_JOIN_ROUND},
    {"bevel", CAIRO_LINE_JOIN_BEVEL}};

// A value missing from the table reads as its first entry, so the canvas default must stay first
// in each table.
template <typename T, size_t N>
std::string NameOf(const Named<T> (&table)[N], T value) {
  for (const Named<T>& entry : table) {
    if (entry.value == value) return entry.name;
  }
  return table[0].name;
}

// Leaves `out` alone for a name not in the table, as the web does.
template <typename T, size_t N>
void SetByName(const Named<T> (&table)[N], const std::string& name, T* out) {
  for (const Named<T>& entry : table) {
    if (name == entry.name) *out = entry.value;
  }
}

}  // namespace

std::string CanvasRenderingContext2D::lineCap() const {
  return NameOf(kLineCaps, state().cap);
}

void CanvasRenderingContext2D::setLineCap(const std::string& v) {
  SetByName(kLineCaps, v, &state().cap);
}

std::string CanvasRenderingContext2D::lineJoin() const {
  return NameOf(kLineJoins, state().join);
}

void CanvasRenderingContext2D::setLineJoin(const std::string& v) {
  SetByName(kLineJoins, v, &state().join);
}

void CanvasRenderingContext2D::setMiterLimit(double v) {
  if (std::isfinite(v) && v > 0) state().miter_limit = v;
}

// A single negative or non-finite entry rejects the whole list and keeps the old one;
// ApplyLineStyle() depends on this. An empty list brings back solid lines.
void CanvasRenderingContext2D::setLineDash(const std::vector<double>& segments) {
  for (double d : segments) {
    if (!std::isfinite(d) || d < 0) return;
  }
  std::vector<double> dash = segments;
  // An odd list is doubled so that it ends on a gap: {5, 10, 15} becomes {5, 10, 15, 5, 10, 15}.
  // The values come from `segments` because iterators into `dash` would become invalid as it
  // grows.
  if (dash.size() % 2) dash.insert(dash.end(), segments.begin(), segments.end());
  state().dash = std::move(dash);
}

void CanvasRenderingContext2D::setLineDashOffset(double v) {
  if (std::isfinite(v)) state().dash_offset = v;
}

// --- text -----------------------------------------------------------------------

namespace {

// A text laid out in its own space (no transform: what it measures does
// not depend on one), on a scratch context of its own.
struct TextLayout {
  // Pango's cairo backend lays text out against a cairo context, and that context needs a surface.
  cairo_surface_t* scratch_surface = nullptr;
  cairo_t* scratch = nullptr;
  PangoLayout* layout = nullptr;
  // The advance width in pixels, which alignment and max_width work from; the ink can be narrower
  // or reach beyond it.
  double width = 0;
  double baseline = 0;  // from the layout's top
  double ascent = 0;
  double descent = 0;
  // Kept in Pango units, unlike the fields above, and measured from the layout's top left corner.
  PangoRectangle ink{};
  // The null checks cover a layout that was never filled in. A copy would release the same objects
  // twice, so pass this by pointer.
  ~TextLayout() {
    if (layout) g_object_unref(layout);
    if (scratch) cairo_destroy(scratch);
    if (scratch_surface) cairo_surface_destroy(scratch_surface);
  }
};

// Shared by DrawText() and measureText(), so what is measured is what gets drawn. `out` must be
// fresh, because pointers it already held would be overwritten without being released.
void LayOutText(const CanvasFont& font, const std::string& text, bool rtl,
                TextLayout* out) {
  out->scratch_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  out->scratch = cairo_create(out->scratch_surface);
  cairo_t* cr = out->scratch;
  // White space of any kind is a space in canvas text.
  std::string shown = text;
  // Working byte by byte suits UTF-8, where these values do not occur inside longer characters.
  // Replacing line breaks also keeps the text on one line.
  for (char& c : shown) {
    if (c == '\n' || c == '\r' || c == '\t' || c == '\f') c = ' ';
  }
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoContext* context = pango_layout_get_context(layout);
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinting would fit the glyphs to the pixel grid of this untransformed space. Without it, widths
  // and outlines scale evenly under whatever transform is applied later.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_base_dir(context, rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
  // The layout already uses this context, so it has to be told that the settings changed beneath
  // it.
  pango_layout_context_changed(layout);
  PangoFontDescription* desc = pango_font_description_new();
  std::string families = PangoFamilies(font.family.c_str());
  pango_font_description_set_family(desc, families.c_str());
  // An absolute size counts in pixels and not in points, so screen resolution has no say. Pango
  // has 1024 units to the pixel, so 16 becomes 16384, and the upper bound keeps huge fonts from
  // costing without limit.
  pango_font_description_set_absolute_size(
      desc, std::clamp(font.size, 0.0, 10000.0) * PANGO_SCALE);
  // CSS weights of 100 to 900 and Pango's use the same numbers.
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(font.weight));
  pango_font_description_set_style(
      desc, font.style == "italic"    ? PANGO_STYLE_ITALIC
            : font.style == "oblique" ? PANGO_STYLE_OBLIQUE
                                      : PANGO_STYLE_NORMAL);
  if (font.small_caps)
    pango_font_description_set_variant(desc, PANGO_VARIANT_SMALL_CAPS);
  pango_layout_set_font_description(layout, desc);
  // Otherwise Pango would take the direction from the text's first strongly directional letter and
  // not from the context's setting.
  pango_layout_set_auto_dir(layout, FALSE);
  pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));
  // These describe the font and not this text, so ascent and descent do not vary with the letters
  // used.
  PangoFontMetrics* metrics =
      pango_context_get_metrics(context, desc, nullptr);
  out->ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
  out->descent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
  pango_font_metrics_unref(metrics);
  pango_font_description_free(desc);
  PangoRectangle logical;
  pango_layout_get_extents(layout, &out->ink, &logical);
  out->width = logical.width / double(PANGO_SCALE);
  out->baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  // The reference passes to `out`, whose destructor releases it.
  out->layout = layout;
}

}  // namespace

void CanvasRenderingContext2D::setFont(const std::string& v) {
  CanvasFont font;
  if (ParseCanvasFont(v, &font)) state().font = font;
}

void CanvasRenderingContext2D::setTextAlign(const std::string& v) {
  if (v == "start" || v == "end" || v == "left" || v == "right" || v == "center")
    state().text_align = v;
}

void CanvasRenderingContext2D::setTextBaseline(const std::string& v) {
  if (v == "top" || v == "hanging" || v == "middle" || v == "alphabetic" ||
      v == "ideographic" || v == "bottom")
    state().text_baseline = v;
}

void CanvasRenderingContext2D::setDirection(const std::string& v) {
  if (v == "ltr" || v == "rtl" || v == "inherit") state().direction = v;
}

namespace {

// Gives the text's left edge relative to the drawing point, so it is 0 or negative: a width of 100
// yields -50 for center and -100 for right. start and end swap sides for right-to-left text.
double AlignOffset(const std::string& align, bool rtl, double width) {
  if (align == "center") return -width / 2;
  bool right = align == "right" || (align == "end" && !rtl) ||
               (align == "start" && rtl);
  return right ? -width : 0;
}

// Where the alphabetic baseline lies below the point the text is drawn at.
double BaselineShift(const std::string& baseline, double ascent, double descent) {
  // With y pointing down, a positive shift lowers the text. An ascent of 12 and a descent of 4
  // give 12 for top, 4 for middle and -4 for bottom.
  if (baseline == "top") return ascent;
  // The hanging line is estimated at 0.8 of the ascent; measureText() uses the same factor and
  // must change with it.
  if (baseline == "hanging") return ascent * 0.8;
  if (baseline == "middle") return (ascent - descent) / 2;
  if (baseline == "ideographic" || baseline == "bottom") return -descent;
  return 0;
}

}  // namespace

void CanvasRenderingContext2D::DrawText(const std::string& text, double x,
                                        double y,
                                        std::optional<double> max_width,
                                        Paint paint) {
  if (!Finite({x, y})) return;
  // A limit of zero or less, or one that is not finite, draws nothing at all, whereas no limit
  // leaves the text at full width.
  if (max_width && !(std::isfinite(*max_width) && *max_width > 0)) return;
  Cairo();
  if (!HasBitmap() || !Invertible() || text.empty()) return;
  const State& s = state();
  bool rtl = s.direction == "rtl";
  TextLayout t;
  LayOutText(s.font, text, rtl, &t);
  double offset = AlignOffset(s.text_align, rtl, t.width);
  double shift = BaselineShift(s.text_baseline, t.ascent, t.descent);
  // Text is squeezed but not stretched, and just horizontally: a width of 200 with 150 allowed
  // gives 0.75.
  double squeeze = max_width && t.width > *max_width ? *max_width / t.width : 1;
  WithOwnPath(
      [&](cairo_t* cr) {
        // The glyphs' outlines, then placed (and squeezed) as a path.
        cairo_move_to(t.scratch, offset, shift - t.baseline);
        // The outline starts from the layout's top left corner, so the move to shift - baseline
        // puts the baseline itself at `shift`.
        pango_cairo_layout_path(t.scratch, t.layout);
        cairo_path_t* glyphs = cairo_copy_path(t.scratch);
        // Translating before scaling squeezes the text about the point (x, y), so centred or
        // right-aligned text keeps its anchor.
        cairo_translate(cr, x, y);
        cairo_scale(cr, squeeze, 1);
        if (glyphs->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, glyphs);
        cairo_path_destroy(glyphs);
        // The glyphs are already stored in device space and do not move. The user matrix must be
        // back before painting, or line widths and patterns would be squeezed too, and
        // WithOwnPath() would put the page's path back in the wrong place.
        cairo_set_matrix(cr, &s.ctm);
      },
      [&](cairo_t*) { PaintPath(paint, CAIRO_FILL_RULE_WINDING); });
}

void CanvasRenderingContext2D::fillText(const std::string& text, double x,
                                        double y,
                                        std::optional<double> max_width) {
  DrawText(text, x, y, max_width, Paint::kFill);
}

void CanvasRenderingContext2D::strokeText(const std::string& text, double x,
                                          double y,
                                          std::optional<double> max_width) {
  DrawText(text, x, y, max_width, Paint::kStroke);
}

// Repeats the layout, offset and shift of DrawText() without touching the bitmap, so it also works
// when nothing can be drawn.
scoped_refptr<TextMetrics> CanvasRenderingContext2D::measureText(
    const std::string& text) {
  const State& s = state();
  bool rtl = s.direction == "rtl";
  TextLayout t;
  LayOutText(s.font, text, rtl, &t);
  double offset = AlignOffset(s.text_align, rtl, t.width);
  double shift = BaselineShift(s.text_baseline, t.ascent, t.descent);
  const double ink_x = t.ink.x / double(PANGO_SCALE);
  const double ink_y = t.ink.y / double(PANGO_SCALE);
  const double ink_w = t.ink.width / double(PANGO_SCALE);
  const double ink_h = t.ink.height / double(PANGO_SCALE);
  TextMetrics::Values v;
  v.width = t.width;
  // Positive distances point away from the drawing point on either side. An offset of -50, ink
  // starting at 2 and 96 wide give 48 to the left and 48 to the right.
  v.actual_left = -(offset + ink_x);
  v.actual_right = offset + ink_x + ink_w;
  // A baseline 12 below the layout's top and ink starting at 3 give an ascent of 9. A positive
  // shift lowers the text, so it is taken from the ascents and added to the descents.
  v.actual_ascent = t.baseline - ink_y - shift;
  v.actual_descent = ink_y + ink_h - t.baseline + shift;
  v.font_ascent = t.ascent - shift;
  v.font_descent = t.descent + shift;
  double total = t.ascent + t.descent;
  // Divides the font size in the proportion of ascent to descent: size 16 with 15 and 5 gives 12
  // above and 4 below. The two parts add up to the font size even when the font reports no height.
  double em_ascent = total > 0 ? s.font.size * t.ascent / total : 0;
  v.em_ascent = em_ascent - shift;
  v.em_descent = s.font.size - em_ascent + shift;
  // Baselines as distances above the one textBaseline names.
  v.alphabetic = -shift;
  v.hanging = t.ascent * 0.8 - shift;
  v.ideographic = -t.descent - shift;
  return TextMetrics::Create(v);
}

// --- images ---------------------------------------------------------------------

bool CanvasRenderingContext2D::ImageSource(v8::Local<v8::Value> image,
                                           cairo_surface_t** surface,
                                           ExceptionState& es) {
  *surface = nullptr;
  // Returning true with a null surface means that there is nothing to draw yet, which is no error;
  // false means that `es` holds an exception. The surface is borrowed, so callers do not release
  // it.
  if (auto* img = static_cast<HTMLImageElement*>(WrapperStore::ToScriptWrappable(
          image, &kHTMLImageElementWrapperTypeInfo))) {
    // Not loaded yet, or broken: nothing to draw.
    if (ImageResourceContent* content = img->CachedImage())
      *surface = content->surface();
    return true;
  }
  if (auto* other = static_cast<HTMLCanvasElement*>(WrapperStore::ToScriptWrappable(
          image, &kHTMLCanvasElementWrapperTypeInfo))) {
    // A canvas without area throws, unlike an image that has not loaded, which is passed over in
    // silence.
    if (!other->width() || !other->height()) {
      es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                           "The image argument is a canvas element with a "
                           "width or height of 0.");
      return false;
    }
    *surface = other->Bitmap();
    return true;
  }
  es.ThrowTypeError(
      "The provided value is not of type '(HTMLCanvasElement or "
      "HTMLImageElement)'.");
  return false;
}

// Brings both rectangles into normal form, cuts them to the image, then draws the shadow and the
// picture through one pattern. The surface stays the caller's.
void CanvasRenderingContext2D::DrawSurface(cairo_surface_t* surface, double sx,
                                           double sy, double sw, double sh,
                                           double dx, double dy, double dw,
                                           double dh) {
  if (!Finite({sx, sy, sw, sh, dx, dy, dw, dh})) return;
  if (!surface || !sw || !sh || !dw || !dh) return;
  // A negative size names the same rectangle from its opposite corner, so the picture is not
  // mirrored: sx 10 with sw -4 becomes sx 6 with sw 4.
  if (sw < 0) { sx += sw; sw = -sw; }
  if (sh < 0) { sy += sh; sh = -sh; }
  if (dw < 0) { dx += dw; dw = -dw; }
  if (dh < 0) { dy += dh; dh = -dh; }
  const double iw = cairo_image_surface_get_width(surface);
  const double ih = cairo_image_surface_get_height(surface);
  // Only the part of the source inside the image draws, where it would.
  double kx = dw / sw, ky = dh / sh;
  // The scale was taken before any cutting, so the destination shrinks in proportion. sx -10, sw
  // 20, dx 0 and dw 40 have kx = 2 and become sx 0, sw 10, dx 20 and dw 20. sx must be zeroed
  // last, as the other steps use it.
  if (sx < 0) { dx -= sx * kx; dw += sx * kx; sw += sx; sx = 0; }
  if (sy < 0) { dy -= sy * ky; dh += sy * ky; sh += sy; sy = 0; }
  if (sx + sw > iw) { dw -= (sx + sw - iw) * kx; sw = iw - sx; }
  if (sy + sh > ih) { dh -= (sy + sh - ih) * ky; sh = ih - sy; }
  // A source rectangle wholly outside the image ends up with no size, or a negative one, after the
  // cuts.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // Must come before `surface` is compared with target_, which this call may replace.
  Cairo();
  if (!HasBitmap() || !Invertible()) return;
  cairo_surface_t* source = surface;
  if (surface == target_) {
    // Drawing a canvas on itself reads what it had before.
    cairo_surface_flush(surface);
    source = cairo_surface_create_similar_image(surface, CAIRO_FORMAT_ARGB32,
                                                static_cast<int>(iw),
                                                static_cast<int>(ih));
    cairo_t* copy = cairo_create(source);
    cairo_set_source_surface(copy, surface, 0, 0);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_paint(copy);
    cairo_destroy(copy);
  } else {
    // Both branches leave `source` with a reference of its own, so the single destroy at the end
    // fits either.
    cairo_surface_reference(source);
  }
  // The part is made a surface of its own so that smoothing at its edges does not mix in
  // neighbouring pixels of the image; with the PAD setting below, its border pixels are repeated
  // there.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(source, sx, sy, sw, sh);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
  cairo_matrix_t m;
  // A pattern matrix leads from user space to the image. The translation added second acts first,
  // so (dx, dy) goes to (0, 0) and the opposite corner to (sw, sh).
  cairo_matrix_init_scale(&m, sw / dw, sh / dh);
  cairo_matrix_translate(&m, -dx, -dy);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, state().smoothing ? CAIRO_FILTER_GOOD
                                                      : CAIRO_FILTER_NEAREST);
  // The shadow uses the picture itself, so transparent areas of the image cast none.
  PaintShadow([&](cairo_t* shadow) {
    cairo_rectangle(shadow, dx, dy, dw, dh);
    cairo_clip(shadow);
    cairo_set_source(shadow, pattern);
    cairo_paint(shadow);
  });
  WithOwnPath([&](cairo_t* cr) { cairo_rectangle(cr, dx, dy, dw, dh); },
              [&](cairo_t* cr) {
                cairo_save(cr);
                // A clip with a paint is used in place of a fill, because the paint call accepts
                // the global alpha. The restore removes this clip and leaves the page's own.
                cairo_clip(cr);
                cairo_set_source(cr, pattern);
                cairo_set_operator(cr, state().op);
                cairo_paint_with_alpha(cr, state().global_alpha);
                cairo_restore(cr);
              });
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(part);
  cairo_surface_destroy(source);
  Changed();
}

void CanvasRenderingContext2D::drawImage(v8::Local<v8::Value> image, double dx,
                                         double dy, ExceptionState& es) {
  cairo_surface_t* surface;
  if (!ImageSource(image, &surface, es) || !surface) return;
  double w = cairo_image_surface_get_width(surface);
  double h = cairo_image_surface_get_height(surface);
  // Without a destination size, one image pixel covers one unit of user space.
  DrawSurface(surface, 0, 0, w, h, dx, dy, w, h);
}

void CanvasRenderingContext2D::drawImage(v8::Local<v8::Value> image, double dx,
                                         double dy, double dw, double dh,
                                         ExceptionState& es) {
  cairo_surface_t* surface;
  if (!ImageSource(image, &surface, es) || !surface) return;
  DrawSurface(surface, 0, 0, cairo_image_surface_get_width(surface),
              cairo_image_surface_get_height(surface), dx, dy, dw, dh);
}

void CanvasRenderingContext2D::drawImage(v8::Local<v8::Value> image, double sx,
                                         double sy, double sw, double sh,
                                         double dx, double dy, double dw,
                                         double dh, ExceptionState& es) {
  cairo_surface_t* surface;
  if (!ImageSource(image, &surface, es) || !surface) return;
  DrawSurface(surface, sx, sy, sw, sh, dx, dy, dw, dh);
}

scoped_refptr<CanvasGradient> CanvasRenderingContext2D::createConicGradient(
    double start_angle, double x, double y) {
  // Unlike linear and radial gradients, which vanish when collapsed to zeros, a conic one at the
  // origin still paints.
  if (!Finite({start_angle, x, y})) start_angle = x = y = 0;
  return CanvasGradient::CreateConic(start_angle, x, y);
}

scoped_refptr<CanvasPattern> CanvasRenderingContext2D::createPattern(
    v8::Local<v8::Value> image, const std::optional<std::string>& repetition,
    ExceptionState& es) {
  // The repetition word is checked before the image, so an unknown word throws even if the image
  // has not loaded.
  CanvasPattern::Repeat repeat;
  std::string r = repetition.value_or("");
  if (r.empty() || r == "repeat") repeat = CanvasPattern::Repeat::kBoth;
  else if (r == "repeat-x") repeat = CanvasPattern::Repeat::kX;
  else if (r == "repeat-y") repeat = CanvasPattern::Repeat::kY;
  else if (r == "no-repeat") repeat = CanvasPattern::Repeat::kNone;
  else {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "The provided type ('" + r +
                             "') is not one of 'repeat', 'no-repeat', "
                             "'repeat-x', or 'repeat-y'.");
    return nullptr;
  }
  cairo_surface_t* surface;
  // Null without an exception is the answer for an image that has nothing to show yet.
  if (!ImageSource(image, &surface, es) || !surface) return nullptr;
  cairo_surface_flush(surface);
  return CanvasPattern::Create(surface, repeat);
}

// --- pixels -----------------------------------------------------------------------

scoped_refptr<ImageData> CanvasRenderingContext2D::createImageData(
    v8::Local<v8::Value> a, std::optional<int32_t> sh, ExceptionState& es) {
  // From another ImageData just the size is taken; the new pixels are transparent black.
  if (auto* other = static_cast<ImageData*>(
          WrapperStore::ToScriptWrappable(a, &kImageDataWrapperTypeInfo)))
    return ImageData::Create(other->width(), other->height(), es);
  // A single argument has to be an ImageData, since a width needs a height beside it.
  if (!sh) {
    es.ThrowTypeError("parameter 1 is not of type 'ImageData'.");
    return nullptr;
  }
  double sw = 0;
  if (!ToNumber(v8::Isolate::GetCurrent(), a, &sw, es)) return nullptr;
  // NaN and infinity count as 0 and so end in the error for a size of 0 below.
  if (!std::isfinite(sw)) sw = 0;
  // Converting a double outside the integer's range is undefined, so it is clamped first. The
  // fraction and sign are dropped, making -20.7 into 20; in 64 bits even -2147483648 has a
  // positive counterpart.
  int64_t w = std::llabs(static_cast<int64_t>(std::trunc(std::clamp(sw, -2147483648.0, 2147483647.0))));
  int64_t h = std::llabs(static_cast<int64_t>(*sh));
  if (!w || !h) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         std::string("The source ") + (w ? "height" : "width") +
                             " is 0.");
    return nullptr;
  }
  if (w > UINT32_MAX || h > UINT32_MAX ||
      uint64_t(w) * uint64_t(h) > HTMLCanvasElement::kMaxArea) {
    es.ThrowRangeError("Out of memory at ImageData creation.");
    return nullptr;
  }
  return ImageData::Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h), es);
}

scoped_refptr<ImageData> CanvasRenderingContext2D::getImageData(
    int32_t sx, int32_t sy, int32_t sw, int32_t sh, ExceptionState& es) {
  if (!sw || !sh) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         std::string("The source ") + (sw ? "height" : "width") +
                             " is 0.");
    return nullptr;
  }
  // Working in 64 bits lets the smallest 32-bit size be negated and x + w be formed without
  // overflow.
  int64_t x = sx, y = sy, w = sw, h = sh;
  // A negative width reaches left from sx: sx 10 with sw -4 reads columns 6 to 9.
  if (w < 0) { x += w; w = -w; }
  if (h < 0) { y += h; h = -h; }
  if (uint64_t(w) * uint64_t(h) > HTMLCanvasElement::kMaxArea) {
    es.ThrowRangeError("Out of memory at ImageData creation.");
    return nullptr;
  }
  scoped_refptr<ImageData> data =
      ImageData::Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h), es);
  if (!data) return nullptr;
  cairo_surface_t* bitmap = canvas_ ? canvas_->ExistingBitmap() : nullptr;
  uint8_t* out = data->pixels();
  // With no bitmap the picture stays transparent black, the same as areas that lie off the canvas.
  if (!bitmap || !out) return data;
  // The bytes are read directly below, so drawing that cairo still holds back must be written out
  // first.
  cairo_surface_flush(bitmap);
  const int bw = cairo_image_surface_get_width(bitmap);
  const int bh = cairo_image_surface_get_height(bitmap);
  const int stride = cairo_image_surface_get_stride(bitmap);
  const uint8_t* pixels = cairo_image_surface_get_data(bitmap);
  // Limits the copy to what lies on the bitmap. With x = -5 and w = 20 on a bitmap 10 wide,
  // columns 0 to 9 are read and land from column 5 of each output row. No overlap leaves the loop
  // unentered.
  int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + w, bw);
  int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + h, bh);
  for (int64_t row = y0; row < y1 && x0 < x1; ++row) {
    // Rows lie `stride` bytes apart, which can be more than the width times 4, so the row offset
    // is taken in bytes before the column is added in pixels.
    const uint32_t* src =
        reinterpret_cast<const uint32_t*>(pixels + row * stride) + x0;
    uint8_t* dst = out + ((row - y) * w + (x0 - x)) * 4;
    UnpremultiplyRow(src, dst, static_cast<int>(x1 - x0));
  }
  return data;
}

void CanvasRenderingContext2D::putImageData(ImageData* data, int32_t dx,
                                            int32_t dy) {
  if (!data) return;
  putImageData(data, dx, dy, 0, 0, static_cast<int32_t>(data->width()),
               static_cast<int32_t>(data->height()));
}

// Replaces pixels directly, so the transform, clip, global alpha, shadow and composite operator do
// not apply, as canvas specifies. The dirty rectangle is in the data's coordinates, and (dx, dy)
// is where the data's own corner goes, not the rectangle's.
void CanvasRenderingContext2D::putImageData(ImageData* data, int32_t dx,
                                            int32_t dy, int32_t dirty_x,
                                            int32_t dirty_y, int32_t dirty_w,
                                            int32_t dirty_h) {
  cairo_surface_t* bitmap = canvas_ ? canvas_->Bitmap() : nullptr;
  const uint8_t* in = data ? data->pixels() : nullptr;
  if (!bitmap || !in) return;
  int64_t x = dirty_x, y = dirty_y, w = dirty_w, h = dirty_h;
  if (w < 0) { x += w; w = -w; }
  if (h < 0) { y += h; h = -h; }
  // What sticks out to the left is taken off the width: x -3 with w 10 becomes x 0 with w 7.
  if (x < 0) { w += x; x = 0; }
  if (y < 0) { h += y; y = 0; }
  w = std::min<int64_t>(w, int64_t{data->width()} - x);
  h = std::min<int64_t>(h, int64_t{data->height()} - y);
  if (w <= 0 || h <= 0) return;
  // cairo must finish its own drawing before the bytes are changed beneath it, and must be told of
  // the change afterwards.
  cairo_surface_flush(bitmap);
  const int64_t bw = cairo_image_surface_get_width(bitmap);
  const int64_t bh = cairo_image_surface_get_height(bitmap);
  const int stride = cairo_image_surface_get_stride(bitmap);
  uint8_t* pixels = cairo_image_surface_get_data(bitmap);
  // Destination columns and rows inside the bitmap.
  int64_t c0 = std::max<int64_t>(x, -int64_t{dx}), c1 = std::min<int64_t>(x + w, bw - dx);
  // Rows and columns are counted in the data, and dx and dy are added to reach the bitmap. With dx
  // = -4 the data's columns 0 to 3 fall off the left edge, so c0 is at least 4. Widening before
  // the negation keeps the smallest 32-bit offset from overflowing.
  int64_t r0 = std::max<int64_t>(y, -int64_t{dy}), r1 = std::min<int64_t>(y + h, bh - dy);
  for (int64_t row = r0; row < r1; ++row) {
    uint32_t* dst = reinterpret_cast<uint32_t*>(pixels + (row + dy) * stride);
    const uint8_t* src = in + (row * data->width()) * 4;
    // The bitmap stores colours multiplied by alpha, while the data does not, so each pixel is
    // converted on the way.
    for (int64_t col = c0; col < c1; ++col) dst[col + dx] = Premultiply(src + col * 4);
  }
  cairo_surface_mark_dirty(bitmap);
  if (canvas_) canvas_->DidDraw();
}

}  // namespace blink
