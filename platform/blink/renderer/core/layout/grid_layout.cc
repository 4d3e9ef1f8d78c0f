/*
 * Sizes the rows and columns of a grid container and places its in-flow children in them.
 * LayOutGridItems turns style text into track lists and named lines, gives each item its lines,
 * sizes the columns, lays the items out at the resulting widths and only then sizes the rows,
 * since an item's height depends on its width. Lines start out relative to the explicit grid and
 * are shifted once, after which they index the track vectors; the two bases must not be mixed.
 * Absolutely positioned children are left to a callback in the result, which runs after this
 * layout.
 */
#include "blink/renderer/core/layout/grid_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "blink/renderer/core/layout/layout_tag.h"

namespace blink {

namespace {

// The bound for parsed integers, and the limit of a fit-content() whose argument is no fixed
// length. At 2^28, up to seven such values can be added without overflowing a 32-bit int.
constexpr int kUnbounded = 1 << 28;
// The growth limit of a track that has no upper bound yet. TrackSizer::Run replaces it with a
// finite value before the limits are used to set sizes.
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// The values index two-element arrays, and `1 - axis` gives the other direction, so they must stay
// 0 and 1.
enum Axis { kColumns = 0, kRows = 1 };

// Splits a value at white space (and around bracketed line names) at the
// outer level, keeping functions and their arguments whole.
std::vector<std::string> Tokens(const std::string& s) {
  // `[a b] repeat(2, 1fr) / 10px` gives the four tokens `[a b]`, `repeat(2, 1fr)`, `/` and `10px`.
  // A blank value gives an empty list. A token is never empty, which is why callers may read its
  // front() without a check.
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  char quote = 0;
  auto flush = [&] {
    if (!cur.empty()) out.push_back(cur);
    cur.clear();
  };
  for (char c : s) {
    if (quote) {
      cur += c;
      if (c == quote) {
        quote = 0;
        if (depth == 0) flush();
      }
      continue;
    }
    // The token keeps its quotes, which lets ParseAreas and the shorthand code tell an area string
    // from a size. Inside brackets a quote is an ordinary character.
    if ((c == '"' || c == '\'') && depth == 0) {
      flush();
      cur += c;
      quote = c;
      continue;
    }
    if (c == '(' || c == '[') ++depth;
    // A stray closing bracket leaves the depth at 0. A negative depth would stop later spaces from
    // splitting the value.
    if (c == ')' || c == ']') depth = std::max(0, depth - 1);
    if (depth == 0 && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      flush();
      continue;
    }
    if (depth == 0 && c == '/') {
      flush();
      out.push_back("/");
      continue;
    }
    cur += c;
    // Ends a list of names at its bracket, so that `[a]1fr` gives two tokens even without a space.
    if (depth == 0 && c == ']') flush();
  }
  flush();
  return out;
}

// The arguments of `name(...)` split at outer commas; false when `token`
// is no call of `name`.
bool Arguments(const std::string& token, const char* name,
               std::vector<std::string>* args) {
  size_t n = std::strlen(name);
  // The shortest call is the name plus `()`. The length is tested first, so the index `token[n]`
  // and the later substr stay inside the string.
  if (token.size() < n + 2 || token.compare(0, n, name) != 0 ||
      token[n] != '(' || token.back() != ')') {
    return false;
  }
  args->clear();
  std::string inner = token.substr(n + 1, token.size() - n - 2);
  std::string cur;
  int depth = 0;
  for (char c : inner) {
    // Commas inside nested calls don't split: `repeat(2, minmax(0, 1fr))` gives the two arguments
    // `2` and `minmax(0, 1fr)`.
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      args->push_back(StyleTrim(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  // The last argument has no comma after it and is added here. An empty pair of brackets therefore
  // gives one empty argument, and `args` has at least one entry after a match.
  args->push_back(StyleTrim(cur));
  return true;
}

// The whole string must be a decimal integer: `2` is accepted, `2px` and an empty string are not,
// and `out` then keeps its value. Clamping keeps later sums and negations of line numbers far from
// overflow.
bool ParseInt(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (end != s.c_str() + s.size()) return false;
  *out = static_cast<int>(std::clamp<long>(v, -kUnbounded, kUnbounded));
  return true;
}

// What a track's minimum or maximum can be. In a track that ParseTrack accepts, kFr and
// kFitContent occur in the maximum alone, and TrackSizer relies on that when it reads a flexible
// factor from `max`.
enum class Size { kFixed, kFr, kAuto, kMinContent, kMaxContent, kFitContent };

struct Sizing {
  Size kind = Size::kAuto;
  double value = 0;  // px for kFixed and kFitContent, the factor for kFr
};

// The default is an auto minimum with an auto maximum, which is what implicit tracks get when no
// usable grid-auto-rows or grid-auto-columns entry exists.
struct TrackDef {
  Sizing min, max;
};

// One sizing function; percentages of an indefinite size count as auto.
bool ParseSizing(const litehtml::element& el, const std::string& t,
                 int percent_base, Sizing* out) {
  if (t == "auto") { *out = {Size::kAuto, 0}; return true; }
  if (t == "min-content") { *out = {Size::kMinContent, 0}; return true; }
  if (t == "max-content") { *out = {Size::kMaxContent, 0}; return true; }
  // The number must end exactly where the suffix begins: `1.5fr` gives 1.5, `1xfr` fails. The
  // finite check is needed because strtod also reads words such as `inf`.
  if (t.size() > 2 && t.compare(t.size() - 2, 2, "fr") == 0) {
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() - 2 || !std::isfinite(v) || v < 0)
      return false;
    *out = {Size::kFr, v};
    return true;
  }
  if (!t.empty() && t.back() == '%' && percent_base < 0) {
    *out = {Size::kAuto, 0};
    return true;
  }
  int px = 0;
  // A failure here makes ParseTrackList give up its whole list, while the lists for implicit
  // tracks skip just the one entry. Negative lengths count as 0.
  if (!ResolveCssLength(el, t.c_str(), percent_base, &px)) return false;
  *out = {Size::kFixed, static_cast<double>(std::max(0, px))};
  return true;
}

// Turns one token into a minimum and a maximum: `minmax(100px, 1fr)` gives fixed 100 and 1fr,
// `200px` gives fixed 200 for both. After a false return `out` may be half written and must be
// dropped.
bool ParseTrack(const litehtml::element& el, const std::string& t,
                int percent_base, TrackDef* out) {
  std::vector<std::string> args;
  if (Arguments(t, "minmax", &args)) {
    if (args.size() != 2) return false;
    if (!ParseSizing(el, args[0], percent_base, &out->min) ||
        !ParseSizing(el, args[1], percent_base, &out->max)) {
      return false;
    }
    // A flexible minimum is invalid; browsers drop the declaration.
    if (out->min.kind == Size::kFr) return false;
    return true;
  }
  if (Arguments(t, "fit-content", &args)) {
    Sizing limit;
    if (args.size() != 1 || !ParseSizing(el, args[0], percent_base, &limit))
      return false;
    // The track grows like an auto one and TrackSizer::Run later cuts its growth limit back to
    // this value. An argument that isn't a fixed size, such as a percentage of an indefinite size,
    // sets no practical limit.
    out->min = {Size::kAuto, 0};
    out->max = {Size::kFitContent,
                limit.kind == Size::kFixed ? limit.value : kUnbounded};
    return true;
  }
  Sizing s;
  if (!ParseSizing(el, t, percent_base, &s)) return false;
  // A lone fr track is minmax(auto, <fr>).
  out->min = s.kind == Size::kFr ? Sizing{Size::kAuto, 0} : s;
  out->max = s;
  return true;
}

// The names in "[a b]".
void LineNames(const std::string& t, std::vector<std::string>* names) {
  // Names are appended, not replaced, so `[a] [b] 1fr` puts both a and b on the first line.
  std::vector<std::string> words = Tokens(t.substr(1, t.size() - 2));
  names->insert(names->end(), words.begin(), words.end());
}

// Line i lies before track i and the last line after the last track, hence the one extra entry in
// `names`. Whatever changes the number of tracks has to change both vectors together.
struct TrackList {
  std::vector<TrackDef> tracks;
  std::vector<std::vector<std::string>> names;  // tracks.size() + 1
  // The tracks an auto-fit repetition made (empty ones collapse).
  int auto_begin = -1, auto_end = -1;
  // The range above is recorded for auto-fill as well; this flag decides whether its empty tracks
  // collapse.
  bool auto_fit = false;
};

// The size a track counts with when automatic repetitions are counted: minmax(100px, 1fr) gives
// 100, minmax(200px, 150px) gives 200 because the minimum wins, and minmax(auto, 1fr) gives -1 for
// no fixed size.
double FixedSize(const TrackDef& t) {
  if (t.max.kind == Size::kFixed) {
    return t.min.kind == Size::kFixed ? std::max(t.min.value, t.max.value)
                                      : t.max.value;
  }
  return t.min.kind == Size::kFixed ? t.min.value : -1;
}

// A track list of grid-template-rows/-columns, `available` the content
// size along its axis (< 0 when indefinite), `gap` the gutter.
TrackList ParseTrackList(const litehtml::element& el, const std::string& value,
                         int available, int max_available, int gap) {
  // A value that can't be parsed gives the same result as `none`: no tracks and one line without
  // names. The error returns spell out that single empty entry so that `names` still has one more
  // element than `tracks`.
  TrackList list;
  list.names.emplace_back();
  if (value.empty() || value == "none") return list;
  std::vector<std::string> tokens = Tokens(value);
  // The repetition with auto-fill/auto-fit, expanded once the rest is known.
  std::vector<TrackDef> auto_tracks;
  std::vector<std::vector<std::string>> auto_names;
  size_t auto_at = 0;
  size_t before_auto_names = 0;
  bool has_auto = false;
  // Tracks are appended through this helper alone, which adds the line after each track and stops
  // at kMaxGridTracks.
  auto add_track = [&](const TrackDef& t) {
    if (static_cast<int>(list.tracks.size()) >= kMaxGridTracks) return;
    list.tracks.push_back(t);
    list.names.emplace_back();
  };
  for (const std::string& t : tokens) {
    std::vector<std::string> args;
    if (t.front() == '[') {
      LineNames(t, &list.names.back());
    } else if (Arguments(t, "repeat", &args)) {
      if (args.size() != 2) return TrackList{{}, {{}}};
      std::vector<TrackDef> inner;
      // Entry 0 names the line a repetition starts on, entry i + 1 the line after its track i.
      std::vector<std::vector<std::string>> inner_names(1);
      for (const std::string& s : Tokens(args[1])) {
        if (s.front() == '[') {
          LineNames(s, &inner_names.back());
          continue;
        }
        TrackDef def;
        if (!ParseTrack(el, s, available, &def)) return TrackList{{}, {{}}};
        inner.push_back(def);
        inner_names.emplace_back();
      }
      if (inner.empty()) return TrackList{{}, {{}}};
      if (args[0] == "auto-fill" || args[0] == "auto-fit") {
        // A second automatic repetition voids the list, as the leftover room could not be divided
        // between two of them.
        if (has_auto) return TrackList{{}, {{}}};
        has_auto = true;
        list.auto_fit = args[0] == "auto-fit";
        auto_tracks = inner;
        auto_names = inner_names;
        auto_at = list.tracks.size();
        // Its first line names join the line before it.
        list.names.back().insert(list.names.back().end(),
                                 inner_names.front().begin(),
                                 inner_names.front().end());
        before_auto_names = list.names.back().size();
        continue;
      }
      int count = 0;
      if (!ParseInt(args[0], &count) || count < 1) return TrackList{{}, {{}}};
      count = std::min(count, kMaxGridTracks);
      for (int r = 0; r < count &&
                      static_cast<int>(list.tracks.size()) < kMaxGridTracks;
           ++r) {
        // Neighbouring repetitions share a line: repeat(2, [a] 10px [b]) names its lines `a`, then
        // `b a`, then `b`.
        std::vector<std::string>& before = list.names.back();
        before.insert(before.end(), inner_names.front().begin(),
                      inner_names.front().end());
        for (size_t i = 0; i < inner.size(); ++i) {
          add_track(inner[i]);
          list.names.back() = inner_names[i + 1];
        }
      }
    } else {
      TrackDef def;
      if (!ParseTrack(el, t, available, &def)) return TrackList{{}, {{}}};
      add_track(def);
    }
  }
  if (has_auto) {
    // As many repetitions as fit the size (or the maximum size), at least
    // one; each track counts at its fixed size.
    int room = available >= 0 ? available : max_available;
    double others = 0;
    for (const TrackDef& t : list.tracks) others += std::max(0.0, FixedSize(t));
    double per = 0;
    bool fixed = true;
    for (const TrackDef& t : auto_tracks) {
      double f = FixedSize(t);
      // One track without a fixed size makes it impossible to tell how many repetitions fit, and a
      // single one is used.
      if (f < 0) fixed = false;
      per += std::max(0.0, f) + gap;
    }
    int reps = 1;
    // An indefinite room also leaves one repetition, and the test of `per` keeps a zero-sized
    // repetition from causing a division by zero.
    if (fixed && room >= 0 && per > 0) {
      int n_other = static_cast<int>(list.tracks.size());
      // Each track is charged one gap, and one is given back since the last has none after it.
      // With a room of 500, a gap of 10, one other track of 50 and 100px repeated, 450 / 110 gives
      // 4 repetitions. They take 400 + 50 + 40 = 490, and a fifth would not fit.
      double left = room - others - gap * std::max(0, n_other) + gap;
      reps = std::max(1, static_cast<int>(std::floor(left / per)));
    }
    int room_left = kMaxGridTracks - static_cast<int>(list.tracks.size());
    reps = std::clamp(
        reps, 1, std::max(1, room_left / static_cast<int>(auto_tracks.size())));
    // The list is cut at the repetition and rebuilt as head, repetitions and tail. The copies must
    // be taken before the resizes below discard the originals. tail_names starts one line later,
    // as line auto_at belongs to the repetition itself.
    std::vector<TrackDef> tail(list.tracks.begin() + auto_at, list.tracks.end());
    std::vector<std::vector<std::string>> tail_names(
        list.names.begin() + auto_at + 1, list.names.end());
    // The line at the repetition held its first names and those after it.
    std::vector<std::string> after_names(
        list.names[auto_at].begin() + before_auto_names,
        list.names[auto_at].end());
    list.names[auto_at].resize(before_auto_names);
    list.tracks.resize(auto_at);
    list.names.resize(auto_at + 1);
    list.auto_begin = static_cast<int>(auto_at);
    for (int r = 0; r < reps; ++r) {
      if (r) {
        list.names.back().insert(list.names.back().end(),
                                 auto_names.front().begin(),
                                 auto_names.front().end());
      }
      for (size_t i = 0; i < auto_tracks.size(); ++i) {
        add_track(auto_tracks[i]);
        list.names.back() = auto_names[i + 1];
      }
    }
    list.auto_end = static_cast<int>(list.tracks.size());
    // The names right after the repetition, then the tracks after it.
    std::vector<std::string>& join = list.names.back();
    join.insert(join.end(), after_names.begin(), after_names.end());
    for (size_t i = 0; i < tail.size(); ++i) {
      add_track(tail[i]);
      list.names.back() = tail_names[i];
    }
  }
  return list;
}

// grid-template-areas: the rows of names, or false when not rectangular.
struct Area {
  // Ranges of 0-based cells with the end excluded, so the end is also the number of the line after
  // the area. A name in row 0 over columns 1 and 2 gives {0, 1, 1, 3}.
  int row_start, row_end, col_start, col_end;
};

bool ParseAreas(const std::string& value, int* rows, int* cols,
                std::map<std::string, Area>* areas) {
  *rows = *cols = 0;
  // No areas is a valid value of 0 rows and 0 columns. After a false return the outputs may hold
  // partial results, which is why the caller resets all three.
  if (value.empty() || value == "none") return true;
  std::vector<std::vector<std::string>> grid;
  for (const std::string& t : Tokens(value)) {
    if (t.size() < 2 || (t.front() != '"' && t.front() != '\'')) return false;
    std::vector<std::string> cells;
    std::string inner = t.substr(1, t.size() - 2), cur;
    auto flush = [&] {
      if (!cur.empty()) cells.push_back(cur);
      cur.clear();
    };
    // Dots end a name even without a space around them: `a...b` gives the three cells a, `.` and
    // b.
    for (size_t i = 0; i < inner.size(); ++i) {
      char c = inner[i];
      if (c == ' ' || c == '\t') {
        flush();
      } else if (c == '.') {
        // A run of dots is one null cell.
        flush();
        while (i + 1 < inner.size() && inner[i + 1] == '.') ++i;
        cells.push_back(".");
      } else {
        cur += c;
      }
    }
    flush();
    if (cells.empty()) return false;
    // The rows must have equal length, which also makes the later access `grid[r][c]` valid for
    // each row.
    if (!grid.empty() && cells.size() != grid[0].size()) return false;
    grid.push_back(cells);
    if (static_cast<int>(grid.size()) >= kMaxGridTracks) break;
  }
  *rows = static_cast<int>(grid.size());
  *cols = grid.empty() ? 0 : static_cast<int>(
                                 std::min<size_t>(grid[0].size(), kMaxGridTracks));
  for (int r = 0; r < *rows; ++r) {
    for (int c = 0; c < *cols; ++c) {
      const std::string& name = grid[r][c];
      if (name == ".") continue;
      auto found = areas->find(name);
      if (found == areas->end()) {
        (*areas)[name] = {r, r + 1, c, c + 1};
        continue;
      }
      Area& a = found->second;
      a.row_end = std::max(a.row_end, r + 1);
      a.col_end = std::max(a.col_end, c + 1);
    }
  }
  // Every area must be a filled rectangle.
  for (const auto& [name, a] : *areas) {
    for (int r = a.row_start; r < a.row_end; ++r) {
      for (int c = a.col_start; c < a.col_end; ++c) {
        if (grid[r][c] != name) return false;
      }
    }
  }
  return true;
}

// One side of a placement: auto, a line (number and/or name) or a span.
struct LineSpec {
  bool is_auto = true;
  bool span = false;
  // With `span` a number of tracks, or of lines called `name`, to reach across. Otherwise a line
  // number, counted from the end when negative. 0 means that no number was given.
  int n = 0;
  std::string name;
};

// `span 2` spans two tracks, `foo 3` is the third line named foo and `-1` the last line of the
// explicit grid. The words may come in any order. A lone 0 is no line and falls back to auto.
LineSpec ParseLine(const std::string& value) {
  LineSpec spec;
  std::vector<std::string> words = Tokens(value);
  if (words.empty() || (words.size() == 1 && words[0] == "auto")) return spec;
  for (const std::string& w : words) {
    int n = 0;
    if (w == "span") {
      spec.span = true;
    } else if (ParseInt(w, &n)) {
      spec.n = n;
    } else if (w != "auto") {
      spec.name = w;
    }
  }
  // `span foo` has no number either and becomes a span to the first line named foo.
  if (spec.span) {
    // A span of zero or less is invalid; it counts as one.
    if (spec.n <= 0) spec.n = 1;
    spec.is_auto = false;
    return spec;
  }
  if (spec.n == 0 && spec.name.empty()) return LineSpec();
  spec.is_auto = false;
  return spec;
}

// The start and end specs of an axis from the longhands, the axis'
// shorthand and grid-area (in that order of precedence).
void AxisSpecs(const litehtml::element& el, Axis axis, LineSpec* start,
               LineSpec* end) {
  const bool rows = axis == kRows;
  std::string s = StyleProperty(el, rows ? "grid-row-start" : "grid-column-start");
  std::string e = StyleProperty(el, rows ? "grid-row-end" : "grid-column-end");
  std::string shorthand = StyleProperty(el, rows ? "grid-row" : "grid-column");
  std::string area = StyleProperty(el, "grid-area");
  std::vector<std::string> parts;
  auto split = [&](const std::string& v) {
    parts.clear();
    std::string cur;
    for (char c : v) {
      if (c == '/') {
        parts.push_back(StyleTrim(cur));
        cur.clear();
      } else {
        cur += c;
      }
    }
    parts.push_back(StyleTrim(cur));
  };
  std::string from_short_start, from_short_end;
  // A lone name serves for the opposite side too. `grid-area: main` sets all four sides to main,
  // which ResolveLine then reads as main-start or main-end. Numbers and spans are not copied, so
  // the opposite side stays auto.
  auto ident_only = [](const std::string& v) {
    LineSpec l = ParseLine(v);
    return !l.is_auto && !l.span && l.n == 0 ? v : std::string();
  };
  if (!shorthand.empty()) {
    split(shorthand);
    from_short_start = parts[0];
    from_short_end = parts.size() > 1 ? parts[1] : ident_only(parts[0]);
  } else if (!area.empty()) {
    split(area);
    // row-start / column-start / row-end / column-end
    std::string rs = parts[0];
    std::string cs = parts.size() > 1 ? parts[1] : ident_only(rs);
    std::string re = parts.size() > 2 ? parts[2] : ident_only(rs);
    std::string ce = parts.size() > 3 ? parts[3] : ident_only(cs);
    from_short_start = rows ? rs : cs;
    from_short_end = rows ? re : ce;
  }
  *start = ParseLine(s.empty() ? from_short_start : s);
  *end = ParseLine(e.empty() ? from_short_end : e);
}

// The lines of one axis of the explicit grid with their names, both those written in the track
// list and the -start and -end names that areas add. Numbers are 0-based and don't include the
// shift for lines before the grid.
struct AxisLines {
  int explicit_tracks = 0;
  std::vector<std::vector<std::string>> names;  // explicit_tracks + 1

  bool Has(int line, const std::string& name) const {
    if (line < 0 || line >= static_cast<int>(names.size())) return false;
    const auto& n = names[line];
    return std::find(n.begin(), n.end(), name) != n.end();
  }
  // The 0-based line of the nth line named `name` (negative: from the
  // end); lines past the explicit grid all carry every name.
  int Nth(const std::string& name, int n) const {
    int last = explicit_tracks;
    if (n > 0) {
      for (int l = 0; l <= last; ++l) {
        if (Has(l, name) && --n == 0) return l;
      }
      return last + n;
    }
    for (int l = last; l >= 0; --l) {
      if (Has(l, name) && ++n == 0) return l;
    }
    return n;  // before the explicit grid
  }
  bool Any(const std::string& name) const {
    for (int l = 0; l <= explicit_tracks; ++l)
      if (Has(l, name)) return true;
    return false;
  }
};

// A definite line of a spec, 0-based, relative to the explicit grid.
int ResolveLine(const AxisLines& lines, const LineSpec& spec, bool is_start) {
  if (spec.name.empty()) {
    return spec.n > 0 ? spec.n - 1 : lines.explicit_tracks + 1 + spec.n;
  }
  // A bare name prefers the edge of an area, `foo-start` or `foo-end`, over a line called foo.
  // When neither exists, Nth gives the first line past the explicit grid.
  if (spec.n == 0) {
    std::string side = spec.name + (is_start ? "-start" : "-end");
    if (lines.Any(side)) return lines.Nth(side, 1);
    return lines.Nth(spec.name, 1);
  }
  return lines.Nth(spec.name, spec.n);
}

// Resolves one axis of an item: false when it is left to auto placement,
// setting `span` then.
bool ResolveAxis(const AxisLines& lines, const LineSpec& start,
                 const LineSpec& end, int* from, int* to, int* span) {
  *span = 1;
  bool sdef = !start.is_auto && !start.span;
  bool edef = !end.is_auto && !end.span;
  if (sdef && edef) {
    *from = ResolveLine(lines, start, true);
    *to = ResolveLine(lines, end, false);
    if (*to < *from) std::swap(*from, *to);
    if (*to == *from) ++*to;
    return true;
  }
  // The number of tracks to cover from `from_line` in direction `dir`. A named span counts the
  // steps to the nth line of that name, and is 1 when the search runs off the explicit grid first.
  auto span_of = [&](const LineSpec& s, int from_line, int dir) {
    if (s.is_auto || !s.span) return 1;
    if (s.name.empty()) return std::clamp(s.n, 1, kMaxGridTracks);
    // Span to the nth line of that name in the direction.
    int n = std::max(1, s.n);
    for (int l = from_line + dir, steps = 1; l >= 0 && l <= lines.explicit_tracks;
         l += dir, ++steps) {
      if (lines.Has(l, s.name) && --n == 0) return steps;
    }
    return 1;
  };
  if (sdef) {
    *from = ResolveLine(lines, start, true);
    *to = *from + span_of(end, *from, 1);
    return true;
  }
  if (edef) {
    *to = ResolveLine(lines, end, false);
    *from = *to - span_of(start, *to, -1);
    return true;
  }
  *span = std::max(span_of(start, 0, 1), span_of(end, 0, 1));
  return false;
}

// What placement and sizing need to know of one child. `line` is relative to the explicit grid at
// first and indexes the track vectors once the shift is added. `span` is used for an axis only
// while that axis is not definite; placement fills in `line` and sets `definite`.
struct GridItem {
  litehtml::element::ptr el;
  int order = 0;
  int line[2][2] = {{0, 0}, {0, 0}};  // [axis][start, end], 0-based
  bool definite[2] = {false, false};
  int span[2] = {1, 1};
  // Contributions along each axis (outer sizes).
  double min_content[2] = {0, 0};
  // On the row axis both contributions are equal: the height the item has at the width its columns
  // gave it.
  double max_content[2] = {0, 0};
  // True while the width or height is a keyword such as auto, which is a condition for stretching
  // the item on that axis.
  bool auto_size[2] = {true, true};
  bool auto_margin[2][2] = {{false, false}, {false, false}};
  // An auto margin is kept as 0, so it adds nothing to track sizes. It takes up free space only
  // when the item is positioned in its area.
  int margin[2][2] = {{0, 0}, {0, 0}};
};

// Marks which cells are taken, one row of bits per line of the outer axis.
class Occupancy {
 public:
  // The inner size is fixed for the whole placement, while outer lines are added as items take
  // them.
  explicit Occupancy(int inner) : inner_(inner) {}
  // Outer lines not stored yet are free, and so are those after them. Both start positions must be
  // 0 or more, as they index the bits directly.
  bool Free(int outer, int outer_span, int inner, int inner_span) const {
    if (inner + inner_span > inner_) return false;
    for (int o = outer; o < outer + outer_span; ++o) {
      if (o >= static_cast<int>(rows_.size())) return true;
      const std::vector<bool>& row = rows_[o];
      for (int i = inner; i < inner + inner_span; ++i)
        if (row[i]) return false;
    }
    return true;
  }
  void Take(int outer, int outer_span, int inner, int inner_span) {
    // Parts past the track cap or the inner size are left out, so an item that reaches beyond the
    // grid marks just the cells inside.
    int end = std::min(outer + outer_span, kMaxGridTracks);
    if (static_cast<int>(rows_.size()) < end)
      rows_.resize(end, std::vector<bool>(inner_, false));
    int to = std::min(inner + inner_span, inner_);
    for (int o = outer; o < end; ++o)
      std::fill(rows_[o].begin() + std::max(0, inner), rows_[o].begin() + to,
                true);
  }

 private:
  int inner_;
  std::vector<std::vector<bool>> rows_;
};

// `base` is the size so far and ends as the used size, `limit` is how far the track may grow in
// the ordinary steps. Run sets both anew, so the same tracks can be sized twice, while `collapsed`
// is kept. `offset` is filled in after sizing.
struct Track {
  TrackDef def;
  double base = 0;
  double limit = 0;
  bool collapsed = false;
  double offset = 0;
};

enum class Spread { kStart, kEnd, kCenter, kStretch, kBetween, kAround, kEvenly };

// Only the last word counts, so `safe center` is center. `normal` and an empty value stretch auto
// tracks, and words not listed here align to the start.
Spread ParseSpread(const std::string& v) {
  std::vector<std::string> w = Tokens(v);
  std::string last = w.empty() ? "normal" : w.back();
  if (last == "end" || last == "flex-end" || last == "right" ||
      last == "self-end")
    return Spread::kEnd;
  if (last == "center") return Spread::kCenter;
  if (last == "space-between") return Spread::kBetween;
  if (last == "space-around") return Spread::kAround;
  if (last == "space-evenly") return Spread::kEvenly;
  if (last == "stretch" || last == "normal") return Spread::kStretch;
  return Spread::kStart;
}

// The first or second value of a place-* shorthand.
std::string PlacePart(const litehtml::element& el, const char* longhand,
                      const char* shorthand, bool second, const char* def) {
  // The longhand wins when it is set. Of `place-items: center end` the first value is for align
  // and the second for justify, and a single value serves both.
  std::string v = StyleProperty(el, longhand);
  if (!v.empty()) return v;
  std::vector<std::string> w = Tokens(StyleProperty(el, shorthand));
  if (w.empty()) return def;
  return second && w.size() > 1 ? w[1] : w[0];
}

// Sizes the tracks of one axis in place. It keeps a reference to the caller's vector, which must
// outlive it, and Span and Total read whatever sizes the last Run left there.
class TrackSizer {
 public:
  TrackSizer(std::vector<Track>& tracks, double gap)
      : tracks_(tracks), gap_(gap) {}

  double Span(int from, int to) const {
    double s = 0;
    for (int t = from; t < to; ++t) s += tracks_[t].base;
    return s + Gaps(from, to);
  }
  // Collapsed tracks take no gutter: five tracks with two collapsed have 2 gaps, not 4.
  double Gaps(int from, int to) const {
    int n = 0;
    for (int t = from; t < to; ++t) n += !tracks_[t].collapsed;
    return gap_ * std::max(0, n - 1);
  }
  double Total() const { return Span(0, static_cast<int>(tracks_.size())); }

  // The track sizing algorithm for one axis; `size` < 0 when the axis
  // is sized by its content.
  void Run(const std::vector<GridItem>& items, Axis axis, double size,
           bool stretch) {
    // minmax(100px, 300px) starts with base 100 and limit 300. A flexible track may not grow past
    // its base in the ordinary steps, since it gets its size from the fr step. A limit below the
    // base is raised to it, so minmax(300px, 100px) ends up at 300.
    for (Track& t : tracks_) {
      t.base = t.def.min.kind == Size::kFixed ? t.def.min.value : 0;
      t.limit = t.def.max.kind == Size::kFixed ? t.def.max.value
                : t.def.max.kind == Size::kFr ? t.base
                                              : kInfinite;
      if (t.collapsed) t.base = t.limit = 0;
      if (t.limit < t.base) t.limit = t.base;
    }
    auto is_flex = [&](int t) { return tracks_[t].def.max.kind == Size::kFr; };
    // Items by span, single-track ones first.
    std::vector<const GridItem*> order;
    for (const GridItem& it : items) order.push_back(&it);
    // Items over few tracks settle sizes first, so that wider ones add only what their tracks
    // still lack together.
    std::stable_sort(order.begin(), order.end(),
                     [axis](const GridItem* a, const GridItem* b) {
                       return a->line[axis][1] - a->line[axis][0] <
                              b->line[axis][1] - b->line[axis][0];
                     });
    for (const GridItem* it : order) {
      int from = it->line[axis][0], to = it->line[axis][1];
      bool crosses_flex = false;
      for (int t = from; t < to; ++t) crosses_flex |= is_flex(t);
      double minc = it->min_content[axis], maxc = it->max_content[axis];
      if (crosses_flex) {
        // The minimum goes to flexible tracks with an automatic minimum.
        std::vector<int> targets;
        for (int t = from; t < to; ++t)
          if (is_flex(t) && tracks_[t].def.min.kind == Size::kAuto)
            targets.push_back(t);
        // A flexible track's limit equals its base at this point, so Grow goes straight to sharing
        // the lack equally. An item that needs 120 over two empty 1fr tracks without a gap lifts
        // each to 60. Growth limits need no step here, as the fr step doesn't read them.
        Grow(targets, minc - Span(from, to), /*limits=*/false);
        continue;
      }
      std::vector<int> min_targets, max_targets;
      for (int t = from; t < to; ++t) {
        Size mk = tracks_[t].def.min.kind, xk = tracks_[t].def.max.kind;
        if (tracks_[t].collapsed) continue;
        if (mk == Size::kAuto || mk == Size::kMinContent ||
            mk == Size::kMaxContent)
          min_targets.push_back(t);
        if (xk != Size::kFixed) max_targets.push_back(t);
      }
      // A single max-content minimum among the tracks makes the item ask for its max-content size
      // from all of them.
      bool wants_max = false;
      for (int t : min_targets)
        wants_max |= tracks_[t].def.min.kind == Size::kMaxContent;
      // Only what the tracks and gaps don't cover yet is spread. An item of 300 over two auto
      // tracks of 100 with a gap of 10 lacks 90; with no limits set yet, each track gains 45.
      Grow(min_targets, (wants_max ? maxc : minc) - Span(from, to), false);
      // Growth limits: min-content maxima take the min-content
      // contribution, the others the max-content one.
      bool min_only = !max_targets.empty();
      for (int t : max_targets)
        min_only &= tracks_[t].def.max.kind == Size::kMinContent;
      double want = min_only ? minc : maxc;
      double have = 0;
      for (int t = from; t < to; ++t) {
        const Track& tr = tracks_[t];
        // An infinite limit counts as the base, matching the value it is replaced with below, so
        // that `want - have` is the amount really missing.
        have += std::isinf(tr.limit) ? tr.base : tr.limit;
      }
      have += Gaps(from, to);
      // Infinite limits become the base first.
      for (int t : max_targets) {
        if (std::isinf(tracks_[t].limit)) tracks_[t].limit = tracks_[t].base;
      }
      // For a single auto track with min-content 50 and max-content 200, the base is 50 by now,
      // `have` is 50 and the limit becomes 50 + 150 = 200. A later item that wants 120 changes
      // nothing.
      Grow(max_targets, want - have, /*limits=*/true);
    }
    // After this loop each limit is finite and not below its base, which the maximize step relies
    // on. With items that want 200, fit-content(100px) stops at 100, or at the base if that is
    // larger.
    for (Track& t : tracks_) {
      if (std::isinf(t.limit)) t.limit = t.base;
      if (t.def.max.kind == Size::kFitContent)
        t.limit = std::min(t.limit, std::max(t.base, t.def.max.value));
      t.limit = std::max(t.limit, t.base);
    }
    // Maximize: free space to the tracks up to their limits (all of it
    // when the content sizes the axis).
    if (size < 0) {
      for (Track& t : tracks_)
        if (t.def.max.kind != Size::kFr) t.base = t.limit;
    } else {
      std::vector<int> growable;
      for (int t = 0; t < static_cast<int>(tracks_.size()); ++t)
        if (!is_flex(t) && !tracks_[t].collapsed) growable.push_back(t);
      // The free space is negative when the bases already overflow the size, and GrowToLimits then
      // changes nothing.
      GrowToLimits(growable, size - Total());
    }
    // Flexible tracks.
    std::vector<int> flex;
    for (int t = 0; t < static_cast<int>(tracks_.size()); ++t)
      if (is_flex(t) && !tracks_[t].collapsed) flex.push_back(t);
    if (!flex.empty()) {
      double fr_size = 0;
      if (size >= 0) {
        fr_size = FrSize(flex, size);
      } else {
        // Without a definite size, 1fr is the largest amount that a flexible track or an item asks
        // for. A 2fr track with base 100 asks for 50; factors up to 1 ask for the full base.
        for (int t : flex) {
          double f = tracks_[t].def.max.value;
          fr_size = std::max(fr_size, f > 1 ? tracks_[t].base / f
                                            : tracks_[t].base);
        }
        for (const GridItem& it : items) {
          int from = it.line[axis][0], to = it.line[axis][1];
          double factors = 0, fixed = Gaps(from, to);
          for (int t = from; t < to; ++t) {
            if (is_flex(t)) factors += tracks_[t].def.max.value;
            else fixed += tracks_[t].base;
          }
          if (factors <= 0) continue;
          // An item with max-content 310 over a fixed track of 100 and a 2fr track, with a gap of
          // 10, asks for (310 - 110) / 2 = 100 per fr.
          fr_size = std::max(fr_size, (it.max_content[axis] - fixed) /
                                          std::max(1.0, factors));
        }
      }
      // The maximum keeps the tracks that FrSize set aside at their base, since their share would
      // be smaller.
      for (int t : flex)
        tracks_[t].base = std::max(tracks_[t].base,
                                   fr_size * tracks_[t].def.max.value);
    }
    // Stretch auto tracks into what is left.
    if (stretch && size >= 0) {
      // Runs after the flexible tracks, so auto tracks get only what those left over. 60 left for
      // three auto tracks adds 20 to each, whatever their growth limits.
      double free_space = size - Total();
      std::vector<int> autos;
      for (int t = 0; t < static_cast<int>(tracks_.size()); ++t)
        if (tracks_[t].def.max.kind == Size::kAuto && !tracks_[t].collapsed)
          autos.push_back(t);
      if (free_space > 0 && !autos.empty()) {
        for (int t : autos) tracks_[t].base += free_space / autos.size();
      }
    }
  }

 private:
  // Adds `extra` to the bases of `targets` equally, each up to its growth
  // limit; returns what is left.
  double GrowToLimits(std::vector<int> open, double extra) {
    open.erase(std::remove_if(open.begin(), open.end(),
                              [&](int t) {
                                return tracks_[t].base >= tracks_[t].limit;
                              }),
               open.end());
    while (extra > 0.01 && !open.empty()) {
      // A track that reaches its limit passes the rest of its share on to the next round. For 90
      // over two tracks with room for 10 and 200, the first round adds 10 and 45, the second the
      // remaining 35 to the second track.
      double share = extra / open.size();
      std::vector<int> next;
      for (int t : open) {
        Track& tr = tracks_[t];
        double add = std::min(share, tr.limit - tr.base);
        tr.base += add;
        extra -= add;
        if (tr.limit - tr.base > 0.01) next.push_back(t);
      }
      // If no track reached its limit, the round has used up `extra` and another would add
      // nothing. The 0.01 thresholds keep rounding residue from causing more rounds.
      if (next.size() == open.size()) break;
      open.swap(next);
    }
    return extra;
  }

  // Spreads `extra` over the bases (or limits) of `targets`: equally up
  // to the tracks' growth limits first, then equally beyond them.
  void Grow(const std::vector<int>& targets, double extra, bool limits) {
    if (extra <= 0 || targets.empty()) return;
    if (limits) {
      for (int t : targets) tracks_[t].limit += extra / targets.size();
      return;
    }
    extra = GrowToLimits(targets, extra);
    if (extra <= 0.01) return;
    // The content needs this size even though the limits are used up, so the bases go past them.
    // Finite limits are raised along, which keeps them from falling below the base.
    for (int t : targets) {
      Track& tr = tracks_[t];
      tr.base += extra / targets.size();
      if (!std::isinf(tr.limit)) tr.limit = std::max(tr.limit, tr.base);
    }
  }

  // The size of 1fr when the flexible tracks share `size`: a track whose
  // base exceeds its share keeps its base and leaves the sharing.
  double FrSize(std::vector<int> flex, double size) {
    // Two 1fr tracks with bases 300 and 0 share 400 without gaps: the first round gives fr = 200,
    // less than 300, so the first track counts as fixed. The second round has 100 left for one
    // factor and returns 100.
    double fixed = Gaps(0, static_cast<int>(tracks_.size()));
    for (int t = 0; t < static_cast<int>(tracks_.size()); ++t)
      if (tracks_[t].def.max.kind != Size::kFr) fixed += tracks_[t].base;
    for (int round = 0; round < 64; ++round) {
      double left = size - fixed, factors = 0;
      for (int t : flex) factors += tracks_[t].def.max.value;
      // Factors that add up to less than 1 are divided by 1, so a lone 0.5fr track takes half of
      // the room and leaves the rest.
      double fr = std::max(0.0, left) / std::max(1.0, factors);
      std::vector<int> keep;
      bool changed = false;
      for (int t : flex) {
        if (tracks_[t].base > fr * tracks_[t].def.max.value) {
          fixed += tracks_[t].base;
          changed = true;
        } else {
          keep.push_back(t);
        }
      }
      if (!changed || keep.empty()) return fr;
      flex.swap(keep);
    }
    return 0;
  }

  std::vector<Track>& tracks_;
  double gap_;
};

// Where the first track starts and what goes between tracks, for
// content alignment of `free_space` over `n` tracks.
void SpreadTracks(Spread how, double free_space, int n, double* start,
                  double* between) {
  *start = *between = 0;
  if (n <= 0) return;
  // For 90 over 3 tracks, space-between puts 45 between them, space-around 30 with 15 at the
  // start, and space-evenly 22.5 in each place. `between` comes on top of the gap. When the tracks
  // overflow, free_space is negative: end and center then start before the box, and the space
  // values add nothing between tracks.
  switch (how) {
    case Spread::kEnd: *start = free_space; break;
    case Spread::kCenter: *start = free_space / 2; break;
    case Spread::kBetween:
      if (free_space > 0 && n > 1) *between = free_space / (n - 1);
      break;
    case Spread::kAround:
      if (free_space > 0) {
        *between = free_space / n;
        *start = *between / 2;
      } else {
        *start = free_space / 2;
      }
      break;
    case Spread::kEvenly:
      if (free_space > 0) {
        *between = free_space / (n + 1);
        *start = *between;
      } else {
        *start = free_space / 2;
      }
      break;
    // Start needs no offset, and for stretch TrackSizer::Run has already put the free space into
    // the auto tracks.
    default: break;
  }
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

// These elements keep their own size under `normal` alignment, where other boxes are stretched. An
// explicit `stretch` still applies to them.
bool IsReplaced(const litehtml::element& el) {
  const char* tag = el.get_tagName();
  return tag && (!std::strcmp(tag, "img") || !std::strcmp(tag, "input") ||
                 !std::strcmp(tag, "select") || !std::strcmp(tag, "textarea") ||
                 !std::strcmp(tag, "button"));
}

// Lays `el` out in a grid area `area` wide: percentages of its sizes and
// margins resolve against the area, which the engine takes from the
// parent's width.
int RenderInArea(litehtml::element& container, litehtml::element& el,
                 int width, int area) {
  // The container's own CSS width is overwritten for the length of this call and must be put back,
  // or later layouts would take the area's width for the container's.
  litehtml::css_length saved = container.get_css_width();
  litehtml::css_length area_width;
  area_width.set_value(static_cast<float>(area), litehtml::css_units_px);
  container.set_css_width(area_width);
  int wanted = RenderLayoutItem(el, width, area);
  container.set_css_width(saved);
  return wanted;
}

}  // namespace

// A negative content_height stands for an indefinite height. Each child is laid out several times,
// and the later steps read sizes that the latest layout left in the element, so the order of the
// layouts matters. The callback in the result reads the container's position and padding when it
// is called, and they must be set by then.
FlexLayoutResult LayOutGridItems(litehtml::element& container,
                                 const FlexContainerBox& box) {
  FlexLayoutResult result;
  const int available_width = box.content_width;
  const int definite_height = box.content_height;

  // Gaps: gap/grid-gap give both, row-gap/column-gap (and their grid-
  // forms) one; percentages of an indefinite size are 0.
  double gap[2] = {0, 0};
  {
    std::vector<std::string> g = Tokens(StyleProperty(container, "gap"));
    if (g.empty()) g = Tokens(StyleProperty(container, "grid-gap"));
    // The first value is the row gap, the second the column gap, and a single value serves both.
    std::string row_value = g.empty() ? "" : g[0];
    std::string col_value = g.size() > 1 ? g[1] : row_value;
    // The later name in the list wins: row-gap overrides grid-row-gap, and either overrides the
    // shorthand.
    for (const char* name : {"grid-row-gap", "row-gap"}) {
      std::string v = StyleProperty(container, name);
      if (!v.empty()) row_value = v;
    }
    for (const char* name : {"grid-column-gap", "column-gap"}) {
      std::string v = StyleProperty(container, name);
      if (!v.empty()) col_value = v;
    }
    int px = 0;
    if (ResolveCssLength(container, col_value.c_str(), available_width, &px))
      gap[kColumns] = std::max(0, px);
    px = 0;
    if (ResolveCssLength(container, row_value.c_str(), definite_height, &px))
      gap[kRows] = std::max(0, px);
  }

  // The templates, from the longhands or the grid-template/grid shorthands.
  std::string cols_value = StyleProperty(container, "grid-template-columns");
  std::string rows_value = StyleProperty(container, "grid-template-rows");
  std::string areas_value = StyleProperty(container, "grid-template-areas");
  std::string auto_flow = StyleProperty(container, "grid-auto-flow");
  std::string auto_rows = StyleProperty(container, "grid-auto-rows");
  std::string auto_cols = StyleProperty(container, "grid-auto-columns");
  {
    std::string shorthand = StyleProperty(container, "grid-template");
    std::string grid = StyleProperty(container, "grid");
    // Without auto-flow the `grid` shorthand is read with the syntax of grid-template, but only if
    // grid-template itself is not set.
    if (shorthand.empty() && !grid.empty() &&
        grid.find("auto-flow") == std::string::npos) {
      shorthand = grid;
    }
    if (!grid.empty() && grid.find("auto-flow") != std::string::npos) {
      // <rows> / auto-flow [dense] <auto-columns>, or the other way round.
      size_t slash = grid.find('/');
      std::string left = StyleTrim(grid.substr(0, slash));
      std::string right =
          slash == std::string::npos ? "" : StyleTrim(grid.substr(slash + 1));
      auto strip = [](std::string side, bool* dense) {
        std::string out;
        for (const std::string& w : Tokens(side)) {
          if (w == "auto-flow") continue;
          if (w == "dense") { *dense = true; continue; }
          out += (out.empty() ? "" : " ") + w;
        }
        return out;
      };
      bool dense = false;
      // The side with auto-flow lists the implicit tracks, the other the template. `auto-flow
      // dense 50px / 1fr 2fr` gives auto rows of 50px, the columns `1fr 2fr` and the flow `row
      // dense`. A longhand that is already set keeps its value.
      if (left.find("auto-flow") != std::string::npos) {
        if (auto_rows.empty()) auto_rows = strip(left, &dense);
        if (cols_value.empty()) cols_value = right;
        if (auto_flow.empty()) auto_flow = dense ? "row dense" : "row";
      } else {
        if (rows_value.empty()) rows_value = left;
        if (auto_cols.empty()) auto_cols = strip(right, &dense);
        if (auto_flow.empty()) auto_flow = dense ? "column dense" : "column";
      }
    }
    if (!shorthand.empty() && shorthand != "none") {
      size_t slash = std::string::npos;
      // The divider must be at the outer level: `calc(100% / 3) / 1fr` splits at the second slash.
      int depth = 0;
      for (size_t i = 0; i < shorthand.size(); ++i) {
        char c = shorthand[i];
        if (c == '(' || c == '[') ++depth;
        if (c == ')' || c == ']') --depth;
        if (c == '/' && depth == 0) { slash = i; break; }
      }
      std::string left = StyleTrim(shorthand.substr(0, slash));
      std::string right = slash == std::string::npos
                              ? ""
                              : StyleTrim(shorthand.substr(slash + 1));
      if (cols_value.empty()) cols_value = right;
      if (left.find('"') != std::string::npos ||
          left.find('\'') != std::string::npos) {
        // "a b" 40px "c d" 1fr: strings make the areas, sizes the rows.
        std::string areas, rows;
        // A quote mark at the end of `rows` stands for a row whose size has not been seen yet; a
        // size takes its place. `"a b" 40px "c d"` thus gives the areas `"a b" "c d"` and the rows
        // `40px auto`.
        for (const std::string& t : Tokens(left)) {
          if (t.front() == '"' || t.front() == '\'') {
            if (!areas.empty()) {
              // A row with no size given is auto.
              if (rows.empty() || rows.back() == '"') rows += " auto";
            }
            areas += " " + t;
            rows += "\"";
          } else if (t.front() == '[') {
            rows += " " + t;
          } else {
            if (!rows.empty() && rows.back() == '"') rows.pop_back();
            rows += " " + t;
          }
        }
        if (!rows.empty() && rows.back() == '"') {
          rows.pop_back();
          rows += " auto";
        }
        std::string clean;
        for (char c : rows) if (c != '"') clean += c;
        if (areas_value.empty()) areas_value = StyleTrim(areas);
        if (rows_value.empty()) rows_value = StyleTrim(clean);
      } else if (rows_value.empty()) {
        rows_value = left;
      }
    }
  }
  const bool column_flow = auto_flow.find("column") != std::string::npos;
  const bool dense = auto_flow.find("dense") != std::string::npos;

  int area_rows = 0, area_cols = 0;
  std::map<std::string, Area> areas;
  if (!ParseAreas(areas_value, &area_rows, &area_cols, &areas)) {
    areas.clear();
    area_rows = area_cols = 0;
  }
  int max_height = box.max_height;
  // Under shrink-to-fit the width is passed as indefinite, so percentage columns count as auto.
  // The available width still limits how many repetitions auto-fill makes.
  TrackList lists[2] = {
      ParseTrackList(container, cols_value, box.shrink_to_fit ? -1 : available_width,
                     available_width, static_cast<int>(gap[kColumns])),
      ParseTrackList(container, rows_value, definite_height, max_height,
                     static_cast<int>(gap[kRows]))};
  AxisLines lines[2];
  for (int a = 0; a < 2; ++a) {
    int from_areas = a == kColumns ? area_cols : area_rows;
    // Areas can make the explicit grid larger than the template. With two template columns and
    // areas three cells wide there are 3 explicit tracks, and the third takes its size from
    // grid-auto-columns.
    lines[a].explicit_tracks =
        std::max(static_cast<int>(lists[a].tracks.size()), from_areas);
    lines[a].names = lists[a].names;
    lines[a].names.resize(lines[a].explicit_tracks + 1);
    for (const auto& [name, area] : areas) {
      int s = a == kColumns ? area.col_start : area.row_start;
      int e = a == kColumns ? area.col_end : area.row_end;
      // An item placed by the bare name of an area finds its edges through these names in
      // ResolveLine.
      lines[a].names[s].push_back(name + "-start");
      lines[a].names[e].push_back(name + "-end");
    }
  }

  // The items, in order-modified document order.
  std::vector<GridItem> items;
  for (size_t i = 0; i < container.get_children_count(); ++i) {
    litehtml::element::ptr el = container.get_child(static_cast<int>(i));
    if (!IsInFlowItem(el)) continue;
    GridItem it;
    it.el = el;
    int order = 0;
    if (ParseInt(StyleProperty(*el, "order"), &order)) it.order = order;
    for (int a = 0; a < 2; ++a) {
      LineSpec start, end;
      AxisSpecs(*el, static_cast<Axis>(a), &start, &end);
      it.definite[a] = ResolveAxis(lines[a], start, end, &it.line[a][0],
                                   &it.line[a][1], &it.span[a]);
      if (it.definite[a]) {
        // The start stops one short of the cap, so `start + 1` is a valid lower bound for the end
        // and the item keeps at least one track.
        it.line[a][0] = std::clamp(it.line[a][0], -kMaxGridTracks, kMaxGridTracks - 1);
        it.line[a][1] = std::clamp(it.line[a][1], it.line[a][0] + 1, kMaxGridTracks);
      }
      it.span[a] = std::clamp(it.span[a], 1, kMaxGridTracks);
    }
    items.push_back(std::move(it));
  }
  // The sort must be stable: items of equal order keep their document order, which auto placement
  // follows.
  std::stable_sort(items.begin(), items.end(),
                   [](const GridItem& a, const GridItem& b) {
                     return a.order < b.order;
                   });

  // Lines before the explicit grid shift everything right (or down).
  int shift[2] = {0, 0};
  // An item that starts at line -2 gives a shift of 2. It then begins at track 0 and the explicit
  // grid at track 2.
  for (const GridItem& it : items)
    for (int a = 0; a < 2; ++a)
      if (it.definite[a]) shift[a] = std::max(shift[a], -it.line[a][0]);
  // At most half of the tracks may lie before the explicit grid; items further out are clamped to
  // track 0 in the next loop.
  for (int a = 0; a < 2; ++a) shift[a] = std::min(shift[a], kMaxGridTracks / 2);
  for (GridItem& it : items) {
    for (int a = 0; a < 2; ++a) {
      if (!it.definite[a]) continue;
      it.line[a][0] = std::clamp(it.line[a][0] + shift[a], 0, kMaxGridTracks - 1);
      it.line[a][1] =
          std::clamp(it.line[a][1] + shift[a], it.line[a][0] + 1, kMaxGridTracks);
    }
  }

  // Auto placement. The inner axis is the one the cursor walks along.
  const int inner = column_flow ? kRows : kColumns;
  const int outer = 1 - inner;
  // The inner axis can't grow during placement, so its size must cover the explicit tracks, the
  // last definite line and the widest span beforehand. The outer axis grows as items need it.
  int inner_count = lines[inner].explicit_tracks + shift[inner];
  for (const GridItem& it : items) {
    if (it.definite[inner]) inner_count = std::max(inner_count, it.line[inner][1]);
    else inner_count = std::max(inner_count, it.span[inner]);
  }
  inner_count = std::clamp(inner_count, 1, kMaxGridTracks);
  Occupancy taken(inner_count);
  // Items with both axes given take their cells before the others are placed, whatever their
  // order, so that the rest flow around them. They may overlap one another.
  for (GridItem& it : items) {
    if (it.definite[0] && it.definite[1]) {
      taken.Take(it.line[outer][0], it.line[outer][1] - it.line[outer][0],
                 it.line[inner][0], it.line[inner][1] - it.line[inner][0]);
    }
  }
  // Past the track cap everything counts as fitting, which ends the searches below; the resulting
  // lines are clamped there.
  auto fits = [&](int o, int os, int i, int is) {
    return o + os > kMaxGridTracks || taken.Free(o, os, i, is);
  };
  // Items locked to an outer line.
  {
    // In sparse flow each outer line remembers where its last item ended, and the next one is
    // searched from there. Dense flow starts again from 0 and can fill earlier holes.
    std::map<int, int> cursors;
    for (GridItem& it : items) {
      if (!it.definite[outer] || it.definite[inner]) continue;
      int o = it.line[outer][0], os = it.line[outer][1] - o;
      int span = std::min(it.span[inner], inner_count);
      int i = dense ? 0 : cursors[o];
      while (i + span <= inner_count && !fits(o, os, i, span)) ++i;
      bool full = i + span > inner_count;
      if (full) i = 0;  // nowhere free: overlap at the start
      it.line[inner][0] = i;
      it.line[inner][1] = i + span;
      it.definite[inner] = true;
      taken.Take(o, os, i, span);
      // A full line is not searched again.
      cursors[o] = full ? inner_count : i + span;
    }
  }
  {
    // Sparse flow moves one cursor forward and leaves holes behind, dense flow searches from the
    // first open line each time. With three columns and spans 2, 2 and 1, the third item goes to
    // the last cell of the second row in sparse flow, and to that of the first row in dense flow.
    int cur_o = 0, cur_i = 0;
    int first_open = 0;  // outer lines before it are full (dense search)
    for (GridItem& it : items) {
      if (it.definite[inner] && it.definite[outer]) continue;
      int os = it.span[outer];
      if (dense) {
        cur_o = first_open;
        cur_i = 0;
      }
      if (it.definite[inner]) {
        int i = it.line[inner][0], is = it.line[inner][1] - i;
        // An inner line before the cursor would mean going back, so the item moves on to the next
        // outer line.
        if (!dense && i < cur_i) ++cur_o;
        while (cur_o < kMaxGridTracks && !fits(cur_o, os, i, is)) ++cur_o;
        cur_o = std::min(cur_o, kMaxGridTracks - 1);
        cur_i = i + is;
      } else {
        int is = std::min(it.span[inner], inner_count);
        // Tries the positions along the current line, then those of the next from its start. The
        // break leaves the cursor on the cell found.
        while (cur_o < kMaxGridTracks) {
          while (cur_i + is <= inner_count && !fits(cur_o, os, cur_i, is)) ++cur_i;
          if (cur_i + is <= inner_count) break;
          ++cur_o;
          cur_i = 0;
        }
        cur_o = std::min(cur_o, kMaxGridTracks - 1);
        it.line[inner][0] = cur_i;
        it.line[inner][1] = cur_i + is;
        cur_i += is;
      }
      it.line[outer][0] = cur_o;
      it.line[outer][1] = std::min(cur_o + os, kMaxGridTracks);
      it.definite[0] = it.definite[1] = true;
      taken.Take(cur_o, os, it.line[inner][0],
                 it.line[inner][1] - it.line[inner][0]);
      if (dense) {
        while (first_open < kMaxGridTracks && !taken.Free(first_open, 1, 0, 1) &&
               !taken.Free(first_open, 1, inner_count - 1, 1)) {
          // Only a cheap hint: a line full at both ends is likely full.
          bool full = true;
          for (int i = 0; i < inner_count && full; ++i)
            full = !taken.Free(first_open, 1, i, 1);
          if (!full) break;
          // Cells are never released, so a full line stays full and the search start can only move
          // forward.
          ++first_open;
        }
      }
    }
  }

  // The tracks: explicit ones from the templates, implicit ones from
  // grid-auto-rows/-columns (cycling through their lists).
  std::vector<Track> tracks[2];
  for (int a = 0; a < 2; ++a) {
    int count = lines[a].explicit_tracks + shift[a];
    // Items may reach past the explicit grid; the tracks up to the last item's end are created
    // even if some stay empty.
    for (const GridItem& it : items) count = std::max(count, it.line[a][1]);
    count = std::min(count, kMaxGridTracks);
    std::vector<TrackDef> implicit;
    int base = a == kColumns ? available_width : definite_height;
    for (const std::string& t : Tokens(a == kColumns ? auto_cols : auto_rows)) {
      TrackDef def;
      if (ParseTrack(container, t, base, &def)) implicit.push_back(def);
    }
    // Entries that can't be parsed are skipped, and with none left implicit tracks are auto. The
    // list must not be empty, as its size is a divisor below.
    if (implicit.empty()) implicit.push_back(TrackDef());
    const int n_implicit = static_cast<int>(implicit.size());
    tracks[a].resize(count);
    for (int t = 0; t < count; ++t) {
      int e = t - shift[a];  // index in the explicit grid
      if (e >= 0 && e < static_cast<int>(lists[a].tracks.size())) {
        tracks[a][t].def = lists[a].tracks[e];
      } else if (e < 0) {
        // Before the explicit grid the list runs backwards, and the second modulo makes the index
        // positive: with two entries, e = -1 takes entry 1 and e = -2 entry 0. After the template
        // tracks it starts at entry 0.
        tracks[a][t].def = implicit[((e % n_implicit) + n_implicit) % n_implicit];
      } else {
        int k = e - static_cast<int>(lists[a].tracks.size());
        tracks[a][t].def = implicit[k % n_implicit];
      }
    }
    if (lists[a].auto_fit) {
      // Empty tracks of an auto-fit repetition collapse.
      std::vector<bool> used(count, false);
      for (const GridItem& it : items)
        for (int t = it.line[a][0]; t < it.line[a][1] && t < count; ++t)
          used[t] = true;
      // The range counts explicit tracks, while `used` and `tracks` include those before the grid,
      // hence the shift.
      for (int t = lists[a].auto_begin; t < lists[a].auto_end; ++t) {
        int at = t + shift[a];
        if (at < count && !used[at]) tracks[a][at].collapsed = true;
      }
    }
  }

  // Column contributions: the items laid out as narrow and as wide as
  // their content goes.
  for (GridItem& it : items) {
    litehtml::element& el = *it.el;
    LayoutBox* lb = LayoutBox::From(&el);
    // The margins, and for a set width the size itself, are read from this layout, so it has to
    // come first.
    RenderLayoutItem(el, -1, available_width);
    const char* margin_names[2][2] = {{"margin-left", "margin-right"},
                                      {"margin-top", "margin-bottom"}};
    int margins[2][2] = {{el.margin_left(), el.margin_right()},
                         {el.margin_top(), el.margin_bottom()}};
    for (int a = 0; a < 2; ++a) {
      for (int s = 0; s < 2; ++s) {
        it.auto_margin[a][s] = StyleProperty(el, margin_names[a][s]) == "auto";
        it.margin[a][s] = it.auto_margin[a][s] ? 0 : margins[a][s];
      }
    }
    it.auto_size[kColumns] = el.get_css_width().is_predefined();
    it.auto_size[kRows] = el.get_css_height().is_predefined();
    int mw = it.margin[kColumns][0] + it.margin[kColumns][1];
    // An item with a set width has the same minimum and maximum and needs no further layouts. A
    // percentage depends on an area that is not known yet, so such an item is measured by its
    // content.
    if (!it.auto_size[kColumns] &&
        el.get_css_width().units() != litehtml::css_units_percentage) {
      // The engine's margins are taken off and `mw` is added instead, in which auto margins count
      // as 0.
      it.min_content[kColumns] = it.max_content[kColumns] =
          el.width() - el.margin_left() - el.margin_right() + mw;
      continue;
    }
    int narrow = lb ? RenderLayoutItem(el, LayoutBox::kContentWidth, 0)
                    : RenderLayoutItem(el, -1, 0);
    // The engine lays floats out at the room it is given: ask for the
    // widest content within the container's width.
    int wide = lb ? RenderLayoutItem(el, LayoutBox::kContentWidth, available_width)
                  : RenderLayoutItem(el, -1, available_width);
    // Padding and borders are the least a box can take, even when its content is empty.
    int pb = el.padding_left() + el.padding_right() + el.border_left() +
             el.border_right();
    narrow = std::max(narrow - el.margin_left() - el.margin_right(), pb) + mw;
    wide = std::max(wide - el.margin_left() - el.margin_right(), pb) + mw;
    // Scroll containers can be squeezed below their content.
    bool scrolls = el.get_overflow() != litehtml::overflow_visible;
    it.min_content[kColumns] = scrolls ? pb + mw : narrow;
    it.max_content[kColumns] = std::max(narrow, wide);
  }

  const Spread justify_content = ParseSpread(
      PlacePart(container, "justify-content", "place-content", true, "normal"));
  const Spread align_content = ParseSpread(
      PlacePart(container, "align-content", "place-content", false, "normal"));

  // Columns first. A width that shrinks to fit takes the grid's
  // max-content width, no wider than the room there is.
  double width = available_width;
  if (box.shrink_to_fit) {
    // Sizes the columns by content alone to find the width. For a total of 320 in a room of 500
    // the grid becomes 320 wide. The sizes it leaves in the tracks don't matter, as the next Run
    // starts them anew.
    TrackSizer probe(tracks[kColumns], gap[kColumns]);
    probe.Run(items, kColumns, -1, false);
    width = std::min<double>(available_width, probe.Total());
    result.max_content_width = Round(probe.Total());
  }
  TrackSizer columns(tracks[kColumns], gap[kColumns]);
  columns.Run(items, kColumns, width, justify_content == Spread::kStretch);
  if (!box.shrink_to_fit) result.max_content_width = Round(columns.Total());

  const std::string justify_items =
      PlacePart(container, "justify-items", "place-items", true, "normal");
  const std::string align_items =
      PlacePart(container, "align-items", "place-items", false, "normal");
  auto self_value = [](const litehtml::element& el, const char* longhand,
                       bool second, const std::string& inherited) {
    // An item's `auto` takes the container's value. place-self names the align value first, so the
    // justify side asks for the second one.
    std::string v = PlacePart(el, longhand, "place-self", second, "auto");
    return v == "auto" ? inherited : v;
  };

  // Each item at the width its area gives it, for the row contributions.
  std::vector<int> item_widths(items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    GridItem& it = items[k];
    litehtml::element& el = *it.el;
    int area = Round(columns.Span(it.line[kColumns][0], it.line[kColumns][1]));
    int mw = it.margin[kColumns][0] + it.margin[kColumns][1];
    std::string js = self_value(el, "justify-self", true, justify_items);
    // A set width or an auto margin on either side prevents stretching, because the margin is to
    // get the free space.
    bool stretch = (js == "stretch" || (js == "normal" && !IsReplaced(el))) &&
                   it.auto_size[kColumns] && !it.auto_margin[kColumns][0] &&
                   !it.auto_margin[kColumns][1];
    int w;
    if (stretch) {
      w = std::max(0, area - mw);
      RenderInArea(container, el, w, area);
    } else if (it.auto_size[kColumns] && LayoutBox::From(&el)) {
      // Shrinks to the content but not beyond the area. max_content includes the margins, so they
      // come off after the comparison: 180 in an area of 150 with margins of 20 gives 130.
      w = std::max(0, std::min(Round(it.max_content[kColumns]), area) - mw);
      RenderInArea(container, el, w, area);
    } else {
      RenderInArea(container, el, -1, area);
      w = el.width() - el.margin_left() - el.margin_right();
    }
    item_widths[k] = w;
    // Margins resolve against the area now.
    const int margins[2][2] = {{el.margin_left(), el.margin_right()},
                               {el.margin_top(), el.margin_bottom()}};
    for (int a = 0; a < 2; ++a)
      for (int side = 0; side < 2; ++side)
        if (!it.auto_margin[a][side]) it.margin[a][side] = margins[a][side];
    int h = el.height() - el.margin_top() - el.margin_bottom() +
            it.margin[kRows][0] + it.margin[kRows][1];
    it.min_content[kRows] = it.max_content[kRows] = h;
  }

  double height = definite_height;
  TrackSizer rows(tracks[kRows], gap[kRows]);
  if (height < 0) {
    rows.Run(items, kRows, -1, false);
    double total = rows.Total();
    // Content decides the rows first, then the limits are applied. If rows of 200 meet a
    // min-height of 300, the second Run has a definite 300 and can give the extra 100 to flexible
    // or stretched rows. If the limits change nothing, the first result stands.
    double clamped = std::max<double>(total, box.min_height);
    if (max_height >= 0) clamped = std::min<double>(clamped, max_height);
    if (clamped != total) {
      // A min- or max-height makes the height definite for the tracks.
      height = clamped;
      rows.Run(items, kRows, height, align_content == Spread::kStretch);
    }
  } else {
    rows.Run(items, kRows, height, align_content == Spread::kStretch);
  }
  const double used_height = height >= 0 ? height : rows.Total();

  // Track offsets with content alignment.
  auto place_tracks = [](std::vector<Track>& ts, double g, double size,
                         Spread how) {
    int live = 0;
    double total = 0;
    for (const Track& t : ts) {
      if (t.collapsed) continue;
      total += t.base;
      ++live;
    }
    total += g * std::max(0, live - 1);
    double start = 0, between = 0;
    SpreadTracks(how, size - total, live, &start, &between);
    double pos = start;
    bool first = true;
    for (Track& t : ts) {
      // A collapsed track sits where the last live one ended and adds neither size nor gap.
      if (t.collapsed) {
        t.offset = pos;
        continue;
      }
      // The gap goes before each live track but the first. Two tracks of 100 with a gap of 10 and
      // 45 distributed start at 0 and 155.
      if (!first) pos += g + between;
      t.offset = pos;
      pos += t.base;
      first = false;
    }
  };
  place_tracks(tracks[kColumns], gap[kColumns], width, justify_content);
  place_tracks(tracks[kRows], gap[kRows], used_height, align_content);
  // Measures from the start of the first track to the end of the last, so space distributed
  // between them belongs to the area; TrackSizer::Span doesn't count it.
  auto area_of = [&](int a, const GridItem& it, double* from, double* size) {
    const std::vector<Track>& ts = tracks[a];
    int s = it.line[a][0], e = it.line[a][1];
    if (s >= static_cast<int>(ts.size()) || e <= s) {
      *from = 0;
      *size = 0;
      return;
    }
    e = std::min<int>(e, ts.size());
    *from = ts[s].offset;
    *size = ts[e - 1].offset + ts[e - 1].base - ts[s].offset;
  };

  for (size_t k = 0; k < items.size(); ++k) {
    GridItem& it = items[k];
    litehtml::element& el = *it.el;
    double cx, cw, ry, rh;
    area_of(kColumns, it, &cx, &cw);
    area_of(kRows, it, &ry, &rh);
    int area_w = Round(cw), area_h = Round(rh);
    // Two spanned tracks of 100 with 45 distributed between them give an area of 245, while the
    // item was laid out for 200.
    if (area_w != Round(columns.Span(it.line[kColumns][0], it.line[kColumns][1]))) {
      // Content distribution widened the area: lay the item out again.
      std::string js = self_value(el, "justify-self", true, justify_items);
      bool stretch = (js == "stretch" || (js == "normal" && !IsReplaced(el))) &&
                     it.auto_size[kColumns] && !it.auto_margin[kColumns][0] &&
                     !it.auto_margin[kColumns][1];
      if (stretch) {
        item_widths[k] = std::max(0, area_w - it.margin[kColumns][0] -
                                         it.margin[kColumns][1]);
        RenderInArea(container, el, item_widths[k], area_w);
      }
    }
    // Block axis: stretch or align in the area.
    std::string as = self_value(el, "align-self", false, align_items);
    int mh = it.margin[kRows][0] + it.margin[kRows][1];
    bool vstretch = (as == "stretch" || (as == "normal" && !IsReplaced(el))) &&
                    it.auto_size[kRows] && !it.auto_margin[kRows][0] &&
                    !it.auto_margin[kRows][1];
    int h = el.height() - el.margin_top() - el.margin_bottom();
    if (vstretch) {
      // The margins stay inside the area, so they come off its height.
      h = std::max(0, area_h - mh);
      // Stretched in the containing block it was laid out in: its last
      // layout at the same height stands.
      litehtml::css_length saved = container.get_css_width();
      litehtml::css_length area_width;
      area_width.set_value(static_cast<float>(area_w), litehtml::css_units_px);
      container.set_css_width(area_width);
      SetItemBorderBoxHeight(el, h);
      container.set_css_width(saved);
    }
    int w = item_widths[k];
    auto offset = [](const std::string& how, bool auto_start, bool auto_end,
                     int leftover) {
      // Auto margins take the leftover before alignment is looked at: of 60, two of them give an
      // offset of 30, one at the start 60 and one at the end 0. A negative leftover moves a
      // centred item out of its area on both sides.
      if (auto_start && auto_end) return leftover / 2;
      if (auto_start) return leftover;
      if (auto_end) return 0;
      std::vector<std::string> words = Tokens(how);
      std::string v = words.empty() ? "" : words.back();
      if (v == "end" || v == "flex-end" || v == "self-end" || v == "right")
        return leftover;
      if (v == "center") return leftover / 2;
      return 0;
    };
    std::string js = self_value(el, "justify-self", true, justify_items);
    int x = Round(cx) + it.margin[kColumns][0] +
            offset(js, it.auto_margin[kColumns][0], it.auto_margin[kColumns][1],
                   area_w - w - it.margin[kColumns][0] - it.margin[kColumns][1]);
    int y = Round(ry) + it.margin[kRows][0] +
            offset(as, it.auto_margin[kRows][0], it.auto_margin[kRows][1],
                   area_h - h - mh);
    litehtml::position& pos = el.get_position();
    // `x` and `y` are the corner of the border box, while the engine keeps the position of the
    // content box, so border and padding are added.
    pos.x = x + el.border_left() + el.padding_left();
    pos.y = y + el.border_top() + el.padding_top();
    // The relative shift comes on top of the grid position and has to follow the assignments
    // above.
    if (el.get_element_position() == litehtml::element_position_relative)
      el.apply_relative_shift(box.content_width);
  }

  result.content_width = Round(width);
  result.content_height = Round(used_height);

  // Absolutely positioned children with grid lines take the area between
  // them as their containing block; an auto line is the padding edge.
  std::vector<double> edges[2];
  for (int a = 0; a < 2; ++a) {
    for (const Track& t : tracks[a]) edges[a].push_back(t.offset);
    // The end of the last track closes the list. Without tracks there is one edge at 0, so the
    // list is never empty and the clamp in the callback has a valid range.
    edges[a].push_back(tracks[a].empty()
                           ? 0
                           : tracks[a].back().offset + tracks[a].back().base);
  }
  litehtml::element* self = &container;
  // Lines, shifts and edges are captured by value, as the locals are gone when the callback runs.
  // The container is held by a plain pointer and must still exist then.
  result.place_out_of_flow = [self, lines0 = lines[0], lines1 = lines[1],
                              shift0 = shift[0], shift1 = shift[1], edges0 = edges[0],
                              edges1 = edges[1]]() {
    const AxisLines* axis_lines[2] = {&lines0, &lines1};
    const int shifts[2] = {shift0, shift1};
    const std::vector<double>* axis_edges[2] = {&edges0, &edges1};
    const litehtml::position& box = self->get_position();
    // Positions are relative to the content box, so the padding edge at the start is negative.
    const int padding_start[2] = {-self->padding_left(), -self->padding_top()};
    const int padding_end[2] = {box.width + self->padding_right(),
                                box.height + self->padding_bottom()};
    for (size_t i = 0; i < self->get_children_count(); ++i) {
      litehtml::element::ptr el = self->get_child(static_cast<int>(i));
      if (!el || el->get_element_position() != litehtml::element_position_absolute)
        continue;
      // Without lines the padding box is the area.
      int from[2], to[2];
      for (int a = 0; a < 2; ++a) {
        LineSpec start, end;
        AxisSpecs(*el, static_cast<Axis>(a), &start, &end);
        from[a] = padding_start[a];
        to[a] = padding_end[a];
        const std::vector<double>& e = *axis_edges[a];
        const int last = static_cast<int>(e.size()) - 1;
        auto edge = [&](const LineSpec& spec, bool is_start) {
          // Turns a line of the explicit grid into an index of the edges; lines outside the grid
          // are moved to its outermost edge.
          int line = ResolveLine(*axis_lines[a], spec, is_start) + shifts[a];
          return Round(e[std::clamp(line, 0, last)]);
        };
        if (!start.is_auto && !start.span) {
          from[a] = edge(start, true);
        }
        if (!end.is_auto && !end.span) {
          to[a] = edge(end, false);
        } else if (end.span && !start.is_auto && !start.span) {
          LineSpec spanned = start;
          spanned.n += std::max(1, end.n);
          to[a] = edge(spanned, false);
        }
      }
      // Offsets from the area's edges; auto ones keep the start edge.
      litehtml::element& c = *el;
      int area_w = std::max(0, to[kColumns] - from[kColumns]);
      int area_h = std::max(0, to[kRows] - from[kRows]);
      int left = 0, right = 0, top = 0, bottom = 0;
      bool has_left = ResolveCssLength(c, StyleProperty(c, "left").c_str(), area_w, &left);
      bool has_right = ResolveCssLength(c, StyleProperty(c, "right").c_str(), area_w, &right);
      bool has_top = ResolveCssLength(c, StyleProperty(c, "top").c_str(), area_h, &top);
      bool has_bottom = ResolveCssLength(c, StyleProperty(c, "bottom").c_str(), area_h, &bottom);
      RenderInArea(*self, c, -1, area_w);
      const int mw = c.margin_left() + c.margin_right();
      // The first layout supplies the margins this width needs. In an area of 300 with left 10,
      // right 20 and no margins the box becomes 270 wide.
      if (c.get_css_width().is_predefined() && has_left && has_right)
        RenderInArea(*self, c, std::max(0, area_w - left - right - mw), area_w);
      const int mh = c.margin_top() + c.margin_bottom();
      int w = c.width() - mw;
      int h = c.height() - mh;
      if (c.get_css_height().is_predefined() && has_top && has_bottom) {
        h = std::max(0, area_h - top - bottom - mh);
        SetItemBorderBoxHeight(c, h);
      }
      // `left` wins when both are set. With only `right: 20px`, an area from 100 that is 300 wide
      // and a box of 80 without margins, x is 100 + 300 - 20 - 80 = 300.
      int x = from[kColumns] + (has_left ? left
                                : has_right ? area_w - right - w - mw
                                            : 0);
      int y = from[kRows] + (has_top ? top
                             : has_bottom ? area_h - bottom - h - mh
                                          : 0);
      litehtml::position& pos = c.get_position();
      // Here `x` and `y` are the corner of the margin box, so the margins are added as well,
      // unlike for the in-flow items above.
      pos.x = x + c.margin_left() + c.border_left() + c.padding_left();
      pos.y = y + c.margin_top() + c.border_top() + c.padding_top();
    }
  };
  return result;
}

}  // namespace blink
