#ifndef BLINK_RENDERER_CORE_DOM_NODE_TRAVERSAL_OBJECTS_H_
#define BLINK_RENDERER_CORE_DOM_NODE_TRAVERSAL_OBJECTS_H_

// TreeWalker and NodeIterator: walks over a subtree that show the nodes of
// the kinds `what_to_show` names and that a filter (a script function or
// an object with acceptNode) accepts.

#include <cstdint>
#include <memory>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class ExceptionState;
class Node;

// The filter's answer.
enum class FilterResult : uint16_t { kAccept = 1, kReject = 2, kSkip = 3 };

// The script side of a filter (see bindings/core/custom).
class NodeFilterCondition {
 public:
  virtual ~NodeFilterCondition() = default;
  // The filter's answer; on a script exception `es` holds it.
  virtual uint16_t AcceptNode(Node& node, ExceptionState& es) = 0;
  virtual void Trace(ScriptWrappableVisitor& visitor) const = 0;
  // The filter as scripts gave it (for the `filter` attribute).
  virtual const class ScriptValueRef& value() const = 0;
};

// What the two have in common: the root, the kinds shown, the filter, and
// the flag that stops a filter from walking the same object again.
class NodeTraversal : public ScriptWrappable {
 public:
  Node* root() const { return root_.get(); }
  uint32_t whatToShow() const { return what_to_show_; }
  NodeFilterCondition* filter() const { return filter_.get(); }
  void Trace(ScriptWrappableVisitor& visitor) const override;

 protected:
  NodeTraversal(Node& root, uint32_t what_to_show,
                std::unique_ptr<NodeFilterCondition> filter);
  ~NodeTraversal() override;
  FilterResult Filter(Node& node, ExceptionState& es);

  scoped_refptr<Node> root_;
  uint32_t what_to_show_;
  std::unique_ptr<NodeFilterCondition> filter_;
  bool active_ = false;
};

class TreeWalker final : public NodeTraversal {
 public:
  static scoped_refptr<TreeWalker> Create(
      Node& root, uint32_t what_to_show,
      std::unique_ptr<NodeFilterCondition> filter);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  Node* currentNode() const { return current_.get(); }
  void setCurrentNode(Node* node) { current_ = node; }
  Node* parentNode(ExceptionState& es);
  Node* firstChild(ExceptionState& es);
  Node* lastChild(ExceptionState& es);
  Node* previousSibling(ExceptionState& es);
  Node* nextSibling(ExceptionState& es);
  Node* previousNode(ExceptionState& es);
  Node* nextNode(ExceptionState& es);

 private:
  using NodeTraversal::NodeTraversal;
  Node* TraverseChildren(bool first, ExceptionState& es);
  Node* TraverseSiblings(bool next, ExceptionState& es);

  scoped_refptr<Node> current_;
};

class NodeIterator final : public NodeTraversal {
 public:
  static scoped_refptr<NodeIterator> Create(
      Node& root, uint32_t what_to_show,
      std::unique_ptr<NodeFilterCondition> filter);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  Node* referenceNode() const { return reference_.get(); }
  bool pointerBeforeReferenceNode() const { return before_reference_; }
  Node* nextNode(ExceptionState& es);
  Node* previousNode(ExceptionState& es);
  void detach() {}

  // The removing steps, called by the tree before `node` leaves it.
  static void NodeWillBeRemoved(Node& node);

 private:
  NodeIterator(Node& root, uint32_t what_to_show,
               std::unique_ptr<NodeFilterCondition> filter);
  ~NodeIterator() override;
  Node* Traverse(bool next, ExceptionState& es);

  scoped_refptr<Node> reference_;
  bool before_reference_ = true;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_NODE_TRAVERSAL_OBJECTS_H_
