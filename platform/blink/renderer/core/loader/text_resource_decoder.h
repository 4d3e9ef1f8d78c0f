#ifndef BLINK_RENDERER_CORE_LOADER_TEXT_RESOURCE_DECODER_H_
#define BLINK_RENDERER_CORE_LOADER_TEXT_RESOURCE_DECODER_H_

#include <string>
#include <string_view>

namespace blink {

// Turns the bytes of a document, script or style sheet into the engine's
// UTF-8 text. The encoding is, in this order: the one a byte order mark
// names, the response's charset, for HTML a <meta charset> (or http-equiv
// content type) in the first 1024 bytes, else UTF-8. Known: UTF-8,
// UTF-16LE/BE and windows-1252 (with its aliases ISO-8859-1, US-ASCII,
// latin1); an unknown label counts as none. Malformed input becomes
// U+FFFD, never an error.
class TextResourceDecoder {
 public:
  enum class Encoding { kUTF8, kUTF16LE, kUTF16BE, kWindows1252 };

  struct Result {
    std::string text;
    Encoding encoding = Encoding::kUTF8;
  };

  static Result Decode(std::string_view bytes, const std::string& charset,
                       bool is_html);
  // The name documents report (document.characterSet).
  static const char* Name(Encoding encoding);
  // The encoding a label names; false for labels not known here.
  static bool FromLabel(std::string_view label, Encoding* encoding);
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LOADER_TEXT_RESOURCE_DECODER_H_
