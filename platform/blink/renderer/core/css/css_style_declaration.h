#ifndef BLINK_RENDERER_CORE_CSS_CSS_STYLE_DECLARATION_H_
#define BLINK_RENDERER_CORE_CSS_CSS_STYLE_DECLARATION_H_

#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class Element;
class ExceptionState;

// element.style: the declarations of the style attribute. Values are kept
// as text (trimmed, parsed only enough to split declarations and read the
// !important flag); the layout layer parses them for real.
// getComputedStyle(): the same interface over the element's computed
// style, read from the layout each time and refusing changes.
class CSSStyleDeclaration final : public ScriptWrappable {
 public:
  explicit CSSStyleDeclaration(Element& element);
  static scoped_refptr<CSSStyleDeclaration> CreateComputed(Element& element);
  // A style sheet rule's declarations (rule.style): changes go to the rule.
  class RuleOwner {
   public:
    virtual void DeclarationsChanged() = 0;

   protected:
    virtual ~RuleOwner() = default;
  };
  static scoped_refptr<CSSStyleDeclaration> CreateForRule(
      RuleOwner* owner, const std::string& block);
  // The rule went away; the declarations stay readable and writable.
  void RuleGone() { rule_owner_ = nullptr; }
  bool IsComputed() const { return computed_; }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  std::string cssText() const;
  void setCssText(const std::string& text);
  unsigned length() const;
  std::string item(unsigned index) const;
  std::string getPropertyValue(const std::string& property) const;
  std::string getPropertyPriority(const std::string& property) const;
  void setProperty(const std::string& property, const std::string& value,
                   const std::string& priority, ExceptionState& es);
  std::string removeProperty(const std::string& property, ExceptionState& es);

  // Camel-case access (style.backgroundColor, style.cssFloat): the CSS name
  // for a script property name, or nullopt when it names no property.
  static std::optional<std::string> CSSPropertyName(const std::string& name);

  // Called by the element when the attribute changed.
  void AttributeChanged(const std::string& value);
  void OwnerGone() {}

 private:
  struct Declaration {
    std::string name;
    std::string value;
    bool important = false;
  };
  ~CSSStyleDeclaration() override;
  void Parse(const std::string& text);
  void Commit();
  static std::vector<Declaration> ParseDeclarations(const std::string& text);

  CSSStyleDeclaration(Element& element, bool computed);
  bool RefuseChange(const std::string& property, ExceptionState& es) const;

  CSSStyleDeclaration() = default;

  scoped_refptr<Element> element_;
  RuleOwner* rule_owner_ = nullptr;
  bool for_rule_ = false;
  std::vector<Declaration> declarations_;
  bool updating_ = false;
  const bool computed_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_CSS_STYLE_DECLARATION_H_
