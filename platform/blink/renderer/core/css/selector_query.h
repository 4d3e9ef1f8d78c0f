#ifndef BLINK_RENDERER_CORE_CSS_SELECTOR_QUERY_H_
#define BLINK_RENDERER_CORE_CSS_SELECTOR_QUERY_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory/scoped_refptr.h"

namespace blink {

class ContainerNode;
class Element;
class ExceptionState;
class Node;
struct ComplexSelector;

// A parsed selector list with the matching of querySelector(All),
// matches() and closest(). Invalid selectors throw SyntaxError. Matching
// walks ancestors and siblings iteratively; its recursion follows the
// selector, whose nesting (:not(:is(...))) is limited to kMaxNesting
// levels and whose chains of combinators to kMaxCompounds compounds (a
// longer selector is a SyntaxError).
class SelectorQuery {
 public:
  static constexpr int kMaxNesting = 32;
  static constexpr size_t kMaxCompounds = 256;

  // Parsed once and cached by text; null with a SyntaxError when invalid.
  static const SelectorQuery* Get(const std::string& selectors,
                                  ExceptionState& es);
  static std::unique_ptr<SelectorQuery> Parse(std::string_view selectors,
                                              std::string* error = nullptr);

  ~SelectorQuery();

  // `scope` is what :scope matches (the element itself for matches()).
  bool Matches(const Element& element, const Node* scope = nullptr) const;
  Element* Closest(Element& element) const;

  // For the cascade, the selectors of the list one by one.
  size_t size() const { return selectors_.size(); }
  // Ids, classes and types counted, packed as ids << 20 | classes << 10 |
  // types (each at most 1023), so that a larger number wins.
  uint32_t Specificity(size_t i) const;
  // The pseudo-element ("before", "after"...) the subject names, or "".
  std::string PseudoElement(size_t i) const;
  // Whether the match depends on more than the element's own attributes
  // and its ancestors': its state (:hover, :focus, :checked...) or the
  // elements after or inside it (:has(), :last-child, sibling
  // combinators).
  bool IsDynamic(size_t i) const;
  // What the subject must carry to match: its id, else a class, else its
  // tag (lower case); kNone when it names none of them.
  struct SubjectKey {
    enum Kind { kNone, kId, kClass, kTag } kind = kNone;
    std::string name;
  };
  SubjectKey KeyOf(size_t i) const;
  // Selector `i` against `element`, or against its `pseudo_element`
  // ("before", "after") when given.
  bool MatchesAt(size_t i, const Element& element,
                 const std::string* pseudo_element = nullptr) const;
  Element* QueryFirst(ContainerNode& root) const;
  std::vector<scoped_refptr<Node>> QueryAll(ContainerNode& root) const;

 private:
  SelectorQuery();
  std::vector<std::unique_ptr<ComplexSelector>> selectors_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_SELECTOR_QUERY_H_
