#include "blink/renderer/core/dom/node.h"

#include <algorithm>
#include <utility>

#include "base/check.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/mutation_observer.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/dom/range.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

Node::Node(Document* document) : document_(document) {
  if (document_ && document_ != static_cast<Node*>(this))
    document_->GuardRef();
}

Node::~Node() {
  DCHECK(!parent_);
  DCHECK(!first_child_);
  if (mutation_observers_) {
    for (auto& registration : *mutation_observers_)
      registration.observer->NodeGone(this);
  }
  if (document_ && document_ != static_cast<Node*>(this))
    document_->GuardRelease();
}

void Node::Dispose() {
  // Frees the subtree without recursion: children whose last reference was
  // their parent's go on the work list.
  std::vector<Node*> dying{this};
  while (!dying.empty()) {
    Node* node = dying.back();
    dying.pop_back();
    if (!node->PrepareForDestruction(dying))
      continue;
    for (Node* child = node->first_child_; child;) {
      Node* next = child->next_;
      child->parent_ = nullptr;
      child->previous_ = nullptr;
      child->next_ = nullptr;
      if (child->ReleaseWithoutDispose())
        dying.push_back(child);
      child = next;
    }
    node->first_child_ = nullptr;
    node->last_child_ = nullptr;
    delete node;
  }
}

Element* Node::parentElement() const {
  return parent_ && parent_->IsElementNode() ? static_cast<Element*>(parent_)
                                             : nullptr;
}

unsigned Node::CountChildren() const {
  unsigned n = 0;
  for (Node* c = first_child_; c; c = c->next_)
    ++n;
  return n;
}

unsigned Node::NodeIndex() const {
  unsigned n = 0;
  for (Node* c = previous_; c; c = c->previous_)
    ++n;
  return n;
}

Document* Node::ownerDocument() const {
  return IsDocumentNode() ? nullptr : document_;
}

bool Node::IsInShadowTree() const {
  return TreeRoot().IsShadowRoot();
}

ShadowRoot* Node::ContainingShadowRoot() const {
  Node& root = TreeRoot();
  return root.IsShadowRoot() ? static_cast<ShadowRoot*>(&root) : nullptr;
}

Node& Node::TreeRoot() const {
  const Node* node = this;
  while (node->parent_)
    node = node->parent_;
  return const_cast<Node&>(*node);
}

Node* Node::getRootNode(bool composed) const {
  Node* root = &TreeRoot();
  while (composed && root->IsShadowRoot())
    root = &root->OwnerHost()->TreeRoot();
  return root;
}

std::optional<std::string> Node::textContent() const {
  switch (getNodeType()) {
    case kDocumentNode:
    case kDocumentTypeNode:
      return std::nullopt;
    case kElementNode:
    case kDocumentFragmentNode:
      return DescendantTextContent();
    default:
      return nodeValue();
  }
}

std::string Node::DescendantTextContent() const {
  std::string out;
  for (Node* n = first_child_; n; n = n->NextInPreOrder(this)) {
    if (n->IsTextNode())
      out += static_cast<Text*>(n)->data();
  }
  return out;
}

void Node::setTextContent(const std::optional<std::string>& text) {
  switch (getNodeType()) {
    case kDocumentNode:
    case kDocumentTypeNode:
      return;
    case kElementNode:
    case kDocumentFragmentNode: {
      scoped_refptr<Node> node;
      if (text && !text->empty())
        node = GetDocument().createTextNode(*text);
      ReplaceAll(std::move(node));
      return;
    }
    default:
      setNodeValue(text.value_or(""));
  }
}

scoped_refptr<NodeList> Node::childNodes() {
  if (!child_nodes_)
    child_nodes_ = new ChildNodeList(*this);
  return scoped_refptr<NodeList>(child_nodes_);
}

std::vector<MutationObserverRegistration>&
Node::EnsureMutationObserverRegistry() {
  if (!mutation_observers_) {
    mutation_observers_ =
        std::make_unique<std::vector<MutationObserverRegistration>>();
  }
  return *mutation_observers_;
}

