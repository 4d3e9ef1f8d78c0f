/*
 * Works out which custom properties a block of CSS declarations reads through var(), and whether a
 * change of one calls for layout or only painting. One small scanner splits a block into name and
 * value pairs and serves the dependency record, the extraction of custom declarations and the
 * comparison of two blocks. The names read are kept as interned ids in two lists, so a later query
 * compares numbers, not strings. A reference that cannot be tied to an id makes the record answer
 * layout to every query.
 */
#include "blink/renderer/core/layout/var_dependencies.h"

#include <algorithm>
#include <map>

#include "blink/renderer/core/layout/property_names.h"

namespace blink {

namespace {

std::string_view Trim(std::string_view s) {
  const char* kSpace = " \t\r\n\f";
  size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Calls `f(name, value)` for each declaration of the block, split at the
// semicolons outside parentheses, brackets and strings.
template <class F>
void ForEachDeclaration(std::string_view block, F f) {
  size_t start = 0;
  int depth = 0;
  char quote = 0;
  // Hands on the piece from `start` to `end` and moves `start` past the semicolon, also when the
  // piece is dropped for being blank or having no colon. The split is at the first colon, so
  // `background: url(a:b)` gives `background` and `url(a:b)`.
  auto flush = [&](size_t end) {
    std::string_view decl = Trim(block.substr(start, end - start));
    start = end + 1;
    size_t colon = decl.find(':');
    if (decl.empty() || colon == std::string_view::npos) return;
    f(Trim(decl.substr(0, colon)), Trim(decl.substr(colon + 1)));
  };
  for (size_t i = 0; i < block.size(); ++i) {
    char c = block[i];
    if (quote) {
      // The character after a backslash is skipped, so an escaped quote does not close the string.
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '\\') {
      ++i;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      // A stray closing bracket leaves the depth at zero; a negative depth would keep later
      // semicolons from splitting.
      depth = std::max(0, depth - 1);
    } else if (c == ';' && depth == 0) {
      flush(i);
    }
  }
  // The last declaration may lack its semicolon. An unclosed string or bracket ends here too, with
  // everything from `start` on taken as one declaration.
  if (start < block.size()) flush(block.size());
}

// A bare `--` is not a custom name: something has to follow the two dashes.
bool IsCustomName(std::string_view name) {
  return name.size() > 2 && name[0] == '-' && name[1] == '-';
}

// Bytes from 0x80 up count as name characters, so a UTF-8 name stays whole without being decoded.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Where "var(" (in any case) starts in `s` from `from`, npos for nowhere.
size_t FindVarFunction(std::string_view s, size_t from) {
  for (size_t at = from; at + 4 <= s.size(); ++at) {
    // OR-ing with 0x20 folds ASCII case. The character before must not belong to a name, so
    // `myvar(` does not match.
    if ((s[at] | 0x20) == 'v' && (s[at + 1] | 0x20) == 'a' &&
        (s[at + 2] | 0x20) == 'r' && s[at + 3] == '(' &&
        (at == 0 || !IsNameChar(s[at - 1]))) {
      return at;
    }
  }
  return std::string_view::npos;
}

bool HasVarFunction(std::string_view s) {
  return FindVarFunction(s, 0) != std::string_view::npos;
}

void AddUnique(std::vector<uint32_t>* ids, uint32_t id) {
  if (std::find(ids->begin(), ids->end(), id) == ids->end())
    ids->push_back(id);
}

}  // namespace

// The comparison is exact, hence the lower-case precondition. VarDependencies::Add() counts a
// property missing from this list as one that needs layout.
bool IsPaintOnlyProperty(std::string_view property) {
  static const char* const kPaintOnly[] = {
      "color", "background", "background-color", "background-image",
      "background-position", "background-repeat", "background-size",
      "background-clip", "background-origin", "background-attachment",
      "border-color", "border-top-color", "border-right-color",
      "border-bottom-color", "border-left-color", "outline-color",
      "box-shadow", "text-shadow", "text-decoration-color", "caret-color",
      "accent-color", "fill", "stroke", "stop-color", "opacity",
      "transform", "transform-origin", "filter", "backdrop-filter",
      "-webkit-backdrop-filter", "clip-path", "mix-blend-mode",
      "-webkit-transform", "column-rule-color", "-webkit-text-fill-color"};
  for (const char* p : kPaintOnly) {
    if (property == p) return true;
  }
  return false;
}

void VarDependencies::Add(std::string_view declarations) {
  if (!HasVarFunction(declarations)) return;
  ForEachDeclaration(declarations, [&](std::string_view name,
                                       std::string_view value) {
    // A custom property made of others passes them on to whatever reads
    // it: counted as read for layout.
    std::vector<uint32_t>* into =
        !IsCustomName(name) && IsPaintOnlyProperty(Lower(name)) ? &paint_
                                                                : &layout_;
    // The search resumes just after the parenthesis, not after the whole function, so fallbacks
    // are covered: `var(--a, var(--b))` notes both `--a` and `--b`.
    for (size_t at = FindVarFunction(value, 0); at != std::string_view::npos;
         at = FindVarFunction(value, at + 4)) {
      size_t b = at + 4;
      while (b < value.size() && (value[b] == ' ' || value[b] == '\t')) ++b;
      size_t e = b;
      while (e < value.size() && IsNameChar(value[e])) ++e;
      std::string referenced(value.substr(b, e - b));
      const uint32_t id = IsCustomName(referenced)
                              ? InternPropertyName(referenced.c_str())
                              : 0;
      // Id 0 stands for no usable name. Nothing could be matched against it later, so the whole
      // record falls back to `all_`.
      if (!id) {
        all_ = true;
        continue;
      }
      AddUnique(into, id);
    }
  });
}

void VarDependencies::Add(const VarDependencies& other) {
  for (uint32_t id : other.paint_) AddUnique(&paint_, id);
  for (uint32_t id : other.layout_) AddUnique(&layout_, id);
  all_ = all_ || other.all_;
}

void VarDependencies::Clear() {
  paint_.clear();
  layout_.clear();
  all_ = false;
}

VarDependencies::Reads VarDependencies::Of(
    const std::vector<uint32_t>& names) const {
  if (all_) return Reads::kLayout;
  Reads reads = Reads::kNone;
  for (uint32_t id : names) {
    // One layout read settles the answer, while a paint read does not end the loop, since a later
    // name may still be read for layout.
    if (std::find(layout_.begin(), layout_.end(), id) != layout_.end())
      return Reads::kLayout;
    if (std::find(paint_.begin(), paint_.end(), id) != paint_.end())
      reads = Reads::kPaint;
  }
  return reads;
}

std::string CustomDeclarations(std::string_view declarations) {
  std::string out;
  ForEachDeclaration(declarations,
                     [&](std::string_view name, std::string_view value) {
                       if (!IsCustomName(name)) return;
                       out.append(name);
                       out += ": ";
                       out.append(value);
                       out += ";";
                     });
  return out;
}

bool DifferOnlyInCustomProperties(const std::string& before,
                                  const std::string& after,
                                  std::vector<std::string>* names) {
  // The other declarations in order, as written; custom ones by name (the
  // last of a name wins).
  struct Parts {
    std::vector<std::string> others;
    std::map<std::string, std::string> custom;
  };
  auto split = [](const std::string& block) {
    Parts parts;
    ForEachDeclaration(block, [&](std::string_view name,
                                  std::string_view value) {
      if (IsCustomName(name))
        parts.custom[std::string(name)] = std::string(value);
      else
        parts.others.push_back(Lower(name) + ":" + std::string(value));
    });
    return parts;
  };
  Parts a = split(before), b = split(after);
  // The lists are compared in order, so swapping two ordinary declarations counts as a difference.
  // `names` keeps its old content on this path.
  if (a.others != b.others) return false;
  names->clear();
  // Changed and removed names come first, then the added ones, each group in the map's order.
  // Going from `--a:1;--b:2` to `--b:3;--c:4` gives `--a`, `--b`, `--c`.
  for (const auto& [name, value] : a.custom) {
    auto it = b.custom.find(name);
    if (it == b.custom.end() || it->second != value) names->push_back(name);
  }
  for (const auto& [name, value] : b.custom) {
    if (!a.custom.count(name)) names->push_back(name);
  }
  return true;
}

}  // namespace blink
