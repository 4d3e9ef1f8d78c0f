#ifndef BLINK_RENDERER_CORE_DOM_NODE_H_
#define BLINK_RENDERER_CORE_DOM_NODE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class ContainerNode;
class Document;
class Element;
class ExceptionState;
class NodeList;
class ShadowRoot;
class Text;
struct MutationObserverRegistration;

struct GetRootNodeOptions {
  bool composed = false;
};

// An argument of append(), prepend(), before(), after(), replaceWith()...
using NodeOrString = std::variant<scoped_refptr<Node>, std::string>;

// A node of the document tree. Children are owned by their parent (one
// reference each); see ScriptWrappable for how scripts keep nodes alive.
// Every algorithm over a subtree is iterative: trees can be arbitrarily
// deep (a script can nest 100,000 elements) and nothing may overflow the
// stack, not even freeing them.
class Node : public EventTarget {
 public:
  enum NodeType {
    kElementNode = 1,
    kAttributeNode = 2,
    kTextNode = 3,
    kCdataSectionNode = 4,
    kProcessingInstructionNode = 7,
    kCommentNode = 8,
    kDocumentNode = 9,
    kDocumentTypeNode = 10,
    kDocumentFragmentNode = 11,
  };

  enum DocumentPosition : uint16_t {
    kDocumentPositionDisconnected = 0x01,
    kDocumentPositionPreceding = 0x02,
    kDocumentPositionFollowing = 0x04,
    kDocumentPositionContains = 0x08,
    kDocumentPositionContainedBy = 0x10,
    kDocumentPositionImplementationSpecific = 0x20,
  };

  virtual NodeType getNodeType() const = 0;
  virtual std::string nodeName() const = 0;
  virtual std::optional<std::string> nodeValue() const { return std::nullopt; }
  virtual void setNodeValue(const std::optional<std::string>& value) {}

  bool IsNode() const final { return true; }
  uint16_t NodeTypeForBindings() const { return getNodeType(); }
  Node* ToNode() override { return this; }

  bool IsElementNode() const { return getNodeType() == kElementNode; }
  bool IsTextNode() const { return getNodeType() == kTextNode; }
  bool IsCommentNode() const { return getNodeType() == kCommentNode; }
  bool IsDocumentNode() const { return getNodeType() == kDocumentNode; }
  bool IsDocumentFragment() const {
    return getNodeType() == kDocumentFragmentNode;
  }
  bool IsCharacterDataNode() const {
    NodeType t = getNodeType();
    return t == kTextNode || t == kCommentNode || t == kCdataSectionNode ||
           t == kProcessingInstructionNode;
  }
  virtual bool IsContainerNode() const { return false; }
  virtual bool IsShadowRoot() const { return false; }
  virtual bool IsHTMLElement() const { return false; }

  // Tree accessors.
  ContainerNode* parentNode() const { return parent_; }
  Element* parentElement() const;
  Node* previousSibling() const { return previous_; }
  Node* nextSibling() const { return next_; }
  Node* firstChild() const { return first_child_; }
  Node* lastChild() const { return last_child_; }
  bool hasChildNodes() const { return first_child_ != nullptr; }
  unsigned CountChildren() const;
  // The index among the parent's children.
  unsigned NodeIndex() const;

  // The node document. A document is its own node document.
  Document& GetDocument() const { return *document_; }
  Document* ownerDocument() const;
  bool isConnected() const { return connected_; }
  bool IsInShadowTree() const;
  ShadowRoot* ContainingShadowRoot() const;
  // The root of the tree; with `composed`, across shadow roots to the host's
  // root.
  Node& TreeRoot() const;
  Node* getRootNode(bool composed) const;
  Node* getRootNode(const GetRootNodeOptions& options) const {
    return getRootNode(options.composed);
  }
  // The shadow host when this is a shadow root, else null; for a template's
  // content fragment, its template.
  virtual Element* OwnerHost() const { return nullptr; }

  std::optional<std::string> textContent() const;
  // Concatenated data of the Text descendants, in tree order.
  std::string DescendantTextContent() const;
  void setTextContent(const std::optional<std::string>& text);

  scoped_refptr<NodeList> childNodes();

  // Mutation, with the DOM's validity checks.
  Node* insertBefore(Node* node, Node* child, ExceptionState& es);
  Node* appendChild(Node* node, ExceptionState& es);
  Node* replaceChild(Node* node, Node* child, ExceptionState& es);
  Node* removeChild(Node* child, ExceptionState& es);
  void normalize();

  // ChildNode / ParentNode mixins.
  void before(std::vector<NodeOrString> nodes, ExceptionState& es);
  void after(std::vector<NodeOrString> nodes, ExceptionState& es);
  void replaceWith(std::vector<NodeOrString> nodes, ExceptionState& es);
  void remove();
  void prepend(std::vector<NodeOrString> nodes, ExceptionState& es);
  void append(std::vector<NodeOrString> nodes, ExceptionState& es);
  void replaceChildren(std::vector<NodeOrString> nodes, ExceptionState& es);

  scoped_refptr<Node> cloneNode(bool deep, ExceptionState& es) const;
  bool isEqualNode(const Node* other) const;
  bool isSameNode(const Node* other) const { return other == this; }
  bool contains(const Node* other) const;
  // Inclusive ancestor in the flat sense: across shadow roots to hosts.
  bool IsShadowIncludingInclusiveAncestorOf(const Node& other) const;
  // The same answer, fast for leaves.
  bool MayBeHostIncludingAncestorOf(const Node& other) const;
  // Whether this node hosts a shadow tree or template content.
  virtual bool OwnsOtherTrees() const { return false; }
  uint16_t compareDocumentPosition(const Node* other) const;
  std::optional<std::string> lookupNamespaceURI(
      const std::optional<std::string>& prefix) const;
  bool isDefaultNamespace(const std::optional<std::string>& ns) const;