void Node::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  if (child_nodes_)
    visitor.Trace(child_nodes_);
  if (mutation_observers_) {
    for (const auto& registration : *mutation_observers_)
      visitor.Trace(registration.observer.get());
  }
}

void ContainerNode::Trace(ScriptWrappableVisitor& visitor) const {
  Node::Trace(visitor);
  for (HTMLCollection* collection : collections_)
    visitor.Trace(collection);
}

void Node::SetNeedsStyleRecalc() {
  needs_style_recalc_ = true;
  // A shadow tree is laid out in its host's place: marks go on to the host.
  auto up = [](Node* n) -> Node* {
    if (n->parent_) return n->parent_;
    return n->IsShadowRoot() ? static_cast<ShadowRoot*>(n)->host() : nullptr;
  };
  for (Node* n = up(this); n && !n->child_needs_style_recalc_; n = up(n))
    n->child_needs_style_recalc_ = true;
  GetDocument().ScheduleLayoutUpdate();
}

// --- traversal ----------------------------------------------------------------

Node* Node::NextInPreOrder(const Node* stay_within) const {
  if (first_child_)
    return first_child_;
  return NextInPreOrderSkippingChildren(stay_within);
}

Node* Node::NextInPreOrderSkippingChildren(const Node* stay_within) const {
  for (const Node* n = this; n; n = n->parent_) {
    if (n == stay_within)
      return nullptr;
    if (n->next_)
      return n->next_;
  }
  return nullptr;
}

Node* Node::PreviousInPreOrder() const {
  if (!previous_)
    return parent_;
  Node* n = previous_;
  while (n->last_child_)
    n = n->last_child_;
  return n;
}

bool Node::contains(const Node* other) const {
  for (const Node* n = other; n; n = n->parent_) {
    if (n == this)
      return true;
  }
  return false;
}

bool Node::IsShadowIncludingInclusiveAncestorOf(const Node& other) const {
  const Node* n = &other;
  while (n) {
    if (n == this)
      return true;
    if (n->parent_) {
      n = n->parent_;
    } else {
      n = n->OwnerHost();
    }
  }
  return false;
}

bool Node::MayBeHostIncludingAncestorOf(const Node& other) const {
  // A node without children, shadow tree or template content can only be
  // its own ancestor: spares the walk up a deep tree on every append.
  if (!first_child_ && !OwnsOtherTrees())
    return this == &other;
  return IsShadowIncludingInclusiveAncestorOf(other);
}

uint16_t Node::compareDocumentPosition(const Node* other) const {
  if (!other || other == this)
    return 0;
  const Node* node1 = other;
  const Node* node2 = this;
  // Attributes compare through their elements.
  const Node* attr1 = nullptr;
  const Node* attr2 = nullptr;
  if (node1->getNodeType() == kAttributeNode) {
    attr1 = node1;
    node1 = static_cast<const Attr*>(node1)->ownerElement();
  }
  if (node2->getNodeType() == kAttributeNode) {
    attr2 = node2;
    node2 = static_cast<const Attr*>(node2)->ownerElement();
    if (attr1 && node1 && node2 == node1) {
      for (const Attribute& a :
           static_cast<const Element*>(node2)->attributes_vector()) {
        if (a.Matches(*static_cast<const Attr*>(attr1)))
          return kDocumentPositionImplementationSpecific |
                 kDocumentPositionPreceding;
        if (a.Matches(*static_cast<const Attr*>(attr2)))
          return kDocumentPositionImplementationSpecific |
                 kDocumentPositionFollowing;
      }
    }
  }
  auto disconnected = [&] {
    uint16_t dir = reinterpret_cast<uintptr_t>(node1) <
                           reinterpret_cast<uintptr_t>(node2)
                       ? kDocumentPositionPreceding
                       : kDocumentPositionFollowing;
    return static_cast<uint16_t>(kDocumentPositionDisconnected |
                                 kDocumentPositionImplementationSpecific |
                                 dir);
  };
  if (!node1 || !node2 || &node1->TreeRoot() != &node2->TreeRoot())
    return disconnected();
  if (!attr1 && node1->contains(node2) && node1 != node2)
    return kDocumentPositionContains | kDocumentPositionPreceding;
  if (!attr2 && node2->contains(node1) && node1 != node2)
    return kDocumentPositionContainedBy | kDocumentPositionFollowing;
  if (node1 == node2)
    return attr1 ? kDocumentPositionPreceding : kDocumentPositionFollowing;
  // Compare the positions of the ancestors just below the common one.
  std::vector<const Node*> chain1, chain2;
  for (const Node* n = node1; n; n = n->parent_)
    chain1.push_back(n);
  for (const Node* n = node2; n; n = n->parent_)
    chain2.push_back(n);
  size_t i1 = chain1.size(), i2 = chain2.size();
  while (i1 > 0 && i2 > 0 && chain1[i1 - 1] == chain2[i2 - 1]) {
    --i1;
    --i2;
  }
  const Node* child1 = chain1[i1 - 1];
  const Node* child2 = chain2[i2 - 1];
  for (const Node* n = child2->next_; n; n = n->next_) {
    if (n == child1)
      return kDocumentPositionFollowing;
  }
  return kDocumentPositionPreceding;
}

