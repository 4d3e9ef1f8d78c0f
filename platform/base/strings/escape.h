#ifndef BASE_STRINGS_ESCAPE_H_
#define BASE_STRINGS_ESCAPE_H_

#include <stdint.h>

#include <string>
#include <string_view>

namespace base {

// Percent-encoding for URL components. Escapes use upper-case hex.

// For a value in a query string: everything except ASCII alphanumerics and
// !'()*-._~ is escaped; a space becomes '+' when `use_plus` is set,
// otherwise "%20".
std::string EscapeQueryParamValue(std::string_view text, bool use_plus);

// For a path: escapes controls, space, non-ASCII and "#%;<>?[\]^`{|},
// leaving '/' and the other path characters alone.
std::string EscapePath(std::string_view path);

// For application/x-www-form-urlencoded data. Like a query value but also
// leaves the characters that carry no meaning there (e.g. '/' and ':').
std::string EscapeUrlEncodedData(std::string_view path, bool use_plus);

// Everything but the RFC 3986 unreserved set (ALPHA DIGIT - . _ ~).
std::string EscapeAllExceptUnreserved(std::string_view text);

// Replaces < > & " ' with HTML character references.
std::string EscapeForHTML(std::string_view text);

class UnescapeRule {
 public:
  using Type = uint32_t;
  enum : Type {
    // Leaves the input as it is.
    NONE = 0,
    // Unescapes what cannot change how the URL is parsed or displayed:
    // printable ASCII except space, '#', '%', '/', '?' and '\', plus escaped
    // UTF-8 that decodes to safe, valid characters. Escaped control
    // characters are never unescaped.
    NORMAL = 1 << 0,
    // Also unescapes "%20".
    SPACES = 1 << 1,
    // Also unescapes '/' and '\'.
    PATH_SEPARATORS = 1 << 2,
    // Also unescapes '#', '%' and '?'.
    URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS = 1 << 3,
    // Turns a literal '+' into a space (form data).
    REPLACE_PLUS_WITH_SPACE = 1 << 4,
  };
};

// Unescapes according to `rules`; escapes that must stay (and malformed
// ones such as "%G0" or a trailing "%") are copied unchanged.
std::string UnescapeURLComponent(std::string_view escaped_text,
                                 UnescapeRule::Type rules);

// Unescapes every %XX, including controls and NUL, for data that is not
// shown to the user or parsed as a URL. Only REPLACE_PLUS_WITH_SPACE is
// honoured from `rules`.
std::string UnescapeBinaryURLComponent(
    std::string_view escaped_text,
    UnescapeRule::Type rules = UnescapeRule::NORMAL);

// Like UnescapeBinaryURLComponent, but fails (clearing `unescaped_text`)
// when an escape decodes to a control character (0x00-0x1F, so also CR and
// LF) or, if `fail_on_path_separators` is set, to '/' or '\'. Those
// characters are fine when they appear unescaped.
bool UnescapeBinaryURLComponentSafe(std::string_view escaped_text,
                                    bool fail_on_path_separators,
                                    std::string* unescaped_text);

}  // namespace base

#endif  // BASE_STRINGS_ESCAPE_H_
