/*
 * Resamples premultiplied 32-bit bitmaps in two separable passes and copies rectangles out of
 * them. A resize builds one weight table per axis, filters source rows to the output width, blends
 * those rows vertically and limits colour to alpha. Both passes hand their rows to a splitter that
 * may use several threads; that works because the ranges do not overlap and a pass only reads its
 * input. The multi-scale functions repeat this for each representation at its own scale.
 */
#include "ui/gfx/image/image_operations.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace gfx {

namespace {

// Weights are fixed point with this many fraction bits.
constexpr int kWeightBits = 14;
// 1.0 is 16384, so an int16_t holds weights up to almost 2.0. Lanczos weights can pass 1.0 near an
// image edge, where taps are cut off and the rest are scaled up.
constexpr int32_t kWeightOne = 1 << kWeightBits;

// Below this many weighted samples a resize runs on the calling thread.
constexpr uint64_t kParallelThreshold = 4'000'000;
constexpr unsigned kMaxThreads = 4;

double Sinc(double x) {
  // The quotient is 0/0 at the centre, so its limit is returned there.
  if (std::fabs(x) < 1e-9)
    return 1.0;
  const double px = M_PI * x;
  return std::sin(px) / px;
}

// Hamming-windowed sinc of support 1.
double Hamming1(double x) {
  if (x <= -1.0 || x >= 1.0)
    return 0.0;
  return Sinc(x) * (0.54 + 0.46 * std::cos(M_PI * x));
}

// A sinc windowed by one three times as wide; the cutoff at 3 is where the window first reaches
// zero.
double Lanczos3(double x) {
  if (x <= -3.0 || x >= 3.0)
    return 0.0;
  return Sinc(x) * Sinc(x / 3.0);
}

// For each output position along one axis, the first source position and
// the weights of the source positions from there on.
struct AxisFilter {
  std::vector<int> first;
  // Taps in use per output position, after clipping to the image and trimming zeros.
  std::vector<int> count;
  // `max_taps` weights per output position, the unused ones 0.
  std::vector<int16_t> weights;
  // Also the stride of `weights`: the taps of position i start at i * max_taps.
  int max_taps = 0;

  // Tests the taps themselves, not just the sizes. With Hamming1 at equal sizes the neighbours
  // fall at exactly -1 and 1, weigh 0 and are trimmed, which leaves one tap per position.
  bool IsIdentity(int source_size) const {
    if (static_cast<int>(first.size()) != source_size)
      return false;
    for (size_t i = 0; i < first.size(); ++i) {
      if (first[i] != static_cast<int>(i) || count[i] != 1)
        return false;
    }
    return true;
  }
};

AxisFilter MakeAxisFilter(int source_size, int dest_size, ResizeMethod method) {
  double (*kernel)(double) = &Lanczos3;
  double support = 3.0;
  if (method != ResizeMethod::kBest) {
    kernel = &Hamming1;
    support = 1.0;
  }
  const double scale = static_cast<double>(source_size) / dest_size;
  // Shrinking stretches the kernel over every source pixel of the output's
  // footprint.
  const double stretch = std::max(scale, 1.0);
  const double reach = support * stretch;

  AxisFilter filter;
  filter.first.resize(dest_size);
  filter.count.resize(dest_size);
  // A span of 2 * reach holds at most this many whole positions, so no output position outgrows
  // its slot. A reach of 2 gives 5.
  filter.max_taps = static_cast<int>(std::ceil(reach)) * 2 + 1;
  filter.weights.assign(static_cast<size_t>(dest_size) * filter.max_taps, 0);
  std::vector<double> raw(filter.max_taps);
  for (int i = 0; i < dest_size; ++i) {
    // The half pixels line up pixel centres rather than corners. Halving 8 to 4 with Hamming1,
    // position 1 maps to 1.5 * 2 - 0.5 = 2.5; with reach 2 it takes source positions 1 to 4, at
    // kernel distances 0.75, 0.25, 0.25 and 0.75.
    const double center = (i + 0.5) * scale - 0.5;
    int lo = static_cast<int>(std::ceil(center - reach));
    int hi = static_cast<int>(std::floor(center + reach));
    // Taps outside the image are dropped, not filled with the edge pixel; dividing by `sum` below
    // makes up for them.
    lo = std::max(lo, 0);
    hi = std::min(hi, source_size - 1);
    int taps = std::min(hi - lo + 1, filter.max_taps);
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
      raw[k] = kernel((lo + k - center) / stretch);
      sum += raw[k];
    }
    // Trim zero weights at both ends.
    int start = 0;
    // Both loops stop while one tap is left, so a position never ends up without a source pixel.
    while (start < taps - 1 && raw[start] == 0.0)
      ++start;
    while (taps - 1 > start && raw[taps - 1] == 0.0)
      --taps;
    int16_t* out = &filter.weights[static_cast<size_t>(i) * filter.max_taps];
    int32_t fixed_sum = 0;
    int largest = start;
    for (int k = start; k < taps; ++k) {
      // Should the kernel values cancel out to 0, the first tap takes the full weight instead of
      // dividing by zero.
      const double w = sum != 0.0 ? raw[k] / sum : (k == start ? 1.0 : 0.0);
      out[k - start] = static_cast<int16_t>(std::lround(w * kWeightOne));
      // Three equal taps round to 5461 each, 16383 in all; the missing 1 is then added to the
      // largest tap, where it distorts least.
      fixed_sum += out[k - start];
      if (raw[k] > raw[largest])
        largest = k;
    }
    // Rounding must not change the overall brightness.
    out[largest - start] =
        static_cast<int16_t>(out[largest - start] + kWeightOne - fixed_sum);
    // The weights were stored from slot 0 on, so the first source position must move up by the
    // taps trimmed in front.
    filter.first[i] = lo + start;
    filter.count[i] = taps - start;
  }
  return filter;
}