std::optional<std::string> Node::lookupNamespaceURI(
    const std::optional<std::string>& prefix_arg) const {
  std::optional<std::string> prefix = prefix_arg;
  if (prefix && prefix->empty())
    prefix.reset();
  const Node* node = this;
  switch (getNodeType()) {
    case kDocumentNode:
      node = static_cast<const Document*>(this)->documentElement();
      break;
    case kDocumentTypeNode:
    case kDocumentFragmentNode:
      return std::nullopt;
    case kAttributeNode:
      node = static_cast<const Attr*>(this)->ownerElement();
      break;
    case kElementNode:
      break;
    default:
      node = parentElement();
  }
  for (; node; node = node->parentElement()) {
    if (!node->IsElementNode())
      break;
    const Element* e = static_cast<const Element*>(node);
    if (!e->namespaceURI().empty() &&
        (prefix ? e->prefix() == *prefix : e->prefix().empty()))
      return e->namespaceURI();
    for (const Attribute& a : e->attributes_vector()) {
      if (a.namespace_uri != kXMLNSNamespace)
        continue;
      bool match = prefix ? (a.prefix == "xmlns" && a.local_name == *prefix)
                          : (a.prefix.empty() && a.local_name == "xmlns");
      if (match) {
        if (a.value.empty())
          return std::nullopt;
        return a.value;
      }
    }
  }
  return std::nullopt;
}

bool Node::isDefaultNamespace(const std::optional<std::string>& ns) const {
  std::optional<std::string> wanted = ns;
  if (wanted && wanted->empty())
    wanted.reset();
  return lookupNamespaceURI(std::nullopt) == wanted;
}

// --- equality and cloning ---------------------------------------------------

bool Node::isEqualNode(const Node* other) const {
  if (!other)
    return false;
  // Walk both trees in step.
  const Node* a = this;
  const Node* b = other;
  while (true) {
    if (a->getNodeType() != b->getNodeType() || !a->IsEqualShallow(*b) ||
        a->CountChildren() != b->CountChildren())
      return false;
    if (a->first_child_) {
      a = a->first_child_;
      b = b->first_child_;
      continue;
    }
    while (a != this && !a->next_) {
      a = a->parent_;
      b = b->parent_;
    }
    if (a == this)
      return true;
    a = a->next_;
    b = b->next_;
  }
}

