/*
 * Parses CSS easing text and evaluates the result. Parse trims and lowercases the text, tries the
 * keywords and then the functional forms, and fills in the fields its kind uses plus a normalized
 * text; anything else gives nullopt. Evaluate switches on that kind: identity, a cubic solved
 * numerically, a staircase, or straight segments between points. It repeats none of Parse's checks
 * and relies on them: x controls within 0..1, enough steps to divide by, and at least two points
 * with inputs in order.
 */
#include "blink/renderer/core/animation/timing_function.h"

#include <cmath>
#include <cstdlib>

#include "blink/renderer/core/layout/css_values.h"

namespace blink {

namespace {

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The whole trimmed text must be consumed, so "1px" fails, as do infinite and NaN results. On
// failure *out is left untouched.
bool ParseNumber(std::string_view text, double* out) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  char* end = nullptr;
  double v = strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParsePercent(std::string_view text, double* out) {
  std::string s = Trim(text);
  if (s.size() < 2 || s.back() != '%') return false;
  double v;
  if (!ParseNumber(std::string_view(s).substr(0, s.size() - 1), &v))
    return false;
  *out = v / 100;
  return true;
}

// "name(args)" split into the name and the comma-separated arguments.
bool SplitFunction(const std::string& s, std::string* name,
                   std::vector<std::string_view>* args) {
  size_t open = s.find('(');
  // With ')' last, open is at most size - 2, so the length computed below cannot wrap around.
  if (open == std::string::npos || s.back() != ')') return false;
  *name = Trim(std::string_view(s).substr(0, open));
  std::string_view inside =
      std::string_view(s).substr(open + 1, s.size() - open - 2);
  *args = SplitCssTopLevel(inside, ',');
  return true;
}

// %g keeps six significant digits, so only the serialized text is rounded (1/3 gives 0.333333);
// the curve keeps full precision.
std::string Num(double v) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%g", v);
  return buf;
}

}  // namespace

