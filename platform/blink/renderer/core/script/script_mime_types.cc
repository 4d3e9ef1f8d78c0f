/*
 * Classifies MIME types for script loading by reducing each string to its bare lower-case type,
 * then comparing that with fixed names or prefixes. An empty type matches neither test.
 */
#include "blink/renderer/core/script/script_mime_types.h"

#include <string>

#include "base/strings/string_util.h"

namespace blink {

namespace {

std::string Essence(std::string_view mime_type) {
  // Without a semicolon, find gives npos and substr keeps the whole string; ' Text/JavaScript ;
  // charset=utf-8' ends up as 'text/javascript'.
  std::string type = base::ToLowerASCII(mime_type.substr(0, mime_type.find(';')));
  size_t b = type.find_first_not_of(" \t\n\r\f");
  size_t e = type.find_last_not_of(" \t\n\r\f");
  return b == std::string::npos ? std::string() : type.substr(b, e - b + 1);
}

}  // namespace

bool IsJavaScriptMimeType(std::string_view mime_type) {
  static const char* const kTypes[] = {
      "application/ecmascript",   "application/javascript",
      "application/x-ecmascript", "application/x-javascript",
      "text/ecmascript",          "text/javascript",
      "text/javascript1.0",       "text/javascript1.1",
      "text/javascript1.2",       "text/javascript1.3",
      "text/javascript1.4",       "text/javascript1.5",
      "text/jscript",             "text/livescript",
      "text/x-ecmascript",        "text/x-javascript",
  };
  std::string type = Essence(mime_type);
  for (const char* known : kTypes) {
    if (type == known)
      return true;
  }
  return false;
}

bool IsBlockedClassicScriptMimeType(std::string_view mime_type) {
  std::string type = Essence(mime_type);
  // rfind from position 0 can match only at the start, which makes it a prefix test.
  return type.rfind("image/", 0) == 0 || type.rfind("audio/", 0) == 0 ||
         type.rfind("video/", 0) == 0 || type == "text/csv";
}

}  // namespace blink
