#include "net/base/registry_controlled_domain.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "base/no_destructor.h"
#include "base/strings/string_split.h"
#include "net/base/ip_endpoint.h"

namespace net::registry_controlled_domains {

namespace {

constexpr char kSystemListPath[] =
    "/usr/share/publicsuffix/public_suffix_list.dat";

class SuffixRules {
 public:
  explicit SuffixRules(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
      // A rule is the first word of a line; comments start with "//".
      size_t end = line.find_first_of(" \t\r");
      if (end != std::string::npos)
        line.resize(end);
      if (line.empty() || line.starts_with("//"))
        continue;
      if (line.starts_with("!"))
        exceptions_.insert(line.substr(1));
      else if (line.starts_with("*."))
        wildcards_.insert(line.substr(2));
      else
        rules_.insert(line);
    }
  }

  // The length in labels of the host's public suffix. `labels` view
  // `host`, so the suffix from a label on is the rest of the host.
  size_t SuffixLabels(std::string_view host,
                      const std::vector<std::string_view>& labels) const {
    const size_t n = labels.size();
    auto tail = [host, &labels](size_t from) {
      return host.substr(
          static_cast<size_t>(labels[from].data() - host.data()));
    };
    // An exception rule wins over every other; its suffix drops the
    // rule's first label.
    for (size_t i = 0; i < n; ++i) {
      if (exceptions_.contains(tail(i)))
        return n - i - 1;
    }
    for (size_t i = 0; i < n; ++i) {
      if (rules_.contains(tail(i)))
        return n - i;
      if (i + 1 < n && wildcards_.contains(tail(i + 1)))
        return n - i;
    }
    return 1;
  }

 private:
  // Looked up by views of the host, without copying it.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  using Set = std::unordered_set<std::string, Hash, std::equal_to<>>;

  Set rules_;
  Set wildcards_;
  Set exceptions_;
};

std::string ReadSystemList() {
  std::ifstream file(kSystemListPath);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

const SuffixRules& SystemRules() {
  // Static initialisation is thread-safe; the list is read once.
  static const base::NoDestructor<SuffixRules> rules(ReadSystemList());
  return *rules;
}

std::string Compute(std::string_view host, const SuffixRules& rules) {
  if (host.empty() || host.front() == '[' || host.front() == '.')
    return std::string();
  if (IPAddress().AssignFromIPLiteral(std::string(host)))
    return std::string();
  const std::vector<std::string_view> labels = base::SplitStringPiece(
      host, ".", base::KEEP_WHITESPACE, base::SPLIT_WANT_ALL);
  for (std::string_view label : labels) {
    if (label.empty())
      return std::string();  // "a..b" or a trailing dot.
  }
  size_t suffix = rules.SuffixLabels(host, labels);
  if (suffix >= labels.size())
    return std::string();
  size_t first = labels.size() - suffix - 1;
  return std::string(host.substr(labels[first].data() - host.data()));
}

}  // namespace

std::string GetDomainAndRegistry(std::string_view host) {
  return Compute(host, SystemRules());
}

std::string GetDomainAndRegistryForTesting(std::string_view host,
                                           std::string_view list_text) {
  return Compute(host, SuffixRules(list_text));
}

}  // namespace net::registry_controlled_domains
