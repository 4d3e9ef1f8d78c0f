#ifndef BLINK_RENDERER_CORE_DOM_DOM_STRINGS_H_
#define BLINK_RENDERER_CORE_DOM_DOM_STRINGS_H_

#include <string>
#include <string_view>
#include <vector>

// Strings of the document model are UTF-8 std::string; offsets that scripts
// see (CharacterData, splitText) are in UTF-16 code units and converted here.
namespace blink {

inline constexpr char kHTMLNamespace[] = "http://www.w3.org/1999/xhtml";
inline constexpr char kSVGNamespace[] = "http://www.w3.org/2000/svg";
inline constexpr char kMathMLNamespace[] = "http://www.w3.org/1998/Math/MathML";
inline constexpr char kXLinkNamespace[] = "http://www.w3.org/1999/xlink";
inline constexpr char kXMLNamespace[] = "http://www.w3.org/XML/1998/namespace";
inline constexpr char kXMLNSNamespace[] = "http://www.w3.org/2000/xmlns/";

inline bool IsHTMLSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// Splits on ASCII whitespace, dropping empty tokens.
std::vector<std::string> SplitOnAsciiWhitespace(std::string_view s);
std::string_view StripAsciiWhitespace(std::string_view s);
// Collapses runs of ASCII whitespace to one space and strips both ends.
std::string StripAndCollapseAsciiWhitespace(std::string_view s);

// The XML "Name" production (what createElement and setAttribute accept).
bool IsValidName(std::string_view name);
// A Name with at most one colon, neither first nor last.
bool IsValidQualifiedName(std::string_view name);

class ExceptionState;

// "Validate and extract": splits a qualified name into prefix and local
// name, throwing InvalidCharacterError or NamespaceError as the DOM does.
bool ValidateAndExtract(const std::string& ns, const std::string& qualified,
                        std::string* prefix, std::string* local,
                        ExceptionState& es);

// UTF-16 length of UTF-8 text, and the byte offset of a UTF-16 offset
// (clamped to the end; an offset inside a surrogate pair rounds down).
size_t Utf16Length(std::string_view utf8);
size_t Utf8OffsetOfUtf16(std::string_view utf8, size_t utf16_offset);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, uint32_t code_point);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_DOM_STRINGS_H_