scoped_refptr<Node> Node::cloneNode(bool deep, ExceptionState& es) const {
  if (IsShadowRoot()) {
    es.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                         "ShadowRoot nodes are not clonable.");
    return nullptr;
  }
  Document& document = GetDocument();
  scoped_refptr<Node> root = CloneShallow(
      IsDocumentNode() ? *static_cast<Document*>(const_cast<Node*>(this))
                       : document);
  if (!deep)
    return root;
  // Pairs of (source parent, clone parent), walked iteratively.
  struct Item {
    const Node* source;
    Node* clone;
  };
  std::vector<Item> stack{{this, root.get()}};
  // A template's clone gets a copy of its content as well.
  auto push_template_content = [&](const Node* source, Node* clone) {
    if (source->IsElementNode() &&
        static_cast<const Element*>(source)->HasTagName("template")) {
      stack.push_back(
          {static_cast<const HTMLTemplateElement*>(source)->content(),
           static_cast<HTMLTemplateElement*>(clone)->content()});
    }
  };
  push_template_content(this, root.get());
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    Document& target_doc = item.clone->IsDocumentNode()
                               ? *static_cast<Document*>(item.clone)
                               : item.clone->GetDocument();
    for (Node* child = item.source->first_child_; child; child = child->next_) {
      scoped_refptr<Node> copy = child->CloneShallow(target_doc);
      Node* copy_ptr = copy.get();
      item.clone->InsertChildBefore(std::move(copy), nullptr, true);
      if (child->first_child_)
        stack.push_back({child, copy_ptr});
      push_template_content(child, copy_ptr);
    }
  }
  return root;
}

// --- mutation ----------------------------------------------------------------

namespace {

bool IsDocumentTypeNode(const Node& n) {
  return n.getNodeType() == Node::kDocumentTypeNode;
}

}  // namespace

void Node::PreInsertionValidity(Node& node, Node* child,
                                ExceptionState& es) const {
  CheckValidity(node, child, false, es);
}

void Node::ReplaceValidity(Node& node, Node& child, ExceptionState& es) const {
  CheckValidity(node, &child, true, es);
}

// The DOM's "ensure pre-insertion validity" (child: the reference node) and
// its replace variant (child: the node being replaced).
void Node::CheckValidity(Node& node, Node* child, bool replace,
                         ExceptionState& es) const {
  NodeType parent_type = getNodeType();
  if (parent_type != kDocumentNode && parent_type != kDocumentFragmentNode &&
      parent_type != kElementNode) {
    es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError,
                         "This node type does not support this method.");
    return;
  }
  if (node.MayBeHostIncludingAncestorOf(*this)) {
    es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError,
                         "The new child element contains the parent.");
    return;
  }
  if (child && child->parent_ != this) {
    es.ThrowDOMException(
        DOMExceptionCode::kNotFoundError,
        replace ? "The node to be replaced is not a child of this node."
                : "The node before which the new node is to be inserted is "
                  "not a child of this node.");
    return;
  }
  NodeType type = node.getNodeType();
  if (type == kDocumentNode || type == kAttributeNode ||
      (type == kTextNode && parent_type == kDocumentNode) ||
      (type == kDocumentTypeNode && parent_type != kDocumentNode)) {
    es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError,
                         "Nodes of type '" + node.nodeName() +
                             "' may not be inserted inside nodes of type '" +
                             nodeName() + "'.");
    return;
  }
  if (parent_type != kDocumentNode)
    return;
  // Element and doctype children other than the one being replaced.
  auto has_child_of_type = [&](NodeType t) {
    for (Node* c = first_child_; c; c = c->next_) {
      if (c->getNodeType() == t && !(replace && c == child))
        return true;
    }
    return false;
  };
  auto doctype_after_child = [&] {
    for (Node* n = child ? child->next_ : nullptr; n; n = n->next_) {
      if (IsDocumentTypeNode(*n))
        return true;
    }
    return false;
  };
  auto element_before_child = [&] {
    for (Node* n = child ? child->previous_ : nullptr; n; n = n->previous_) {
      if (n->IsElementNode())
        return true;
    }
    return false;
  };
  // Inserting before a doctype puts an element in front of it.
  bool child_is_doctype = !replace && child && IsDocumentTypeNode(*child);
  const char* only_one = "Only one element on document allowed.";
  unsigned elements = type == kElementNode ? 1 : 0;
  if (type == kDocumentFragmentNode) {
    for (Node* c = node.first_child_; c; c = c->next_) {
      if (c->IsElementNode()) {
        ++elements;
      } else if (c->IsTextNode()) {
        es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError,
                             "Nodes of type '#text' may not be inserted "
                             "inside nodes of type '#document'.");
        return;
      }
    }
  }
  if (elements > 1 ||
      (elements == 1 && (has_child_of_type(kElementNode) ||
                         child_is_doctype || doctype_after_child()))) {
    es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError, only_one);
    return;
  }
  if (type == kDocumentTypeNode &&
      (has_child_of_type(kDocumentTypeNode) || element_before_child() ||
       (!child && has_child_of_type(kElementNode)))) {
    es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError,
                         "Only one doctype on document allowed.");
  }
}

