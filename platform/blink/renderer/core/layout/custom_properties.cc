#include "blink/renderer/core/layout/custom_properties.h"

#include <glib.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "blink/renderer/core/layout/css_values.h"

namespace blink {

namespace {

// Deeply nested fallbacks and long chains of references stop here.
constexpr int kMaxDepth = 64;

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && g_ascii_isspace(s[b])) ++b;
  while (e > b && g_ascii_isspace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

bool HasVar(std::string_view s) {
  for (size_t at = s.find('('); at != std::string_view::npos;
       at = s.find('(', at + 1)) {
    if (at >= 3 && g_ascii_strncasecmp(s.data() + at - 3, "var", 3) == 0 &&
        (at == 3 || !(g_ascii_isalnum(s[at - 4]) || s[at - 4] == '-'))) {
      return true;
    }
  }
  return false;
}

// The index of the ')' closing the '(' at `open`, or npos.
size_t Closing(std::string_view s, size_t open) {
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      for (++i; i < s.size() && s[i] != c; ++i) {
        if (s[i] == '\\') ++i;
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

class Substituter {
 public:
  Substituter(const std::map<std::string, std::string>& own,
              const CustomPropertyLookup& lookup,
              const CustomPropertyLookup& cascaded)
      : own_(own), lookup_(lookup), cascaded_(cascaded) {}

  // The custom property's substituted value, or nullopt when it has none.
  // `declared` resolves the block's own declaration of it (which the
  // block sets), not what the element had before.
  std::optional<std::string> Custom(const std::string& name, int depth,
                                    bool declared = false) {
    // With the cascade answering first, the block's own value is not
    // what its references see.
    const bool shadowed = declared && cascaded_ && cascaded_(name);
    if (auto done = resolved_.find(name); !shadowed && done != resolved_.end())
      return done->second;
    if (cascaded_ && !declared) {
      if (const char* v = cascaded_(name)) {
        if (Trim(v) == kInvalidCustomValue) return std::nullopt;
        return std::string(v);
      }
    }
    auto own = own_.find(name);
    if (own == own_.end()) {
      const char* v = lookup_(name);
      if (!v || Trim(v) == kInvalidCustomValue) return std::nullopt;
      return std::string(v);
    }
    if (!visiting_.insert(name).second || depth > kMaxDepth) {
      // A cycle: every property in it has no value.
      in_cycle_.insert(visiting_.begin(), visiting_.end());
      return std::nullopt;
    }
    std::optional<std::string> value = Value(own->second, depth + 1);
    visiting_.erase(name);
    if (Trim(own->second) == kInvalidCustomValue || in_cycle_.count(name))
      value.reset();
    if (!shadowed) resolved_[name] = value;
    return value;
  }

  // `text` with its var()s replaced, or nullopt when one has no value.
  std::optional<std::string> Value(std::string_view text, int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
      size_t at = FindVar(text, i);
      if (at == std::string_view::npos) {
        out.append(text.substr(i));
        break;
      }
      out.append(text.substr(i, at - i));
      size_t open = at + 3;
      size_t close = Closing(text, open);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view args = text.substr(open + 1, close - open - 1);
      std::vector<std::string_view> parts = SplitCssTopLevel(args, ',');
      std::string name = Trim(parts[0]);
      if (name.size() < 3 || name.compare(0, 2, "--") != 0) return std::nullopt;
      std::optional<std::string> value = Custom(name, depth);
      if (!value && parts.size() > 1) {
        // The fallback is everything after the first comma.
        size_t comma = parts[0].size();
        value = Value(args.substr(comma + 1), depth + 1);
      }
      if (!value) return std::nullopt;
      out += Trim(*value);
      i = close + 1;
    }
    return out;
  }

 private:
  static size_t FindVar(std::string_view s, size_t from) {
    for (size_t at = from; at + 4 <= s.size(); ++at) {
      if (g_ascii_strncasecmp(s.data() + at, "var(", 4) == 0 &&
          (at == 0 || !(g_ascii_isalnum(s[at - 1]) || s[at - 1] == '-'))) {
        return at;
      }
    }
    return std::string_view::npos;
  }

  const std::map<std::string, std::string>& own_;
  const CustomPropertyLookup& lookup_;
  const CustomPropertyLookup& cascaded_;
  std::map<std::string, std::optional<std::string>> resolved_;
  std::set<std::string> visiting_;
  std::set<std::string> in_cycle_;
};

}  // namespace

std::string SubstituteCustomProperties(std::string_view declarations,
                                       const CustomPropertyLookup& lookup,
                                       const CustomPropertyLookup& cascaded) {
  struct Declaration {
    std::string name;
    std::string value;
  };
  std::vector<Declaration> list;
  std::map<std::string, std::string> own;
  for (std::string_view part : SplitCssTopLevel(declarations, ';')) {
    size_t colon = part.find(':');
    if (colon == std::string_view::npos) continue;
    Declaration d{Trim(part.substr(0, colon)), Trim(part.substr(colon + 1))};
    if (d.name.empty()) continue;
    if (d.name.compare(0, 2, "--") == 0) {
      own[d.name] = d.value;  // the last one of the block wins
    } else {
      for (char& c : d.name) c = g_ascii_tolower(c);
    }
    list.push_back(std::move(d));
  }
  Substituter substituter(own, lookup, cascaded);
  std::string out;
  for (const Declaration& d : list) {
    std::string value;
    if (d.name.compare(0, 2, "--") == 0) {
      std::optional<std::string> v = substituter.Custom(d.name, 0, true);
      value = v ? *v : kInvalidCustomValue;
    } else if (HasVar(d.value)) {
      std::optional<std::string> v = substituter.Value(d.value, 0);
      // Invalid once substituted: the declaration is as if not there.
      if (!v) continue;
      value = *v;
    } else {
      value = d.value;
    }
    if (!out.empty()) out += ';';
    out += d.name + ":" + value;
  }
  // What the values became may need rewriting as the sheets' values do.
  return RewriteDeclarationValues(out);
}

}  // namespace blink
