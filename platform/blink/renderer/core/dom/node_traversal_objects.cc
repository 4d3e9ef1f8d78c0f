/*
 * Moves scripts through a subtree with two kinds of object, a walker and an iterator. Both pass
 * each candidate to Filter(), which applies the type mask first and then the optional callback.
 * The walker stores its current node and treats a rejected node as hiding its whole subtree, while
 * a skipped node's children are still visited. The iterator sees the tree as a flat sequence,
 * where skip and reject mean the same. Iterators are also kept in a per-thread list, so that
 * NodeWillBeRemoved() can move their positions off a subtree before it is unlinked.
 */
#include "blink/renderer/core/dom/node_traversal_objects.h"

#include <algorithm>
#include <vector>

#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

// Every node iterator of this thread, for the removing steps.
std::vector<NodeIterator*>& Iterators() {
  // The pointers are not counted, so the list keeps no iterator alive; constructor and destructor
  // add and remove the entries.
  thread_local std::vector<NodeIterator*> iterators;
  return iterators;
}

}  // namespace

// --- NodeTraversal -------------------------------------------------------------

NodeTraversal::NodeTraversal(Node& root, uint32_t what_to_show,
                             std::unique_ptr<NodeFilterCondition> filter)
    : root_(&root), what_to_show_(what_to_show), filter_(std::move(filter)) {}

NodeTraversal::~NodeTraversal() = default;

void NodeTraversal::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(root_.get());
  if (filter_)
    filter_->Trace(visitor);
}

// Decides on one node. Callers must check the exception state before the result, because a failure
// is reported as a plain reject.
FilterResult NodeTraversal::Filter(Node& node, ExceptionState& es) {
  // Stops a callback from moving the same object again while it is still being asked.
  if (active_) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The filter is already running.");
    return FilterResult::kReject;
  }
  // whatToShow bit n-1 shows node type n.
  unsigned bit = node.getNodeType() - 1;
  // A comment has type 8, so it tests bit 7, mask 0x80. Hidden types are skipped, not rejected, so
  // a walker still looks at their children.
  if (!(what_to_show_ & (1u << bit)))
    return FilterResult::kSkip;
  if (!filter_)
    return FilterResult::kAccept;
  active_ = true;
  // The callback can run script that drops other references, so both objects are held while it
  // runs.
  scoped_refptr<NodeTraversal> protect(this);
  scoped_refptr<Node> protect_node(&node);
  uint16_t result = filter_->AcceptNode(node, es);
  // Reset before the exception check, or a callback that threw would leave the object refusing
  // further calls.
  active_ = false;
  if (es.HadException())
    return FilterResult::kReject;
  if (result == 1 || result == 2 || result == 3)
    return static_cast<FilterResult>(result);
  // Other numbers neither accept nor reject: they skip.
  return FilterResult::kSkip;
}

// --- TreeWalker ------------------------------------------------------------------

scoped_refptr<TreeWalker> TreeWalker::Create(
    Node& root, uint32_t what_to_show,
    std::unique_ptr<NodeFilterCondition> filter) {
  scoped_refptr<TreeWalker> walker(
      new TreeWalker(root, what_to_show, std::move(filter)));
  walker->current_ = &root;
  return walker;
}

void TreeWalker::Trace(ScriptWrappableVisitor& visitor) const {
  NodeTraversal::Trace(visitor);
  // The current node can be taken out of the root's tree, so it needs its own trace.
  visitor.Trace(current_.get());
}

// Climbs to the nearest accepted ancestor. The root can be the answer, but nothing above it;
// starting at the root gives null. Without an accepted node current_ stays as it was.
Node* TreeWalker::parentNode(ExceptionState& es) {
  scoped_refptr<Node> node = current_;
  while (node && node != root_) {
    node = node->parentNode();
    if (!node)
      break;
    FilterResult r = Filter(*node, es);
    if (es.HadException())
      return nullptr;
    if (r == FilterResult::kAccept) {
      current_ = node;
      return node.get();
    }
  }
  return nullptr;
}

