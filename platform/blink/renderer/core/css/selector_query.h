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
  Element* QueryFirst(ContainerNode& root) const;
  std::vector<scoped_refptr<Node>> QueryAll(ContainerNode& root) const;

 private:
  SelectorQuery();
  std::vector<std::unique_ptr<ComplexSelector>> selectors_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_SELECTOR_QUERY_H_