std::optional<TimingFunction> TimingFunction::Parse(std::string_view text) {
  const std::string s = Lower(Trim(text));
  TimingFunction f;
  // Fills the shared f and returns a copy; name becomes the serialized text, so keywords stay
  // keywords.
  auto cubic = [&](double x1, double y1, double x2, double y2,
                   std::string name) {
    f.kind_ = Kind::kCubic;
    f.x1_ = x1, f.y1_ = y1, f.x2_ = x2, f.y2_ = y2;
    f.text_ = std::move(name);
    return f;
  };
  if (s == "linear") return f;
  if (s == "ease") return cubic(0.25, 0.1, 0.25, 1, s);
  if (s == "ease-in") return cubic(0.42, 0, 1, 1, s);
  if (s == "ease-out") return cubic(0, 0, 0.58, 1, s);
  if (s == "ease-in-out") return cubic(0.42, 0, 0.58, 1, s);
  if (s == "step-start" || s == "step-end") {
    f.kind_ = Kind::kSteps;
    f.steps_ = 1;
    f.jump_ = s == "step-start" ? Jump::kStart : Jump::kEnd;
    f.text_ = s == "step-start" ? "steps(1, start)" : "steps(1)";
    return f;
  }
  std::string name;
  std::vector<std::string_view> args;
  if (!SplitFunction(s, &name, &args)) return std::nullopt;
  if (name == "cubic-bezier") {
    double v[4];
    if (args.size() != 4) return std::nullopt;
    for (int i = 0; i < 4; ++i)
      if (!ParseNumber(args[i], &v[i])) return std::nullopt;
    // The curve must be a function of time: x stays within 0..1.
    if (v[0] < 0 || v[0] > 1 || v[2] < 0 || v[2] > 1) return std::nullopt;
    return cubic(v[0], v[1], v[2], v[3],
                 "cubic-bezier(" + Num(v[0]) + ", " + Num(v[1]) + ", " +
                     Num(v[2]) + ", " + Num(v[3]) + ")");
  }
  if (name == "steps") {
    if (args.empty() || args.size() > 2) return std::nullopt;
    double n;
    // The upper bound also keeps the cast to int below in range.
    if (!ParseNumber(args[0], &n) || n != std::floor(n) || n < 1 || n > 1e6)
      return std::nullopt;
    f.kind_ = Kind::kSteps;
    f.steps_ = static_cast<int>(n);
    std::string position = args.size() == 2 ? Trim(args[1]) : "end";
    if (position == "start" || position == "jump-start") {
      f.jump_ = Jump::kStart;
    } else if (position == "end" || position == "jump-end") {
      f.jump_ = Jump::kEnd;
    } else if (position == "jump-none") {
      f.jump_ = Jump::kNone;
      // One step without a jump at either end would leave zero jumps, and Evaluate divides by that
      // count.
      if (f.steps_ < 2) return std::nullopt;
    } else if (position == "jump-both") {
      f.jump_ = Jump::kBoth;
    } else {
      return std::nullopt;
    }
    // The default position is left out: "steps(4, jump-end)" serializes as "steps(4)".
    f.text_ = "steps(" + std::to_string(f.steps_) +
              (position == "end" || position == "jump-end"
                   ? std::string()
                   : ", " + position) +
              ")";
    return f;
  }
  if (name == "linear") {
    // Each stop: an output, then no, one or two input percentages.
    std::vector<std::pair<std::optional<double>, double>> stops;
    for (std::string_view arg : args) {
      std::vector<std::string_view> parts = SplitCssTopLevel(arg, ' ');
      if (parts.empty() || parts.size() > 3) return std::nullopt;
      double out;
      if (!ParseNumber(parts[0], &out)) return std::nullopt;
      if (parts.size() == 1) {
        stops.push_back({std::nullopt, out});
        continue;
      }
      // Two percentages make two stops with one output, a flat stretch: "0.5 25% 75%" holds 0.5
      // between them.
      for (size_t i = 1; i < parts.size(); ++i) {
        double in;
        if (!ParsePercent(parts[i], &in)) return std::nullopt;
        stops.push_back({in, out});
      }
    }
    if (stops.size() < 2) return std::nullopt;
    if (!stops.front().first) stops.front().first = 0;
    if (!stops.back().first) stops.back().first = 1;
    // Inputs never go back; missing ones spread evenly between known ones.
    double largest = *stops.front().first;
    // An input below an earlier one is raised to it: 60% followed by 40% becomes 60% twice, which
    // is a jump.
    for (auto& stop : stops) {
      if (stop.first) {
        stop.first = std::max(*stop.first, largest);
        largest = *stop.first;
      }
    }
    // The first and last stops have inputs by now, so i - 1 exists and the scan for j ends. Inputs
    // 0, none, none, 0.9 become 0, 0.3, 0.6, 0.9.
    for (size_t i = 0; i < stops.size();) {
      if (stops[i].first) {
        ++i;
        continue;
      }
      size_t j = i;
      while (!stops[j].first) ++j;
      double from = *stops[i - 1].first, to = *stops[j].first;
      for (size_t k = i; k < j; ++k)
        stops[k].first = from + (to - from) * double(k - i + 1) / double(j - i + 1);
      i = j;
    }
    f.kind_ = Kind::kPoints;
    f.text_ = "linear(";
    for (size_t i = 0; i < stops.size(); ++i) {
      f.points_.push_back({*stops[i].first, stops[i].second});
      if (i) f.text_ += ", ";
      f.text_ += Num(stops[i].second) + " " + Num(*stops[i].first * 100) + "%";
    }
    f.text_ += ")";
    return f;
  }
  return std::nullopt;
}

