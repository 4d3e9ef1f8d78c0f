/*
 * Builds DOM exceptions from either a code or a script-given name, and maps the name back to a
 * numeric legacy code on request.
 */
#include "blink/renderer/core/dom/dom_exception.h"

namespace blink {

DOMException::DOMException(std::string name, std::string message)
    : name_(std::move(name)), message_(std::move(message)) {}

scoped_refptr<DOMException> DOMException::Create(DOMExceptionCode code,
                                                 std::string message) {
  // Uses plain new because the constructor is private. The code itself is dropped here; only its
  // name is kept.
  return scoped_refptr<DOMException>(
      new DOMException(DOMExceptionName(code), std::move(message)));
}

scoped_refptr<DOMException> DOMException::Create(std::string message,
                                                 std::string name) {
  // The parameters arrive as message, name but the constructor takes name, message. Both are
  // strings, so the compiler would accept a swap.
  return scoped_refptr<DOMException>(
      new DOMException(std::move(name), std::move(message)));
}

// Tries the codes from 1 up to kNotAllowedError and returns the legacy code of the first whose
// name matches, so a script-made exception with a known name gets its code too. An enumerator
// placed after kNotAllowedError would not be searched.
unsigned short DOMException::code() const {
  for (int i = 1; i <= static_cast<int>(DOMExceptionCode::kNotAllowedError);
       ++i) {
    auto code = static_cast<DOMExceptionCode>(i);
    if (name_ == DOMExceptionName(code))
      return static_cast<unsigned short>(DOMExceptionLegacyCode(code));
  }
  // An unknown name, including an empty one that matches no code, yields 0.
  return 0;
}

}  // namespace blink