  // Tree order traversal helpers (within this node's tree).
  Node* NextInPreOrder(const Node* stay_within = nullptr) const;
  Node* NextInPreOrderSkippingChildren(const Node* stay_within = nullptr) const;
  Node* PreviousInPreOrder() const;

  // Event path parent ("get the parent").
  EventTarget* GetParentForEvent(Event& event) override;

  // Per-node mutation observer registrations.
  std::vector<MutationObserverRegistration>* mutation_observer_registry() {
    return mutation_observers_.get();
  }
  std::vector<MutationObserverRegistration>& EnsureMutationObserverRegistry();

  void Trace(ScriptWrappableVisitor& visitor) const override;

  // Dirty state for style and layout, read and cleared by the layout layer.
  bool NeedsStyleRecalc() const { return needs_style_recalc_; }
  bool ChildNeedsStyleRecalc() const { return child_needs_style_recalc_; }
  void SetNeedsStyleRecalc();
  void ClearNeedsStyleRecalc() {
    needs_style_recalc_ = false;
    child_needs_style_recalc_ = false;
  }

  // Internal mutation primitives (no validity checks, no events). Used by
  // the parser and by the checked operations.
  void InsertChildBefore(scoped_refptr<Node> child, Node* ref,
                         bool suppress_observers = false);
  void RemoveChildNode(Node& child, bool suppress_observers = false);
  void RemoveAllChildren(bool suppress_observers = false);

  // Called on the parent after its children changed.
  virtual void ChildrenChanged() {}

  // Replaces all children with `node` (or nothing), as one mutation.
  void ReplaceAll(scoped_refptr<Node> node);

  // Visits `root` and its shadow-including descendants in tree order
  // (iteratively). `visit` must not change the tree.
  static void ForEachShadowIncludingInclusiveDescendant(
      Node& root, const std::function<void(Node&)>& visit);

  // Used by Document when adopting.
  void SetDocumentRecursively(Document& document);

 protected:
  explicit Node(Document* document);
  ~Node() override;
  void Dispose() final;

  // Clones this node alone (no children) into `document`.
  virtual scoped_refptr<Node> CloneShallow(Document& document) const = 0;

  // Called after this node became part of the tree at `insertion_point`
  // (its parent or an ancestor); `connected` changed already.
  virtual void InsertedInto(ContainerNode& insertion_point) {}
  virtual void RemovedFrom(ContainerNode& insertion_point) {}
  virtual void DidMoveToNewDocument(Document& old_document) {}
  // Before deletion in Dispose(): hands nodes this one owns outside its
  // child list (shadow root, template content) to `dying` when this was
  // their last reference. Returns false to keep the object for now.
  virtual bool PrepareForDestruction(std::vector<Node*>& dying) {
    return true;
  }
  // Extra parts of an equality test (attributes, data...).
  virtual bool IsEqualShallow(const Node& other) const { return true; }

  friend class Document;
  friend class Element;

 private:
  friend class ContainerNode;
  void PreInsertionValidity(Node& node, Node* child, ExceptionState& es) const;
  void ReplaceValidity(Node& node, Node& child, ExceptionState& es) const;
  void CheckValidity(Node& node, Node* child, bool replace,
                     ExceptionState& es) const;
  scoped_refptr<Node> ConvertNodesIntoNode(std::vector<NodeOrString> nodes,
                                           ExceptionState& es);
  Node* InsertChecked(Node& node, Node* child, ExceptionState& es);
  void NotifyInserted(Node& child);
  void NotifyRemoved(Node& child);

  Document* document_;
  ContainerNode* parent_ = nullptr;
  Node* previous_ = nullptr;
  Node* next_ = nullptr;
  Node* first_child_ = nullptr;
  Node* last_child_ = nullptr;
  bool connected_ = false;
  bool needs_style_recalc_ = true;
  bool child_needs_style_recalc_ = false;
  std::unique_ptr<std::vector<MutationObserverRegistration>> mutation_observers_;
  // Not owned: the list owns this node and clears the pointer when it goes.
  NodeList* child_nodes_ = nullptr;
  friend class ChildNodeList;
};

// The nodes that may have children: elements, documents, fragments.
class ContainerNode : public Node {
 public:
  bool IsContainerNode() const final { return true; }

  // ParentNode mixin.
  scoped_refptr<class HTMLCollection> children();
  Element* firstElementChild() const;
  Element* lastElementChild() const;
  unsigned childElementCount() const;

  Element* querySelector(const std::string& selectors, ExceptionState& es);
  scoped_refptr<NodeList> querySelectorAll(const std::string& selectors,
                                           ExceptionState& es);
  scoped_refptr<class HTMLCollection> getElementsByTagName(
      const std::string& name);
  scoped_refptr<class HTMLCollection> getElementsByClassName(
      const std::string& names);
  // Tree-order search for an id (used where no index exists).
  Element* FindElementById(const std::string& id) const;

  void Trace(ScriptWrappableVisitor& visitor) const override;

 protected:
  using Node::Node;

 private:
  friend class HTMLCollection;
  // Live collections made for this node, so repeated calls give the same
  // object. Not owned: each collection owns its root and unregisters itself.
  std::vector<class HTMLCollection*> collections_;
};

// Downcasts checked by node type.
template <typename T>
T* To(Node* node);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_NODE_H_
