#include "shell/common/node_options.h"

#include <algorithm>
#include <iterator>

#include "base/logging.h"

namespace kestrune {

namespace {

// Sorted, for binary search.
constexpr std::string_view kRefusedOptions[] = {
    "--enable-fips",    "--experimental-policy", "--force-fips",
    "--openssl-config", "--use-bundled-ca",      "--use-openssl-ca",
};
constexpr std::string_view kPackagedAllowedOptions[] = {
    "--http-parser",
    "--max-http-header-size",
};
// Options among the above that read their value from the next argument when
// written without '='.
constexpr std::string_view kOptionsWithValue[] = {
    "--experimental-policy",
    "--http-parser",
    "--max-http-header-size",
    "--openssl-config",
};

bool Contains(const std::string_view* begin,
              const std::string_view* end,
              std::string_view name) {
  return std::binary_search(begin, end, name);
}

template <size_t N>
bool Contains(const std::string_view (&table)[N], std::string_view name) {
  return Contains(std::begin(table), std::end(table), name);
}

// The option name as Node matches it: up to the first '=', with '_' read
// as '-' after a leading "--".
std::string NormalizedName(std::string_view key) {
  std::string name(key);
  if (name.size() > 2 && name[0] == '-' && name[1] == '-')
    std::replace(name.begin() + 2, name.end(), '_', '-');
  return name;
}

std::string_view KeyOf(std::string_view text) {
  return text.substr(0, text.find('='));
}

}  // namespace

std::vector<NodeOptionsToken> TokenizeNodeOptions(std::string_view value) {
  std::vector<NodeOptionsToken> tokens;
  size_t index = 0;
  while (index < value.size()) {
    if (value[index] == ' ') {
      ++index;
      continue;
    }
    // One space-separated run; it yields an argument unless it holds
    // nothing but empty quotes.
    const size_t start = index;
    std::string text;
    bool has_text = false;
    bool in_quotes = false;
    bool malformed = false;
    for (; index < value.size(); ++index) {
      char c = value[index];
      if (c == ' ' && !in_quotes)
        break;
      if (c == '"') {
        in_quotes = !in_quotes;
        continue;
      }
      if (c == '\\' && in_quotes) {
        if (index + 1 == value.size()) {
          malformed = true;
          ++index;
          break;
        }
        c = value[++index];
      }
      text += c;
      has_text = true;
    }
    if (has_text || malformed || in_quotes) {
      tokens.push_back({std::move(text), value.substr(start, index - start)});
    }
    if (malformed)
      break;
  }
  return tokens;
}

std::string FilterNodeOptions(std::string_view value,
                              bool node_options_fuse_enabled,
                              bool is_packaged) {
  if (!node_options_fuse_enabled) {
    LOG(ERROR) << "NODE_OPTIONS have been disabled in this app";
    return std::string();
  }

  const std::vector<NodeOptionsToken> tokens = TokenizeNodeOptions(value);
  std::string result;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view key = KeyOf(tokens[i].text);
    const std::string name = NormalizedName(key);
    // "--option value": the value is the next argument unless that one
    // looks like an option itself (Node then reports a missing value).
    size_t last = i;
    if (key.size() == tokens[i].text.size() &&
        Contains(kOptionsWithValue, name) && i + 1 < tokens.size() &&
        !tokens[i + 1].text.starts_with('-')) {
      last = i + 1;
    }

    if (is_packaged && !Contains(kPackagedAllowedOptions, name)) {
      LOG(ERROR) << "Most NODE_OPTIONs are not supported in packaged apps."
                 << " See documentation for more details.";
    } else if (Contains(kRefusedOptions, name)) {
      LOG(ERROR) << "The NODE_OPTION " << key
                 << " is not supported in Kestrune";
    } else {
      for (size_t kept = i; kept <= last; ++kept) {
        if (!result.empty())
          result += ' ';
        result += tokens[kept].raw;
      }
    }
    i = last;
  }
  return result;
}

std::string MaxOldSpaceSizeFlag(std::string_view value,
                                bool node_options_fuse_enabled,
                                bool is_packaged) {
  // Neither policy lets the option through.
  if (!node_options_fuse_enabled || is_packaged)
    return std::string();
  const std::vector<NodeOptionsToken> tokens = TokenizeNodeOptions(value);
  std::string size;
  // An engine option takes its value after '=' only.
  for (const NodeOptionsToken& token : tokens) {
    const std::string_view key = KeyOf(token.text);
    if (key.size() < token.text.size() &&
        NormalizedName(key) == "--max-old-space-size") {
      size = token.text.substr(key.size() + 1);
    }
  }
  return size.empty() ? std::string() : "--max-old-space-size=" + size;
}

}  // namespace kestrune