void Node::InsertChildBefore(scoped_refptr<Node> child_ref, Node* ref,
                             bool suppress_observers) {
  Node* child = child_ref.get();
  DCHECK(!child->parent_);
  DCHECK(!ref || ref->parent_ == this);
  if (&child->GetDocument() != &GetDocument() && !child->IsDocumentNode()) {
    Document& target = IsDocumentNode() ? *static_cast<Document*>(this)
                                        : GetDocument();
    if (&child->GetDocument() != &target)
      target.AdoptNode(*child);
  }
  // The parent's reference.
  child_ref->AddRef();
  child->parent_ = static_cast<ContainerNode*>(this);
  if (ref) {
    child->next_ = ref;
    child->previous_ = ref->previous_;
    if (ref->previous_)
      ref->previous_->next_ = child;
    else
      first_child_ = child;
    ref->previous_ = child;
  } else {
    child->previous_ = last_child_;
    if (last_child_)
      last_child_->next_ = child;
    else
      first_child_ = child;
    last_child_ = child;
  }
  GetDocument().DomTreeChanged();
  if (child->IsElementNode() || child->firstChild())
    GetDocument().ElementTreeChanged();
  if (MarkingBarriers::subtree_inserted)
    MarkingBarriers::subtree_inserted(child);
  NotifyInserted(*child);
  Range::NodeInserted(*child);
  if (!suppress_observers)
    ChildrenChanged();
}

void Node::ForEachShadowIncludingInclusiveDescendant(
    Node& root, const std::function<void(Node&)>& visit) {
  // Tree order, with each host's shadow root before its children.
  std::vector<Node*> stack{&root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    visit(*n);
    for (Node* c = n->last_child_; c; c = c->previous_)
      stack.push_back(c);
    if (n->IsElementNode()) {
      if (ShadowRoot* shadow = static_cast<Element*>(n)->shadowRoot())
        stack.push_back(shadow);
    }
  }
}

void Node::NotifyInserted(Node& child) {
  ContainerNode& insertion_point = *static_cast<ContainerNode*>(this);
  bool connect = connected_;
  ForEachShadowIncludingInclusiveDescendant(child, [&](Node& n) {
    n.connected_ = connect;
    n.InsertedInto(insertion_point);
  });
  child.SetNeedsStyleRecalc();
}

void Node::RemoveChildNode(Node& child, bool suppress_observers) {
  DCHECK(child.parent_ == this);
  GetDocument().NodeWillBeRemoved(child);
  if (child.previous_)
    child.previous_->next_ = child.next_;
  else
    first_child_ = child.next_;
  if (child.next_)
    child.next_->previous_ = child.previous_;
  else
    last_child_ = child.previous_;
  child.parent_ = nullptr;
  child.previous_ = nullptr;
  child.next_ = nullptr;
  GetDocument().DomTreeChanged();
  if (child.IsElementNode() || child.firstChild())
    GetDocument().ElementTreeChanged();
  // Keep the child alive through the removal steps.
  scoped_refptr<Node> protect(&child);
  child.Release();
  NotifyRemoved(child);
  if (!suppress_observers)
    ChildrenChanged();
  SetNeedsStyleRecalc();
}

void Node::NotifyRemoved(Node& child) {
  ContainerNode& insertion_point = *static_cast<ContainerNode*>(this);
  ForEachShadowIncludingInclusiveDescendant(child, [&](Node& n) {
    n.connected_ = false;
    n.RemovedFrom(insertion_point);
  });
}