// Finds the curve parameter t whose x equals the given x, then returns y there. Newton's method
// runs first, with bisection as the fallback.
double TimingFunction::SolveCubic(double x) const {
  // The curve runs from (0,0) to (1,1) with control points (x1,y1), (x2,y2).
  auto bx = [this](double t) {
    return 3 * x1_ * t * (1 - t) * (1 - t) + 3 * x2_ * t * t * (1 - t) +
           t * t * t;
  };
  auto by = [this](double t) {
    return 3 * y1_ * t * (1 - t) * (1 - t) + 3 * y2_ * t * t * (1 - t) +
           t * t * t;
  };
  auto dx = [this](double t) {
    return 3 * x1_ * (1 - t) * (1 - t) + 6 * (x2_ - x1_) * t * (1 - t) +
           3 * (1 - x2_) * t * t;
  };
  if (x <= 0 || x >= 1) {
    // Outside the curve it goes on along its end tangents.
    if (x <= 0) {
      // The tangent points at the first control point, or at the second when the first sits on
      // (0,0). For ease the slope is 0.1 / 0.25, so x = -0.5 gives -0.2.
      if (x1_ > 0) return y1_ / x1_ * x;
      if (y1_ == 0 && x2_ > 0) return y2_ / x2_ * x;
      return 0;
    }
    // Mirrors the start: ease-in has its second control point on (1,1), so the slope comes from
    // the first.
    if (x2_ < 1) return 1 + (y2_ - 1) / (x2_ - 1) * (x - 1);
    if (y2_ == 1 && x1_ < 1) return 1 + (y1_ - 1) / (x1_ - 1) * (x - 1);
    return 1;
  }
  double t = x;
  for (int i = 0; i < 8; ++i) {
    double err = bx(t) - x;
    if (std::fabs(err) < 1e-7) return by(t);
    double d = dx(t);
    // Dividing by a nearly flat slope would throw t far off, so bisection takes over.
    if (std::fabs(d) < 1e-6) break;
    t -= err / d;
  }
  // Halving works because x controls within 0..1 make bx non-decreasing.
  double lo = 0, hi = 1;
  t = x;
  for (int i = 0; i < 60; ++i) {
    double v = bx(t);
    if (std::fabs(v - x) < 1e-7) break;
    if (v < x) lo = t; else hi = t;
    t = (lo + hi) / 2;
  }
  return by(t);
}

double TimingFunction::Evaluate(double t, bool before) const {
  switch (kind_) {
    case Kind::kLinear:
      return t;
    case Kind::kCubic:
      return SolveCubic(t);
    case Kind::kSteps: {
      // steps(4) at 0.6: floor(2.4) is 2, giving 2/4 = 0.5; with start it is 3/4.
      double step = std::floor(t * steps_);
      if (jump_ == Jump::kStart || jump_ == Jump::kBoth) step += 1;
      // Exactly on a boundary, the before phase shows the step before it: step-start at 0 gives 0,
      // not 1.
      if (before && std::floor(t * steps_) == t * steps_) step -= 1;
      // Both clamps apply only on their side of the range, so t outside 0..1 can still give
      // results outside it.
      if (t >= 0 && step < 0) step = 0;
      // Jumps, not steps, divide the range: steps(3, jump-none) at 0.5 gives 1/2.
      int jumps = steps_;
      if (jump_ == Jump::kBoth) jumps += 1;
      if (jump_ == Jump::kNone) jumps -= 1;
      if (t <= 1 && step > jumps) step = jumps;
      return step / jumps;
    }
    case Kind::kPoints: {
      const auto& p = points_;
      size_t i = 0;
      // The last segment whose start is at or before t (the first and
      // last segments extend past the ends).
      if (t <= p.front().first) {
        i = 0;
      } else {
        for (i = p.size() - 2; i > 0 && p[i].first > t; --i) {
        }
        // At a repeated input, the later stop holds.
        while (i + 2 < p.size() && p[i + 1].first <= t) ++i;
      }
      const auto& a = p[i];
      const auto& b = p[i + 1];
      // Two stops at one input have no slope and would divide by zero; the second output holds
      // from that input on.
      if (b.first == a.first) return t < a.first ? a.second : b.second;
      return a.second + (b.second - a.second) * (t - a.first) / (b.first - a.first);
    }
  }
  return t;
}

}  // namespace blink
