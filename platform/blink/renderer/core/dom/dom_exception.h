/*
 * Declares a reference-counted exception object that holds just a name and a message. Both Create
 * overloads end in the private constructor, and the numeric code is worked out from the name when
 * asked for.
 */
#ifndef BLINK_RENDERER_CORE_DOM_DOM_EXCEPTION_H_
#define BLINK_RENDERER_CORE_DOM_DOM_EXCEPTION_H_

#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

// The script-visible exception the DOM throws (its prototype chains to
// Error.prototype).
class DOMException final : public ScriptWrappable {
 public:
  // Takes the name from the code's entry in the DOMExceptionName lookup.
  static scoped_refptr<DOMException> Create(DOMExceptionCode code,
                                            std::string message);
  // new DOMException(message, name)
  static scoped_refptr<DOMException> Create(std::string message,
                                            std::string name);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  const std::string& name() const { return name_; }
  const std::string& message() const { return message_; }
  // Searches by name on each call, as no code is stored.
  unsigned short code() const;

 private:
  // Private, so instances come from Create and start out owned by a scoped_refptr. Note the order:
  // name first, unlike the string overload of Create.
  DOMException(std::string name, std::string message);
  std::string name_;
  std::string message_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_DOM_EXCEPTION_H_