void Node::RemoveAllChildren(bool suppress_observers) {
  while (last_child_)
    RemoveChildNode(*last_child_, true);
  if (!suppress_observers)
    ChildrenChanged();
}

Node* Node::InsertChecked(Node& node, Node* child, ExceptionState& es) {
  // Reference child: if it is the node itself, the node's next sibling.
  Node* ref = child;
  if (ref == &node)
    ref = node.next_;
  scoped_refptr<Node> protect(&node);
  scoped_refptr<Node> protect_ref(ref);
  std::vector<scoped_refptr<Node>> nodes;
  if (node.IsDocumentFragment()) {
    for (Node* c = node.first_child_; c; c = c->next_)
      nodes.emplace_back(c);
    if (!nodes.empty()) {
      MutationObserver::QueueChildList(node, {}, nodes, nullptr, nullptr);
      for (auto& n : nodes) {
        MutationObserver::AddTransientRegistrations(*n, node);
        node.RemoveChildNode(*n, true);
      }
      node.ChildrenChanged();
    }
  } else {
    nodes.emplace_back(&node);
    if (ContainerNode* old_parent = node.parent_) {
      Node* prev = node.previous_;
      Node* next = node.next_;
      MutationObserver::QueueChildList(*old_parent, {}, {&node}, prev, next);
      MutationObserver::AddTransientRegistrations(node, *old_parent);
      old_parent->RemoveChildNode(node);
    }
  }
  if (nodes.empty())
    return &node;
  // A custom ordering check: the reference may have moved with the node.
  if (ref && ref->parent_ != this)
    ref = nullptr;
  Node* previous = ref ? ref->previous_ : last_child_;
  for (auto& n : nodes)
    InsertChildBefore(n, ref, true);
  MutationObserver::QueueChildList(*this, nodes, {}, previous, ref);
  ChildrenChanged();
  return &node;
}

Node* Node::insertBefore(Node* node, Node* child, ExceptionState& es) {
  if (!node) {
    es.ThrowTypeError("parameter 1 is not of type 'Node'.");
    return nullptr;
  }
  PreInsertionValidity(*node, child, es);
  if (es.HadException())
    return nullptr;
  return InsertChecked(*node, child, es);
}

Node* Node::appendChild(Node* node, ExceptionState& es) {
  return insertBefore(node, nullptr, es);
}

Node* Node::replaceChild(Node* node, Node* child, ExceptionState& es) {
  if (!node || !child) {
    es.ThrowTypeError(std::string("parameter ") + (node ? "2" : "1") +
                      " is not of type 'Node'.");
    return nullptr;
  }
  ReplaceValidity(*node, *child, es);
  if (es.HadException())
    return nullptr;
  scoped_refptr<Node> protect_child(child);
  scoped_refptr<Node> protect_node(node);
  Node* ref = child->next_;
  if (ref == node)
    ref = node->next_;
  Node* previous = child->previous_;
  if (previous == node)
    previous = node->previous_;
  // Remove node from its old parent first (with its own record).
  if (node->parent_ && node != child) {
    ContainerNode* old_parent = node->parent_;
    MutationObserver::QueueChildList(*old_parent, {}, {node}, node->previous_,
                                     node->next_);
    MutationObserver::AddTransientRegistrations(*node, *old_parent);
    old_parent->RemoveChildNode(*node);
  }
  std::vector<scoped_refptr<Node>> nodes;
  if (node->IsDocumentFragment()) {
    for (Node* c = node->first_child_; c; c = c->next_)
      nodes.emplace_back(c);
    if (!nodes.empty()) {
      MutationObserver::QueueChildList(*node, {}, nodes, nullptr, nullptr);
      for (auto& n : nodes)
        node->RemoveChildNode(*n, true);
      node->ChildrenChanged();
    }
  } else {
    nodes.emplace_back(node);
  }
  std::vector<scoped_refptr<Node>> removed;
  if (child->parent_ == this) {
    removed.emplace_back(child);
    MutationObserver::AddTransientRegistrations(*child, *this);
    RemoveChildNode(*child, true);
  }
  if (ref && ref->parent_ != this)
    ref = nullptr;
  for (auto& n : nodes)
    InsertChildBefore(n, ref, true);
  MutationObserver::QueueChildList(*this, nodes, removed,
                                   previous && previous->parent_ == this
                                       ? previous
                                       : nullptr,
                                   ref);
  ChildrenChanged();
  return child;
}

