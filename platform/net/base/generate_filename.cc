/*
 * Picks a download's file name by trying its sources in order of preference, sanitizing each
 * candidate and moving on when nothing of it is left. Sanitizing rebuilds the name one UTF-8
 * sequence at a time, trims both ends and then limits the length, so the later steps can rely on
 * valid UTF-8.
 */
#include "net/base/generate_filename.h"

#include "base/strings/escape.h"
#include "base/strings/string_util.h"
#include "net/http/http_content_disposition.h"

namespace net {

namespace {

// The length of the UTF-8 sequence at `i`, or 0 when it is not one.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the length: 0xE2 >> 4 is 0xE, so three bytes. A
  // continuation byte such as 0x82 fits no case and gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3
                                      : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  if (!base::IsStringUTF8(std::string_view(s).substr(i, n))) return 0;
  return n;
}

// Cuts `name` to `max` bytes at a character boundary.
std::string CutUtf8(const std::string& name, size_t max) {
  size_t end = 0;
  while (end < name.size()) {
    // `name` must already be valid UTF-8: a length of 0 would leave `end` where it is and the loop
    // would not finish.
    const size_t n = Utf8SequenceLength(name, end);
    if (end + n > max) break;
    end += n;
  }
  return name.substr(0, end);
}

}  // namespace

std::string SanitizeFileName(const std::string& input) {
  std::string name;
  for (size_t i = 0; i < input.size();) {
    const size_t n = Utf8SequenceLength(input, i);
    if (n == 0) {
      name.push_back('_');
      // Skipping one byte only lets a valid character right after a bad byte survive.
      ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(input[i]);
    if (n == 1 && (c < 0x20 || c == 0x7F || c == '/' || c == '\\'))
      name.push_back('_');
    else
      name.append(input, i, n);
    i += n;
  }
  // No hidden files, no "." or "..", no names made of blanks.
  size_t start = 0;
  // Runs after the replacements, so "../../etc/passwd" is ".._.._etc_passwd" by now and becomes
  // "_.._etc_passwd".
  while (start < name.size() &&
         (name[start] == '.' || base::IsAsciiWhitespace(name[start]))) {
    ++start;
  }
  name.erase(0, start);
  while (!name.empty() &&
         (name.back() == '.' || base::IsAsciiWhitespace(name.back()))) {
    name.pop_back();
  }
  if (name.size() > kMaxFileNameBytes) {
    const size_t dot = name.rfind('.');
    std::string extension;
    // The 16 includes the dot; a longer tail is cut like the rest of the name.
    if (dot != std::string::npos && name.size() - dot <= 16)
      extension = name.substr(dot);
    name = CutUtf8(name.substr(0, name.size() - extension.size()),
                   kMaxFileNameBytes - extension.size()) +
           extension;
  }
  return name;
}

base::FilePath GenerateFileName(const GURL& url,
                                const std::string& content_disposition,
                                const std::string& referrer_charset,
                                const std::string& suggested_name,
                                const std::string& mime_type,
                                const std::string& default_name) {
  std::string name;
  if (!content_disposition.empty())
    name = SanitizeFileName(
        HttpContentDisposition(content_disposition).filename());
  if (name.empty()) name = SanitizeFileName(suggested_name);
  if (name.empty() && url.is_valid() && !url.SchemeIs("data") &&
      !url.SchemeIs("blob") && !url.SchemeIs("about")) {
    const std::string path = url.path();
    const size_t slash = path.rfind('/');
    const std::string segment =
        slash == std::string::npos ? path : path.substr(slash + 1);
    // Unescaping follows the split at the last slash, so an escaped slash stays inside the segment
    // and is turned into '_': "a%2F..%2Fb" gives "a_.._b".
    name = SanitizeFileName(base::UnescapeBinaryURLComponent(segment));
  }
  if (name.empty()) name = SanitizeFileName(default_name);
  if (name.empty()) name = "download";
  return base::FilePath(name);
}

}  // namespace net
