/*
 * Declares the object through which scripts read and edit a space-separated attribute as a set:
 * reads use a cached token list, and edits are written back to the element's attribute.
 */
#ifndef BLINK_RENDERER_CORE_DOM_DOM_TOKEN_LIST_H_
#define BLINK_RENDERER_CORE_DOM_DOM_TOKEN_LIST_H_

#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class Element;
class ExceptionState;

// The ordered set of tokens of an attribute (classList, relList).
class DOMTokenList final : public ScriptWrappable {
 public:
  DOMTokenList(Element& element, std::string attribute);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  unsigned length() const;
  std::optional<std::string> item(unsigned index) const;
  bool contains(const std::string& token) const;
  void add(const std::vector<std::string>& tokens, ExceptionState& es);
  void remove(const std::vector<std::string>& tokens, ExceptionState& es);
  bool toggle(const std::string& token, std::optional<bool> force,
              ExceptionState& es);
  bool replace(const std::string& token, const std::string& new_token,
               ExceptionState& es);
  std::string value() const;
  void setValue(const std::string& value);

  // Just marks the cache stale, so several attribute changes in a row cost one parse at the next
  // read.
  void AttributeChanged() { dirty_ = true; }
  void OwnerGone() {}

 private:
  ~DOMTokenList() override;
  const std::vector<std::string>& Tokens() const;
  void Update(const std::vector<std::string>& tokens);
  bool Validate(const std::string& token, ExceptionState& es) const;

  // Keeps the element alive while script holds the list. The element points back without a
  // reference, so the two form no cycle.
  scoped_refptr<Element> element_;
  std::string attribute_;
  // The cache is mutable because const readers refill it; starting as dirty makes the first read
  // parse the attribute.
  mutable bool dirty_ = true;
  mutable std::vector<std::string> tokens_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_DOM_TOKEN_LIST_H_