// Adding half a unit makes the shift round to nearest: 2105344, which is 128.5, becomes 129. The
// clamp is needed because negative weights can push a sum below 0 or above 255.
inline uint8_t ClampToByte(int32_t acc) {
  const int32_t v = (acc + (kWeightOne >> 1)) >> kWeightBits;
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Runs body(begin, end) over [0, rows), split over a few threads when the
// work is large.
template <typename Body>
void ForRows(int rows, uint64_t work, const Body& body) {
  unsigned threads = std::min(std::thread::hardware_concurrency(), kMaxThreads);
  // hardware_concurrency() may return 0 when the count is unknown; that case also runs here on the
  // calling thread.
  if (work < kParallelThreshold || threads < 2 || rows < 2 * (int)threads) {
    body(0, rows);
    return;
  }
  std::vector<std::thread> workers;
  // Rounded up, so the calling thread's remainder is no larger than the other shares: 601 rows on
  // 4 threads split into 151, 151, 151 and 148.
  const int per_thread = (rows + threads - 1) / threads;
  int begin = 0;
  for (unsigned t = 0; t + 1 < threads && begin < rows; ++t) {
    const int end = std::min(rows, begin + per_thread);
    try {
      // `begin` is captured by value because the loop changes it. `body` can be captured by
      // reference because the workers are joined before this function returns.
      workers.emplace_back([&body, begin, end] { body(begin, end); });
    } catch (const std::system_error&) {
      // No thread to spare: this one does the rest.
      break;
    }
    // Moved on only once the thread exists, so after a failed start the calling thread picks up
    // exactly the rows not handed out.
    begin = end;
  }
  body(begin, rows);
  for (std::thread& worker : workers)
    worker.join();
}

// One row resampled horizontally: `in` has the source width, `out` the
// filter's output width, both 4 bytes per pixel.
void FilterRow(const AxisFilter& filter, const uint8_t* in, uint8_t* out) {
  const int width = static_cast<int>(filter.first.size());
  for (int x = 0; x < width; ++x) {
    const int16_t* w = &filter.weights[static_cast<size_t>(x) * filter.max_taps];
    const uint8_t* p = in + filter.first[x] * 4;
    int32_t b = 0, g = 0, r = 0, a = 0;
    for (int k = 0; k < filter.count[x]; ++k, p += 4) {
      b += w[k] * p[0];
      g += w[k] * p[1];
      r += w[k] * p[2];
      a += w[k] * p[3];
    }
    out[x * 4 + 0] = ClampToByte(b);
    out[x * 4 + 1] = ClampToByte(g);
    out[x * 4 + 2] = ClampToByte(r);
    out[x * 4 + 3] = ClampToByte(a);
  }
}

// Premultiplied colour cannot exceed its alpha; negative lobes can push it
// there.
void LimitColourToAlpha(uint8_t* row, int width) {
  for (int x = 0; x < width; ++x, row += 4) {
    // Byte 3 is alpha when the native-order ARGB32 word is stored little-endian.
    const uint8_t a = row[3];
    row[0] = std::min(row[0], a);
    row[1] = std::min(row[1], a);
    row[2] = std::min(row[2], a);
  }
}

}  // namespace