// Finds the first or last visible child. Children of a skipped node count as children of the
// current node, so the search goes down through skipped nodes and back up, but never leaves the
// current node's subtree.
Node* TreeWalker::TraverseChildren(bool first, ExceptionState& es) {
  scoped_refptr<Node> node =
      first ? current_->firstChild() : current_->lastChild();
  while (node) {
    FilterResult r = Filter(*node, es);
    if (es.HadException())
      return nullptr;
    if (r == FilterResult::kAccept) {
      current_ = node;
      return node.get();
    }
    if (r == FilterResult::kSkip) {
      Node* child = first ? node->firstChild() : node->lastChild();
      if (child) {
        node = child;
        continue;
      }
    }
    // This subtree is used up. Parents reached on the way up were skipped earlier, so they are not
    // filtered again; only their siblings are still to be tried.
    while (node) {
      Node* sibling = first ? node->nextSibling() : node->previousSibling();
      if (sibling) {
        node = sibling;
        break;
      }
      Node* parent = node->parentNode();
      if (!parent || parent == root_.get() || parent == current_.get())
        return nullptr;
      node = parent;
    }
  }
  return nullptr;
}

Node* TreeWalker::firstChild(ExceptionState& es) {
  return TraverseChildren(true, es);
}

Node* TreeWalker::lastChild(ExceptionState& es) {
  return TraverseChildren(false, es);
}

// Finds a sibling as the filter shows the tree. Under a root with children S and D, where S is
// skipped and holds the current node, the next sibling is D: nothing follows inside S, so the
// search goes on from S.
Node* TreeWalker::TraverseSiblings(bool next, ExceptionState& es) {
  scoped_refptr<Node> node = current_;
  if (node == root_)
    return nullptr;
  for (;;) {
    scoped_refptr<Node> sibling =
        next ? node->nextSibling() : node->previousSibling();
    while (sibling) {
      node = sibling;
      FilterResult r = Filter(*node, es);
      if (es.HadException())
        return nullptr;
      if (r == FilterResult::kAccept) {
        current_ = node;
        return node.get();
      }
      // Goes into a skipped node first, since its children stand in its place. A rejected or
      // childless node is passed over to its sibling.
      sibling = next ? node->firstChild() : node->lastChild();
      if (r == FilterResult::kReject || !sibling)
        sibling = next ? node->nextSibling() : node->previousSibling();
    }
    node = node->parentNode();
    if (!node || node == root_)
      return nullptr;
    FilterResult r = Filter(*node, es);
    if (es.HadException())
      return nullptr;
    // An accepted parent is a visible boundary: its own siblings are not siblings of the current
    // node.
    if (r == FilterResult::kAccept)
      return nullptr;
  }
}

Node* TreeWalker::previousSibling(ExceptionState& es) {
  return TraverseSiblings(false, es);
}

Node* TreeWalker::nextSibling(ExceptionState& es) {
  return TraverseSiblings(true, es);
}

// Steps back in tree order: into the previous sibling's subtree from its end, and to the parent
// when no sibling is left. The root can be returned as the last such parent.
Node* TreeWalker::previousNode(ExceptionState& es) {
  scoped_refptr<Node> node = current_;
  while (node != root_) {
    scoped_refptr<Node> sibling = node->previousSibling();
    while (sibling) {
      node = sibling;
      FilterResult r = Filter(*node, es);
      if (es.HadException())
        return nullptr;
      // Goes down even from an accepted node, because its descendants come after it in tree order
      // and are therefore met first going backwards.
      while (r != FilterResult::kReject && node->lastChild()) {
        node = node->lastChild();
        r = Filter(*node, es);
        if (es.HadException())
          return nullptr;
      }
      if (r == FilterResult::kAccept) {
        current_ = node;
        return node.get();
      }
      sibling = node->previousSibling();
    }
    if (node == root_ || !node->parentNode())
      return nullptr;
    node = node->parentNode();
    FilterResult r = Filter(*node, es);
    if (es.HadException())
      return nullptr;
    if (r == FilterResult::kAccept) {
      current_ = node;
      return node.get();
    }
  }
  return nullptr;
}

