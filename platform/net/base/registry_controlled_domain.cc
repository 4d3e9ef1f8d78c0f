#include "net/base/registry_controlled_domain.h"

#include <arpa/inet.h>

#include <fstream>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "base/no_destructor.h"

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

  // The length in labels of the host's public suffix.
  size_t SuffixLabels(const std::vector<std::string_view>& labels) const {
    const size_t n = labels.size();
    auto join = [&labels, n](size_t from) {
      std::string out;
      for (size_t i = from; i < n; ++i) {
        if (i > from)
          out.push_back('.');
        out.append(labels[i]);
      }
      return out;
    };
    // An exception rule wins over every other; its suffix drops the
    // rule's first label.
    for (size_t i = 0; i < n; ++i) {
      if (exceptions_.count(join(i)))
        return n - i - 1;
    }
    for (size_t i = 0; i < n; ++i) {
      if (rules_.count(join(i)))
        return n - i;
      if (i + 1 < n && wildcards_.count(join(i + 1)))
        return n - i;
    }
    return 1;
  }

 private:
  std::unordered_set<std::string> rules_;
  std::unordered_set<std::string> wildcards_;
  std::unordered_set<std::string> exceptions_;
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
  std::string literal(host);
  unsigned char buffer[16];
  if (inet_pton(AF_INET, literal.c_str(), buffer) == 1 ||
      inet_pton(AF_INET6, literal.c_str(), buffer) == 1) {
    return std::string();
  }
  std::vector<std::string_view> labels;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    std::string_view label =
        host.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (label.empty())
      return std::string();  // "a..b" or a trailing dot.
    labels.push_back(label);
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  size_t suffix = rules.SuffixLabels(labels);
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
