/*
 * Validates a server template by expanding it with empty variables and parsing the result as a
 * URL. ExpandTemplate checks the braces and names and reports whether "dns" occurs; FromString
 * then requires https and a host. The expanded text serves only for this check, and the config
 * keeps the template as it was given.
 */
#include "net/dns/public/dns_over_https_server_config.h"

#include <utility>

#include "base/strings/string_util.h"
#include "url/gurl.h"

namespace net {

namespace {

bool IsVariableChar(char c) {
  return base::IsAsciiAlphaNumeric(c) || c == '_' || c == '.' || c == '%';
}

// Expands the template's expressions ("{dns}", "{?dns}", "{?a,b}", ...)
// with every variable empty, as for a query without a message; records
// whether "dns" is one of them. None when the braces or names are wrong.
std::optional<std::string> ExpandTemplate(std::string_view doh_template,
                                          bool* has_dns) {
  std::string expanded;
  *has_dns = false;
  size_t at = 0;
  while (at < doh_template.size()) {
    const char c = doh_template[at];
    // Each well-formed expression is consumed through its closing brace below, so a '}' met here
    // has no opening one.
    if (c == '}')
      return std::nullopt;
    if (c != '{') {
      expanded.push_back(c);
      ++at;
      continue;
    }
    const size_t end = doh_template.find('}', at);
    if (end == std::string_view::npos)
      return std::nullopt;
    std::string_view expression = doh_template.substr(at + 1, end - at - 1);
    // The search for '}' stops at the first one, so "{{?dns}}" yields the expression "{?dns",
    // which is caught here.
    if (expression.find('{') != std::string_view::npos)
      return std::nullopt;
    char op = 0;
    if (!expression.empty() &&
        std::string_view("+#./;?&").find(expression.front()) !=
            std::string_view::npos) {
      op = expression.front();
      expression.remove_prefix(1);
    }
    // Tested after the operator is removed, so both "{}" and "{?}" are refused.
    if (expression.empty())
      return std::nullopt;
    bool first = true;
    while (true) {
      const size_t comma = expression.find(',');
      const std::string_view name = expression.substr(0, comma);
      // Also catches stray commas: "{?a,}" leaves an empty name after "a".
      if (name.empty())
        return std::nullopt;
      for (char n : name) {
        if (!IsVariableChar(n))
          return std::nullopt;
      }
      if (name == "dns")
        *has_dns = true;
      // Empty values: a query gets "name=", a path nothing.
      if (op == '?' || op == '&') {
        // Only the first name of a '?' expression gets the question mark: "{?foo,dns}" becomes
        // "?foo=&dns=", while "{&x}" becomes "&x=".
        expanded.push_back(first && op == '?' ? '?' : '&');
        expanded.append(name);
        expanded.push_back('=');
      }
      first = false;
      if (comma == std::string_view::npos)
        break;
      expression.remove_prefix(comma + 1);
    }
    at = end + 1;
  }
  return expanded;
}

}  // namespace

DnsOverHttpsServerConfig::DnsOverHttpsServerConfig(std::string server_template,
                                                   bool use_post)
    : server_template_(std::move(server_template)), use_post_(use_post) {}

// static
std::optional<DnsOverHttpsServerConfig> DnsOverHttpsServerConfig::FromString(
    std::string_view doh_template) {
  bool has_dns = false;
  std::optional<std::string> url_text = ExpandTemplate(doh_template, &has_dns);
  if (!url_text)
    return std::nullopt;
  const GURL url(*url_text);
  // Checked on the expanded text, because the braces of the template itself are not part of a real
  // URL.
  if (!url.is_valid() || url.scheme() != "https" || url.host().empty())
    return std::nullopt;
  return DnsOverHttpsServerConfig(std::string(doh_template), !has_dns);
}

}  // namespace net