ImageSkiaRep ResizeRep(const ImageSkiaRep& source,
                       ResizeMethod method,
                       const Size& pixel_size) {
  // Other pixel formats also give a null result, since both passes step 4 bytes per pixel.
  if (source.is_null() || !source.IsN32() || pixel_size.IsEmpty() ||
      pixel_size.width() < 0 || pixel_size.height() < 0) {
    return ImageSkiaRep();
  }
  const int src_w = source.pixel_width();
  const int src_h = source.pixel_height();
  const int dst_w = pixel_size.width();
  const int dst_h = pixel_size.height();
  ImageSkiaRep result = ImageSkiaRep::CreateARGB32(dst_w, dst_h, source.scale());
  if (result.is_null())
    return result;

  const AxisFilter horizontal = MakeAxisFilter(src_w, dst_w, method);
  const AxisFilter vertical = MakeAxisFilter(src_h, dst_h, method);
  const uint8_t* src = source.pixels();
  const size_t src_stride = static_cast<size_t>(source.row_bytes());
  uint8_t* dst = result.pixels();
  const size_t dst_stride = static_cast<size_t>(result.row_bytes());
  const size_t dst_row_bytes = static_cast<size_t>(dst_w) * 4;

  // Horizontal pass into rows of the output width (skipped when the width
  // stays).
  std::vector<uint8_t> columns;
  // If the horizontal pass is skipped, these still describe the source with its own stride, so the
  // vertical pass needs no separate case.
  const uint8_t* mid = src;
  size_t mid_stride = src_stride;
  if (!horizontal.IsIdentity(src_w)) {
    columns.resize(dst_row_bytes * src_h);
    ForRows(src_h, static_cast<uint64_t>(dst_w) * src_h * horizontal.max_taps,
            [&](int begin, int end) {
              for (int y = begin; y < end; ++y) {
                FilterRow(horizontal, src + y * src_stride,
                          columns.data() + y * dst_row_bytes);
              }
            });
    mid = columns.data();
    mid_stride = dst_row_bytes;
  }

  // Vertical pass, one output row at a time over whole rows of taps.
  ForRows(
      dst_h, static_cast<uint64_t>(dst_w) * dst_h * vertical.max_taps,
      [&](int begin, int end) {
        // One accumulator per range, so threads share no writable state. It holds a sum for each
        // byte of a row, which lets the taps be added one whole row at a time.
        std::vector<int32_t> acc(dst_row_bytes);
        for (int y = begin; y < end; ++y) {
          uint8_t* out = dst + y * dst_stride;
          const int16_t* w =
              &vertical.weights[static_cast<size_t>(y) * vertical.max_taps];
          const int first = vertical.first[y];
          // A lone full weight would reproduce the row unchanged, so it is copied. This path skips
          // the colour limit at the end of the loop.
          if (vertical.count[y] == 1 && w[0] == kWeightOne) {
            memcpy(out, mid + first * mid_stride, dst_row_bytes);
            continue;
          }
          std::fill(acc.begin(), acc.end(), 0);
          for (int k = 0; k < vertical.count[y]; ++k) {
            const uint8_t* in = mid + (first + k) * mid_stride;
            const int32_t weight = w[k];
            for (size_t i = 0; i < dst_row_bytes; ++i)
              acc[i] += weight * in[i];
          }
          for (size_t i = 0; i < dst_row_bytes; ++i)
            out[i] = ClampToByte(acc[i]);
          LimitColourToAlpha(out, dst_w);
        }
      });
  // Without a first pass, copied rows are the source's own pixels and need no limit. Rows already
  // limited are not changed by a second run.
  if (!columns.empty()) {
    // Rows that the vertical pass copied came straight from the first pass.
    for (int y = 0; y < dst_h; ++y)
      LimitColourToAlpha(dst + y * dst_stride, dst_w);
  }
  // Cairo has to be told that pixels were written directly, or it may go on using what it cached
  // for the surface.
  cairo_surface_mark_dirty(result.surface());
  return result;
}