Node* Node::removeChild(Node* child, ExceptionState& es) {
  if (!child) {
    es.ThrowTypeError("parameter 1 is not of type 'Node'.");
    return nullptr;
  }
  if (child->parent_ != this) {
    es.ThrowDOMException(DOMExceptionCode::kNotFoundError,
                         "The node to be removed is not a child of this "
                         "node.");
    return nullptr;
  }
  scoped_refptr<Node> protect(child);
  MutationObserver::QueueChildList(*this, {}, {child}, child->previous_,
                                   child->next_);
  MutationObserver::AddTransientRegistrations(*child, *this);
  RemoveChildNode(*child);
  return child;
}

void Node::ReplaceAll(scoped_refptr<Node> node) {
  std::vector<scoped_refptr<Node>> removed;
  for (Node* c = first_child_; c; c = c->next_)
    removed.emplace_back(c);
  std::vector<scoped_refptr<Node>> added;
  if (node) {
    if (node->IsDocumentFragment()) {
      for (Node* c = node->first_child_; c; c = c->next_)
        added.emplace_back(c);
      for (auto& n : added)
        node->RemoveChildNode(*n, true);
    } else {
      if (node->parent_)
        node->parent_->RemoveChildNode(*node);
      added.push_back(node);
    }
  }
  for (auto& n : removed) {
    MutationObserver::AddTransientRegistrations(*n, *this);
    RemoveChildNode(*n, true);
  }
  for (auto& n : added)
    InsertChildBefore(n, nullptr, true);
  if (!added.empty() || !removed.empty()) {
    MutationObserver::QueueChildList(*this, std::move(added),
                                     std::move(removed), nullptr, nullptr);
  }
  ChildrenChanged();
}

void Node::normalize() {
  Node* node = first_child_;
  while (node) {
    if (!node->IsTextNode()) {
      node = node->NextInPreOrder(this);
      continue;
    }
    Text* text = static_cast<Text*>(node);
    if (text->data().empty()) {
      Node* next = node->NextInPreOrderSkippingChildren(this);
      IgnoreException es;
      node->parent_->removeChild(node, es);
      node = next;
      continue;
    }
    // Merge the following contiguous Text siblings into this one: their
    // data appended, live ranges in them moved here, then they go.
    if (text->next_ && text->next_->IsTextNode()) {
      std::string rest;
      for (Node* n = text->next_; n && n->IsTextNode(); n = n->next_)
        rest += static_cast<Text*>(n)->data();
      unsigned length = text->length();
      text->appendData(rest);
      Range::FollowingTextsMerged(*text, length);
      while (text->next_ && text->next_->IsTextNode()) {
        IgnoreException es;
        text->parent_->removeChild(text->next_, es);
      }
    }
    node = node->NextInPreOrderSkippingChildren(this);
  }
}

scoped_refptr<Node> Node::ConvertNodesIntoNode(std::vector<NodeOrString> nodes,
                                               ExceptionState& es) {
  Document& document = GetDocument();
  auto to_node = [&](NodeOrString& item) -> scoped_refptr<Node> {
    if (auto* s = std::get_if<std::string>(&item))
      return document.createTextNode(*s);
    return std::get<scoped_refptr<Node>>(item);
  };
  if (nodes.size() == 1)
    return to_node(nodes[0]);
  scoped_refptr<DocumentFragment> fragment = document.createDocumentFragment();
  for (auto& item : nodes) {
    scoped_refptr<Node> n = to_node(item);
    fragment->appendChild(n.get(), es);
    if (es.HadException())
      return nullptr;
  }
  return fragment;
}