Node* TreeWalker::nextNode(ExceptionState& es) {
  scoped_refptr<Node> node = current_;
  // Counts the current node as accepted without asking the filter, so its children are entered
  // first.
  FilterResult r = FilterResult::kAccept;
  for (;;) {
    while (r != FilterResult::kReject && node->firstChild()) {
      node = node->firstChild();
      r = Filter(*node, es);
      if (es.HadException())
        return nullptr;
      if (r == FilterResult::kAccept) {
        current_ = node;
        return node.get();
      }
    }
    // The next node after `node`'s subtree, within the root.
    Node* following = nullptr;
    // Stopping at the root keeps the root's own siblings out. After a reject the loop above did
    // not run, so this step jumps the whole subtree.
    for (Node* n = node.get(); n && n != root_.get(); n = n->parentNode()) {
      if (n->nextSibling()) {
        following = n->nextSibling();
        break;
      }
    }
    if (!following)
      return nullptr;
    node = following;
    r = Filter(*node, es);
    if (es.HadException())
      return nullptr;
    if (r == FilterResult::kAccept) {
      current_ = node;
      return node.get();
    }
  }
}

// --- NodeIterator ----------------------------------------------------------------

NodeIterator::NodeIterator(Node& root, uint32_t what_to_show,
                           std::unique_ptr<NodeFilterCondition> filter)
    : NodeTraversal(root, what_to_show, std::move(filter)),
      reference_(&root) {
  Iterators().push_back(this);
}

NodeIterator::~NodeIterator() {
  auto& all = Iterators();
  all.erase(std::find(all.begin(), all.end(), this));
}

scoped_refptr<NodeIterator> NodeIterator::Create(
    Node& root, uint32_t what_to_show,
    std::unique_ptr<NodeFilterCondition> filter) {
  return scoped_refptr<NodeIterator>(
      new NodeIterator(root, what_to_show, std::move(filter)));
}

void NodeIterator::Trace(ScriptWrappableVisitor& visitor) const {
  NodeTraversal::Trace(visitor);
  visitor.Trace(reference_.get());
}

// The position lies just before or just after the reference node. Turning round therefore gives
// the same node again: after nextNode() returned A, previousNode() only flips the flag and offers
// A once more.
Node* NodeIterator::Traverse(bool next, ExceptionState& es) {
  scoped_refptr<Node> node = reference_;
  bool before = before_reference_;
  for (;;) {
    if (next) {
      if (!before) {
        Node* following = node->NextInPreOrder(root_.get());
        if (!following)
          return nullptr;
        node = following;
      } else {
        before = false;
      }
    } else {
      if (before) {
        if (node == root_)
          return nullptr;
        node = node->PreviousInPreOrder();
        if (!node)
          return nullptr;
      } else {
        before = true;
      }
    }
    FilterResult r = Filter(*node, es);
    if (es.HadException())
      return nullptr;
    // Skip and reject both carry on to the neighbour in tree order, so children of a rejected node
    // are still offered.
    if (r == FilterResult::kAccept)
      break;
  }
  // Stored on success only, so reaching the end or an exception in the filter does not advance the
  // position.
  reference_ = node;
  before_reference_ = before;
  return node.get();
}

Node* NodeIterator::nextNode(ExceptionState& es) {
  return Traverse(true, es);
}

Node* NodeIterator::previousNode(ExceptionState& es) {
  return Traverse(false, es);
}

// Must run while the subtree is still linked, because the new position is found through its
// siblings and parent.
void NodeIterator::NodeWillBeRemoved(Node& to_remove) {
  for (NodeIterator* it : Iterators()) {
    // An iterator is left alone if its reference lies outside the subtree, or if its root goes
    // along with it, since its own tree then stays whole.
    if (!to_remove.contains(it->reference_.get()) ||
        &to_remove == it->root_.get() ||
        to_remove.contains(it->root_.get()))
      continue;
    if (it->before_reference_) {
      // The first node after the removed subtree, within the root.
      Node* next = nullptr;
      for (Node* n = &to_remove; n && n != it->root_.get();
           n = n->parentNode()) {
        if (n->nextSibling()) {
          next = n->nextSibling();
          break;
        }
      }
      if (next) {
        it->reference_ = next;
        continue;
      }
      // Nothing follows inside the root, so the position turns to the far side of an earlier node.
      // With children A and B and the position before B, removing B leaves it after A, or after
      // A's last descendant.
      it->before_reference_ = false;
    }
    // The node before the removed one in tree order: its previous
    // sibling's last inclusive descendant, or its parent.
    if (Node* previous = to_remove.previousSibling()) {
      while (previous->lastChild())
        previous = previous->lastChild();
      it->reference_ = previous;
    } else {
      // The parent exists and is the root or below it, since the removed node lies strictly inside
      // the root.
      it->reference_ = to_remove.parentNode();
    }
  }
}

}  // namespace blink