ImageSkiaRep ExtractRepSubset(const ImageSkiaRep& source,
                              const Rect& pixel_rect) {
  // A rectangle that sticks out is refused, not clipped; ExtractSubset clips before it calls this.
  if (source.is_null() || pixel_rect.IsEmpty() || pixel_rect.x() < 0 ||
      pixel_rect.y() < 0 || pixel_rect.right() > source.pixel_width() ||
      pixel_rect.bottom() > source.pixel_height()) {
    return ImageSkiaRep();
  }
  ImageSkiaRep result = ImageSkiaRep::CreateARGB32(
      pixel_rect.width(), pixel_rect.height(), source.scale());
  if (result.is_null())
    return result;
  const uint8_t* src = source.pixels();
  const size_t src_stride = static_cast<size_t>(source.row_bytes());
  uint8_t* dst = result.pixels();
  const size_t dst_stride = static_cast<size_t>(result.row_bytes());
  const size_t row_bytes = static_cast<size_t>(pixel_rect.width()) * 4;
  for (int y = 0; y < pixel_rect.height(); ++y) {
    // Copied row by row because the two strides can differ.
    memcpy(dst + y * dst_stride,
           src + (pixel_rect.y() + y) * src_stride + pixel_rect.x() * 4,
           row_bytes);
  }
  cairo_surface_mark_dirty(result.surface());
  return result;
}

ImageSkia CreateResizedImage(const ImageSkia& source,
                             ResizeMethod method,
                             const Size& target_dip_size) {
  if (source.IsEmpty() || target_dip_size.IsEmpty() ||
      target_dip_size.width() < 0 || target_dip_size.height() < 0) {
    return ImageSkia();
  }
  ImageSkia result;
  for (const ImageSkiaRep& rep : source.image_reps()) {
    const float scale = rep.scale();
    const Size pixel_size(
        static_cast<int>(std::ceil(target_dip_size.width() * scale)),
        static_cast<int>(std::ceil(target_dip_size.height() * scale)));
    // A representation that cannot be resized comes back null and is ignored here, so the result
    // may have fewer scales than the source.
    result.AddRepresentation(ResizeRep(rep, method, pixel_size));
  }
  return result;
}

ImageSkia ExtractSubset(const ImageSkia& source, const Rect& subset_dip) {
  ImageSkia result;
  if (subset_dip.IsEmpty())
    return result;
  for (const ImageSkiaRep& rep : source.image_reps()) {
    const float scale = rep.scale();
    // The pixels the scaled rectangle touches.
    int left = static_cast<int>(std::floor(subset_dip.x() * scale));
    int top = static_cast<int>(std::floor(subset_dip.y() * scale));
    int right = static_cast<int>(std::ceil(subset_dip.right() * scale));
    int bottom = static_cast<int>(std::ceil(subset_dip.bottom() * scale));
    // At scale 1.5, DIP 1 to 3 becomes 1.5 to 4.5 and widens to pixels 1 up to 5, four columns.
    // The clamps then keep that inside the bitmap.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, rep.pixel_width());
    bottom = std::min(bottom, rep.pixel_height());
    // Only this scale is skipped; others may still have pixels in the rectangle.
    if (right <= left || bottom <= top)
      continue;
    result.AddRepresentation(ExtractRepSubset(
        rep, Rect(left, top, right - left, bottom - top)));
  }
  return result;
}

}  // namespace gfx