namespace {

// The first sibling from `start` on (following `next` or `previous`) that
// is not one of `nodes`.
Node* FirstSiblingNotIn(Node* start, const std::vector<NodeOrString>& nodes,
                        bool forward) {
  auto in_nodes = [&](Node* n) {
    for (const auto& item : nodes) {
      if (auto* p = std::get_if<scoped_refptr<Node>>(&item)) {
        if (p->get() == n)
          return true;
      }
    }
    return false;
  };
  Node* n = start;
  while (n && in_nodes(n))
    n = forward ? n->nextSibling() : n->previousSibling();
  return n;
}

}  // namespace

void Node::before(std::vector<NodeOrString> nodes, ExceptionState& es) {
  ContainerNode* parent = parent_;
  if (!parent)
    return;
  Node* viable_prev = FirstSiblingNotIn(previous_, nodes, false);
  scoped_refptr<Node> node = ConvertNodesIntoNode(std::move(nodes), es);
  if (es.HadException())
    return;
  Node* ref = viable_prev ? viable_prev->next_ : parent->first_child_;
  parent->insertBefore(node.get(), ref, es);
}

void Node::after(std::vector<NodeOrString> nodes, ExceptionState& es) {
  ContainerNode* parent = parent_;
  if (!parent)
    return;
  Node* viable_next = FirstSiblingNotIn(next_, nodes, true);
  scoped_refptr<Node> node = ConvertNodesIntoNode(std::move(nodes), es);
  if (es.HadException())
    return;
  parent->insertBefore(node.get(), viable_next, es);
}

void Node::replaceWith(std::vector<NodeOrString> nodes, ExceptionState& es) {
  ContainerNode* parent = parent_;
  if (!parent)
    return;
  Node* viable_next = FirstSiblingNotIn(next_, nodes, true);
  scoped_refptr<Node> node = ConvertNodesIntoNode(std::move(nodes), es);
  if (es.HadException())
    return;
  scoped_refptr<Node> protect(this);
  if (parent_ == parent) {
    parent->replaceChild(node.get(), this, es);
  } else {
    parent->insertBefore(node.get(), viable_next, es);
  }
}

void Node::remove() {
  if (!parent_)
    return;
  IgnoreException es;
  parent_->removeChild(this, es);
}

void Node::prepend(std::vector<NodeOrString> nodes, ExceptionState& es) {
  scoped_refptr<Node> node = ConvertNodesIntoNode(std::move(nodes), es);
  if (es.HadException())
    return;
  insertBefore(node.get(), first_child_, es);
}

void Node::append(std::vector<NodeOrString> nodes, ExceptionState& es) {
  scoped_refptr<Node> node = ConvertNodesIntoNode(std::move(nodes), es);
  if (es.HadException())
    return;
  insertBefore(node.get(), nullptr, es);
}

void Node::replaceChildren(std::vector<NodeOrString> nodes,
                           ExceptionState& es) {
  scoped_refptr<Node> node = ConvertNodesIntoNode(std::move(nodes), es);
  if (es.HadException())
    return;
  PreInsertionValidity(*node, nullptr, es);
  if (es.HadException())
    return;
  ReplaceAll(std::move(node));
}

void Node::SetDocumentRecursively(Document& document) {
  ForEachShadowIncludingInclusiveDescendant(*this, [&](Node& n) {
    Document* old = n.document_;
    if (old == &document)
      return;
    document.GuardRef();
    n.document_ = &document;
    n.DidMoveToNewDocument(*old);
    old->GuardRelease();
  });
}

EventTarget* Node::GetParentForEvent(Event& event) {
  if (IsShadowRoot()) {
    // A shadow root's parent is its host, unless the event is not composed
    // and started in this shadow tree.
    if (!event.composed()) {
      Node* target = event.path().empty()
                         ? nullptr
                         : event.path().front().invocation_target->ToNode();
      if (target && &target->TreeRoot() == this)
        return nullptr;
    }
    return OwnerHost();
  }
  if (parent_)
    return parent_;
  return nullptr;
}

}  // namespace blink
