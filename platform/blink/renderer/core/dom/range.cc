/*
 * Implements ranges as pairs of boundary points, a node and an offset into it, and keeps live ones
 * correct while the tree changes. A live range joins a per-thread list at construction, and the
 * static update functions at the end walk that list when nodes come or go or text is replaced,
 * split or merged. Queries and setters rest on CompareBoundaryPoints(), which needs both points in
 * one tree, so roots are compared before a caller's node is. Deleting, extracting and cloning
 * share ProcessContents(), which recurses through sub-ranges. Boundary changes are reported to the
 * selection that holds the range, if there is one.
 */
#include "blink/renderer/core/dom/range.h"

#include <algorithm>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/mutation_observer.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/geometry/dom_rect.h"
#include "blink/renderer/core/html/parser/html_parser.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

// How deep below their common ancestor the boundary points of a range whose
// contents are cloned, extracted or deleted may lie (the parser flattens
// deeper nesting at 512).
constexpr int kMaxPartialDepth = 1024;

// Every live range of this thread's documents. Ranges are few; a
// mutation visits them all.
std::vector<Range*>& LiveRanges() {
  // Raw pointers, with no reference taken: the constructor adds a range and the destructor takes
  // it out. As the list is per thread, a range has to be destroyed on the thread that made it.
  thread_local std::vector<Range*> ranges;
  return ranges;
}

// Null when the index is past the last child. insertNode() reads that as appending,
// ClientRectsOfContents() as going on after the parent.
Node* ChildAt(const Node& parent, unsigned index) {
  Node* child = parent.firstChild();
  for (unsigned i = 0; child && i < index; ++i)
    child = child->nextSibling();
  return child;
}

// contains() counts a node as containing itself, hence the extra test for a proper ancestor.
bool IsAncestor(const Node& ancestor, const Node& node) {
  return &ancestor != &node && ancestor.contains(&node);
}

// Whether `a` comes before `b` in tree order (same tree).
bool IsBefore(const Node& a, const Node& b) {
  // An ancestor counts as before its descendants, because a contained node has the Following bit
  // set as well.
  return a.compareDocumentPosition(&b) & Node::kDocumentPositionFollowing;
}

// The topmost ancestor, which for a detached subtree need not be a document. Two nodes are in one
// tree exactly when this gives the same node for both.
Node& RootOf(const Node& node) {
  Node* n = const_cast<Node*>(&node);
  while (n->parentNode())
    n = n->parentNode();
  return *n;
}

std::string CharacterDataSubstring(const CharacterData& node, unsigned offset,
                                   unsigned count) {
  IgnoreException es;
  return node.substringData(offset, count, es);
}

}  // namespace

// The largest offset a boundary point in the node may have: the data's length for character data,
// 0 for a doctype or an attribute, and the number of children otherwise.
unsigned NodeLengthForRange(const Node& node) {
  switch (node.getNodeType()) {
    case Node::kDocumentTypeNode:
    case Node::kAttributeNode:
      return 0;
    case Node::kTextNode:
    case Node::kCommentNode:
    case Node::kCdataSectionNode:
    case Node::kProcessingInstructionNode:
      return static_cast<const CharacterData&>(node).length();
    default:
      return node.CountChildren();
  }
}

// An offset equal to the length is valid and means the end of the node: "abc" takes 0 to 3, and 4
// throws. On false the exception is already set, so callers just return.
bool CheckBoundaryPoint(const Node& node, unsigned offset, ExceptionState& es) {
  if (node.getNodeType() == Node::kDocumentTypeNode) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidNodeTypeError,
                         "The node provided is of type 'DocumentType'.");
    return false;
  }
  if (offset > NodeLengthForRange(node)) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         "The offset " + std::to_string(offset) +
                             " is larger than the node's length (" +
                             std::to_string(NodeLengthForRange(node)) +
                             ").");
    return false;
  }
  return true;
}

// Gives -1, 0 or 1 for `a` before, at or after `b`, which must be in the same tree. Points in
// different nodes do not compare equal even with nothing between them: (div, 0) is before (t, 0)
// when t is the first child of div.
int CompareBoundaryPoints(const BoundaryPoint& a, const BoundaryPoint& b) {
  if (a.node == b.node)
    return a.offset == b.offset ? 0 : (a.offset < b.offset ? -1 : 1);
  // Swaps the points so that the code below can take `a` as first in tree order. This recurses
  // once at most, since the swapped pair fails the test.
  if (IsBefore(*b.node, *a.node))
    return -CompareBoundaryPoints(b, a);
  // `a` is before `b` in tree order (or contains it).
  if (IsAncestor(*a.node, *b.node)) {
    // Climbs from b's node to the child of a's node that holds it. With that child at index 2, an
    // offset of 3 in `a` lies after it and gives 1, while 2 lies before it and gives -1.
    const Node* child = b.node;
    while (child->parentNode() != a.node)
      child = child->parentNode();
    if (child->NodeIndex() < a.offset)
      return 1;
  }
  return -1;
}

// --- AbstractRange -------------------------------------------------------------

AbstractRange::AbstractRange(Node& start, unsigned start_offset, Node& end,
                             unsigned end_offset)
    : start_(&start),
      start_offset_(start_offset),
      end_(&end),
      end_offset_(end_offset) {}

AbstractRange::~AbstractRange() = default;

void AbstractRange::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(start_.get());
  visitor.Trace(end_.get());
}

// --- StaticRange ---------------------------------------------------------------

scoped_refptr<StaticRange> StaticRange::Create(const StaticRangeInit& init,
                                               ExceptionState& es) {
  // The node types are what is checked here. Offsets and the order of the two points are taken as
  // given.
  for (Node* node : {init.start_container, init.end_container}) {
    if (node->getNodeType() == Node::kDocumentTypeNode ||
        node->getNodeType() == Node::kAttributeNode) {
      es.ThrowDOMException(DOMExceptionCode::kInvalidNodeTypeError,
                           "A StaticRange cannot hold a doctype or an "
                           "attribute.");
      return nullptr;
    }
  }
  return scoped_refptr<StaticRange>(
      new StaticRange(*init.start_container, init.start_offset,
                      *init.end_container, init.end_offset));
}

// --- Range -----------------------------------------------------------------------

Range::Range(Node& start, unsigned start_offset, Node& end,
             unsigned end_offset)
    : AbstractRange(start, start_offset, end, end_offset) {
  LiveRanges().push_back(this);
}

Range::~Range() {
  auto& ranges = LiveRanges();
  // The range has been in the list since its constructor ran, so find() succeeds; erasing end()
  // would be undefined.
  ranges.erase(std::find(ranges.begin(), ranges.end(), this));
}

scoped_refptr<Range> Range::Create(Document& document) {
  return scoped_refptr<Range>(new Range(document, 0, document, 0));
}

Node& Range::Root() const {
  // Both ends are kept in one tree, so the start alone decides.
  return RootOf(*start_);
}

// Tells the selection, when the range belongs to one, that the boundaries moved. Code that writes
// the boundary fields directly, as the update functions below do, has to call this afterwards.
void Range::Changed() {
  if (selection_)
    selection_->RangeChanged();
}

// Sets both ends with a single notification. Nothing is checked here: callers pass points in one
// tree, with the start not after the end.
void Range::SetBoundaries(const BoundaryPoint& start,
                          const BoundaryPoint& end) {
  start_ = start.node;
  start_offset_ = start.offset;
  end_ = end.node;
  end_offset_ = end.offset;
  Changed();
}

Node* Range::commonAncestorContainer() const {
  // Climbs from the start to the first node that is, or contains, the end node. As both ends share
  // a root the loop finds one, and the last return is a fallback.
  for (Node* n = start_.get(); n; n = n->parentNode()) {
    if (n->contains(end_.get()))
      return n;
  }
  return start_.get();
}

// Moves one end and keeps the other, unless that would reverse the order or spread the range over
// two trees; then both ends go to the new point. For the range (div, 1) to (div, 3), a start at 2
// gives 2 to 3, and a start at 5 gives 5 to 5.
bool Range::SetBoundary(bool start, Node* node, unsigned offset,
                        ExceptionState& es) {
  if (!CheckBoundaryPoint(*node, offset, es))
    return false;
  BoundaryPoint bp{node, offset};
  bool same_root = &RootOf(*node) == &Root();
  if (start) {
    if (!same_root || CompareBoundaryPoints(bp, End()) > 0)
      SetBoundaries(bp, bp);
    else
      SetBoundaries(bp, End());
  } else {
    if (!same_root || CompareBoundaryPoints(bp, Start()) < 0)
      SetBoundaries(bp, bp);
    else
      SetBoundaries(Start(), bp);
  }
  return true;
}

void Range::setStart(Node* node, unsigned offset, ExceptionState& es) {
  SetBoundary(true, node, offset, es);
}

void Range::setEnd(Node* node, unsigned offset, ExceptionState& es) {
  SetBoundary(false, node, offset, es);
}

namespace {

// The four setters below address a node from outside, as an offset in its parent: its index for
// the point before it, index plus one for the point after. Without a parent there is no such
// point.
bool ParentOrThrow(Node* node, ExceptionState& es) {
  if (node->parentNode())
    return true;
  es.ThrowDOMException(DOMExceptionCode::kInvalidNodeTypeError,
                       "the given Node has no parent.");
  return false;
}

}  // namespace

void Range::setStartBefore(Node* node, ExceptionState& es) {
  if (ParentOrThrow(node, es))
    SetBoundary(true, node->parentNode(), node->NodeIndex(), es);
}

void Range::setStartAfter(Node* node, ExceptionState& es) {
  if (ParentOrThrow(node, es))
    SetBoundary(true, node->parentNode(), node->NodeIndex() + 1, es);
}

void Range::setEndBefore(Node* node, ExceptionState& es) {
  if (ParentOrThrow(node, es))
    SetBoundary(false, node->parentNode(), node->NodeIndex(), es);
}

void Range::setEndAfter(Node* node, ExceptionState& es) {
  if (ParentOrThrow(node, es))
    SetBoundary(false, node->parentNode(), node->NodeIndex() + 1, es);
}

void Range::collapse(bool to_start) {
  if (to_start)
    SetBoundaries(Start(), Start());
  else
    SetBoundaries(End(), End());
}

void Range::selectNode(Node* node, ExceptionState& es) {
  Node* parent = node->parentNode();
  if (!parent) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidNodeTypeError,
                         "the given Node has no parent.");
    return;
  }
  unsigned index = node->NodeIndex();
  // The two points around the node: index 2 gives (parent, 2) to (parent, 3).
  SetBoundaries({parent, index}, {parent, index + 1});
}

void Range::selectNodeContents(Node* node, ExceptionState& es) {
  if (node->getNodeType() == Node::kDocumentTypeNode) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidNodeTypeError,
                         "The node provided is of type 'DocumentType'.");
    return;
  }
  SetBoundaries({node, 0}, {node, NodeLengthForRange(*node)});
}

int16_t Range::compareBoundaryPoints(uint16_t how, Range* source,
                                     ExceptionState& es) const {
  if (how > kEndToStart) {
    es.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                         "The comparison method provided must be one of "
                         "'START_TO_START', 'START_TO_END', 'END_TO_END', or "
                         "'END_TO_START'.");
    return 0;
  }
  if (&Root() != &source->Root()) {
    es.ThrowDOMException(DOMExceptionCode::kWrongDocumentError,
                         "The source range is in a different document than "
                         "this range.");
    return 0;
  }
  BoundaryPoint mine, theirs;
  // The constant names the source's end first and this range's second, so kStartToEnd sets this
  // end against the source's start. With this range at 0 to 2 and the source at 1 to 3 of one
  // node, that is 2 against 1 and gives 1. Larger values were refused above, which leaves
  // kEndToStart for the default.
  switch (how) {
    case kStartToStart:
      mine = Start();
      theirs = source->Start();
      break;
    case kStartToEnd:
      mine = End();
      theirs = source->Start();
      break;
    case kEndToEnd:
      mine = End();
      theirs = source->End();
      break;
    default:
      mine = Start();
      theirs = source->End();
      break;
  }
  return static_cast<int16_t>(CompareBoundaryPoints(mine, theirs));
}

namespace {

}  // namespace

bool Range::isPointInRange(Node* node, unsigned offset,
                           ExceptionState& es) const {
  // A node from another tree is merely outside, where comparePoint() throws. This comes before the
  // offset check, so a bad offset in such a node raises nothing.
  if (&RootOf(*node) != &Root())
    return false;
  if (!CheckBoundaryPoint(*node, offset, es))
    return false;
  BoundaryPoint bp{node, offset};
  return CompareBoundaryPoints(bp, Start()) >= 0 &&
         CompareBoundaryPoints(bp, End()) <= 0;
}

int16_t Range::comparePoint(Node* node, unsigned offset,
                            ExceptionState& es) const {
  if (&RootOf(*node) != &Root()) {
    es.ThrowDOMException(DOMExceptionCode::kWrongDocumentError,
                         "The node provided and this range are not in the "
                         "same tree.");
    return 0;
  }
  if (!CheckBoundaryPoint(*node, offset, es))
    return 0;
  // The ends belong to the range, so a point equal to either of them gives 0.
  BoundaryPoint bp{node, offset};
  if (CompareBoundaryPoints(bp, Start()) < 0)
    return -1;
  if (CompareBoundaryPoints(bp, End()) > 0)
    return 1;
  return 0;
}

bool Range::intersectsNode(Node* node) const {
  if (&RootOf(*node) != &Root())
    return false;
  Node* parent = node->parentNode();
  // The node shares the range's root and has no parent, so it is that root and holds the whole
  // range.
  if (!parent)
    return true;
  unsigned index = node->NodeIndex();
  // The node takes up index to index + 1 in its parent. The comparisons are strict, so a range
  // that merely touches the node, such as one collapsed at (parent, index), does not intersect it.
  return CompareBoundaryPoints({parent, index}, End()) < 0 &&
         CompareBoundaryPoints({parent, index + 1}, Start()) > 0;
}

scoped_refptr<Range> Range::cloneRange() const {
  return scoped_refptr<Range>(
      new Range(*start_, start_offset_, *end_, end_offset_));
}

namespace {

// Whether `node` lies wholly inside the range.
bool IsContained(const Node& node, const Range& range) {
  if (&RootOf(node) != &range.Root())
    return false;
  Node* n = const_cast<Node*>(&node);
  // Both of the node's own ends must lie strictly inside. For (div, 0) to (div, 1) the first child
  // passes. A text node that holds a boundary fails even when its whole text is selected.
  return CompareBoundaryPoints({n, 0}, range.Start()) > 0 &&
         CompareBoundaryPoints({n, NodeLengthForRange(node)}, range.End()) < 0;
}

bool IsPartiallyContained(const Node& node, const Range& range) {
  // True when the node holds exactly one of the ends. A common ancestor holds both and does not
  // count.
  bool start = node.contains(range.startContainer());
  bool end = node.contains(range.endContainer());
  return start != end;
}

}  // namespace

std::string Range::toString() const {
  std::string out;
  if (start_ == end_ && start_->IsTextNode()) {
    return CharacterDataSubstring(static_cast<CharacterData&>(*start_),
                                  start_offset_, end_offset_ - start_offset_);
  }
  // The text nodes at the two ends fail IsContained(), so they are added here and after the loop
  // without being counted twice.
  if (start_->IsTextNode()) {
    auto& text = static_cast<CharacterData&>(*start_);
    // The count may run past the end of the data; substringData() stops there.
    out += CharacterDataSubstring(text, start_offset_, text.length());
  }
  Node& root = Root();
  for (Node* n = start_.get(); n; n = n->NextInPreOrder(&root)) {
    if (n != start_.get() && CompareBoundaryPoints({n, 0}, End()) >= 0)
      break;
    if (n->IsTextNode() && IsContained(*n, *this))
      out += static_cast<CharacterData*>(n)->data();
  }
  if (end_->IsTextNode())
    out += CharacterDataSubstring(static_cast<CharacterData&>(*end_), 0,
                                  end_offset_);
  return out;
}

// Under the common ancestor, the selection is at most one partly selected child at the start, a
// run of whole children, and at most one partly selected child at the end. Partly selected
// elements are handled by recursion on a sub-range. Deleting returns null on success too, so
// callers must look at `es` to learn of a failure.
scoped_refptr<DocumentFragment> Range::ProcessContents(ContentAction action,
                                                       ExceptionState& es) {
  Document& document = start_->GetDocument();
  scoped_refptr<DocumentFragment> fragment =
      action == ContentAction::kDelete ? nullptr
                                       : DocumentFragment::Create(document);
  if (collapsed())
    return fragment;
  // Copies of the boundaries, because the mutations below move this live range's own ends. The
  // references also keep both nodes alive.
  scoped_refptr<Node> start_node = start_;
  unsigned start_offset = start_offset_;
  scoped_refptr<Node> end_node = end_;
  unsigned end_offset = end_offset_;

  // Text inside one character data node.
  if (start_node == end_node && start_node->IsCharacterDataNode()) {
    // There are no children to walk here. For "hello" with 1 to 3 the clone gets "el", and
    // extracting leaves "hlo".
    auto& data = static_cast<CharacterData&>(*start_node);
    if (fragment) {
      scoped_refptr<Node> clone = data.cloneNode(false, es);
      static_cast<CharacterData&>(*clone).setData(CharacterDataSubstring(
          data, start_offset, end_offset - start_offset));
      fragment->appendChild(clone.get(), es);
    }
    if (action != ContentAction::kClone)
      data.replaceData(start_offset, end_offset - start_offset, "", es);
    return fragment;
  }

  Node* common = commonAncestorContainer();
  // Each level of partly selected elements between the boundary points and
  // their common ancestor is a nested call: bound it, so that a deep tree
  // built by script cannot exhaust the stack.
  for (Node* bp : {start_node.get(), end_node.get()}) {
    // Counts nodes from the boundary up to, but without, the common ancestor: 1024 levels pass and
    // the 1025th throws, before the tree is touched.
    int depth = 0;
    for (Node* n = bp; n && n != common; n = n->parentNode()) {
      if (++depth > kMaxPartialDepth) {
        es.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                             "The range's boundary points are nested too "
                             "deeply below their common ancestor.");
        return nullptr;
      }
    }
  }
  Node* first_partial = nullptr;
  // If the start node holds the end node, it is the common ancestor itself and the start lies
  // between its children, so no first child is cut. The same goes for the end below.
  if (!start_node->contains(end_node.get())) {
    for (Node* c = common->firstChild(); c; c = c->nextSibling()) {
      if (IsPartiallyContained(*c, *this)) {
        first_partial = c;
        break;
      }
    }
  }
  Node* last_partial = nullptr;
  if (!end_node->contains(start_node.get())) {
    for (Node* c = common->lastChild(); c; c = c->previousSibling()) {
      if (IsPartiallyContained(*c, *this)) {
        last_partial = c;
        break;
      }
    }
  }
  // Collected up front with references, since moving a node out changes the sibling chain being
  // walked. A doctype stops the operation here, before this call has changed anything.
  std::vector<scoped_refptr<Node>> contained;
  for (Node* c = common->firstChild(); c; c = c->nextSibling()) {
    if (IsContained(*c, *this)) {
      if (c->getNodeType() == Node::kDocumentTypeNode) {
        es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError,
                             "The Range contains a doctype.");
        return nullptr;
      }
      contained.emplace_back(c);
    }
  }

  // Where the range collapses once its contents went.
  scoped_refptr<Node> new_node;
  unsigned new_offset = 0;
  if (action != ContentAction::kClone) {
    // Worked out before the mutations. If the start node holds the end, the start stays valid.
    // Otherwise the point is just after the highest ancestor of the start that does not hold the
    // end: for a range from inside child 0 to inside child 2 that is (common, 1), between the two
    // halves.
    if (start_node->contains(end_node.get())) {
      new_node = start_node;
      new_offset = start_offset;
    } else {
      Node* reference = start_node.get();
      while (reference->parentNode() &&
             !reference->parentNode()->contains(end_node.get()))
        reference = reference->parentNode();
      new_node = reference->parentNode();
      new_offset = reference->NodeIndex() + 1;
    }
  }

  // Handles a partly selected element. The original stays in the tree, and a shallow clone takes
  // what the sub-range yields. That sub-range runs from the start to the end of `partial`, or from
  // the beginning of `partial` to the end.
  auto sub_range_contents = [&](Node& partial, bool is_first) -> bool {
    scoped_refptr<Node> clone = partial.cloneNode(false, es);
    if (es.HadException())
      return false;
    if (fragment)
      fragment->appendChild(clone.get(), es);
    scoped_refptr<Range> sub =
        is_first ? scoped_refptr<Range>(new Range(*start_node, start_offset,
                                                  partial,
                                                  NodeLengthForRange(partial)))
                 : scoped_refptr<Range>(new Range(partial, 0, *end_node,
                                                  end_offset));
    // Deleting recurses as extraction: the nodes move into a clone that no fragment holds, and are
    // let go with it when the lambda returns.
    scoped_refptr<DocumentFragment> sub_fragment = sub->ProcessContents(
        action == ContentAction::kDelete ? ContentAction::kExtract : action,
        es);
    if (es.HadException())
      return false;
    if (sub_fragment)
      clone->appendChild(sub_fragment.get(), es);
    return !es.HadException();
  };

  // Copies the piece into the fragment, if there is one, and cuts it out unless cloning. The copy
  // has to come first, as the cut changes the data.
  auto text_piece = [&](CharacterData& data, unsigned from, unsigned to) {
    if (fragment) {
      scoped_refptr<Node> clone = data.cloneNode(false, es);
      static_cast<CharacterData&>(*clone).setData(
          CharacterDataSubstring(data, from, to - from));
      fragment->appendChild(clone.get(), es);
    }
    if (action != ContentAction::kClone)
      data.replaceData(from, to - from, "", es);
  };

  if (first_partial) {
    if (first_partial->IsCharacterDataNode()) {
      // Character data has no children, so a partly selected one is the boundary node itself and
      // start_node can stand for it.
      auto& data = static_cast<CharacterData&>(*start_node);
      text_piece(data, start_offset, data.length());
    } else if (!sub_range_contents(*first_partial, true)) {
      return nullptr;
    }
  }
  for (auto& node : contained) {
    // Cloning copies the subtree, extracting moves the node itself by appending it to the
    // fragment, and deleting removes it from its parent if it still has one.
    if (action == ContentAction::kClone) {
      scoped_refptr<Node> clone = node->cloneNode(true, es);
      if (es.HadException())
        return nullptr;
      fragment->appendChild(clone.get(), es);
    } else if (fragment) {
      fragment->appendChild(node.get(), es);
    } else if (node->parentNode()) {
      node->parentNode()->removeChild(node.get(), es);
    }
    if (es.HadException())
      return nullptr;
  }
  if (last_partial) {
    if (last_partial->IsCharacterDataNode()) {
      text_piece(static_cast<CharacterData&>(*end_node), 0, end_offset);
    } else if (!sub_range_contents(*last_partial, false)) {
      return nullptr;
    }
  }
  // Unset when cloning, which leaves the range where it was.
  if (new_node)
    SetBoundaries({new_node.get(), new_offset}, {new_node.get(), new_offset});
  return fragment;
}

void Range::deleteContents(ExceptionState& es) {
  ProcessContents(ContentAction::kDelete, es);
}

scoped_refptr<DocumentFragment> Range::extractContents(ExceptionState& es) {
  return ProcessContents(ContentAction::kExtract, es);
}

scoped_refptr<DocumentFragment> Range::cloneContents(ExceptionState& es) {
  return ProcessContents(ContentAction::kClone, es);
}

void Range::insertNode(Node* node, ExceptionState& es) {
  Node::NodeType start_type = start_->getNodeType();
  // A text node needs a parent because it is split below, with the new node going between the
  // halves. A node cannot be inserted into itself either.
  if (start_type == Node::kProcessingInstructionNode ||
      start_type == Node::kCommentNode ||
      (start_->IsTextNode() && !start_->parentNode()) || start_ == node) {
    es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError,
                         "The node cannot be inserted at the range's start.");
    return;
  }
  // The old parent may hold the last reference to the node, which is removed from there before it
  // is inserted again.
  scoped_refptr<Node> protect(node);
  scoped_refptr<Node> reference;
  if (start_->IsTextNode())
    reference = start_;
  else
    reference = ChildAt(*start_, start_offset_);
  scoped_refptr<Node> parent =
      reference ? reference->parentNode() : start_.get();
  if (start_->IsTextNode()) {
    // "abcd" with the start at 2 becomes "ab" and "cd", and the node goes in front of "cd".
    reference = static_cast<Text&>(*start_).splitText(start_offset_, es);
    if (es.HadException())
      return;
  }
  // The node is about to leave its place and cannot be its own reference; its next sibling marks
  // the same spot.
  if (node == reference)
    reference = reference->nextSibling();
  if (ContainerNode* old_parent = node->parentNode()) {
    old_parent->removeChild(node, es);
    if (es.HadException())
      return;
  }
  // Read after the node left its old parent, which may have shifted the index, and before the
  // insertion, which empties a fragment. With the reference at index 1, a single node gives 2 and
  // a fragment of three gives 4.
  unsigned new_offset =
      reference ? reference->NodeIndex() : NodeLengthForRange(*parent);
  new_offset += node->IsDocumentFragment() ? NodeLengthForRange(*node) : 1;
  parent->insertBefore(node, reference.get(), es);
  if (es.HadException())
    return;
  // A collapsed range stays in front of what is inserted at its position (see NodeInserted), so
  // the end is moved to take in the new content.
  if (collapsed())
    SetBoundaries(Start(), {parent.get(), new_offset});
}

void Range::surroundContents(Node* new_parent, ExceptionState& es) {
  Node& root = Root();
  // Looks through the whole tree before anything is changed. An element cut by one boundary cannot
  // be wrapped as a unit, while a cut text node can be divided by the extraction.
  for (Node* n = &root; n; n = n->NextInPreOrder(&root)) {
    if (!n->IsTextNode() && IsPartiallyContained(*n, *this)) {
      es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                           "The Range has partially selected a non-Text "
                           "node.");
      return;
    }
  }
  Node::NodeType type = new_parent->getNodeType();
  if (type == Node::kDocumentNode || type == Node::kDocumentTypeNode ||
      type == Node::kDocumentFragmentNode) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidNodeTypeError,
                         "The node provided cannot surround contents.");
    return;
  }
  scoped_refptr<Node> protect(new_parent);
  scoped_refptr<DocumentFragment> fragment = extractContents(es);
  if (es.HadException())
    return;
  // Drops the old children, so that the new parent ends up with just the extracted contents.
  new_parent->replaceChildren({}, es);
  if (es.HadException())
    return;
  insertNode(new_parent, es);
  if (es.HadException())
    return;
  new_parent->appendChild(fragment.get(), es);
  if (es.HadException())
    return;
  selectNode(new_parent, es);
}

scoped_refptr<DocumentFragment> Range::createContextualFragment(
    const std::string& markup, ExceptionState& es) {
  // The parser needs a context element: the start node, or its parent for text and comments. If
  // that gives none, as for a document, or gives the html element, a new body is used.
  Node* node = start_.get();
  scoped_refptr<Element> element;
  if (node->IsElementNode())
    element = static_cast<Element*>(node);
  else if (node->IsTextNode() || node->IsCommentNode())
    element = node->parentElement();
  Document& document = node->GetDocument();
  if (!element || (element->HasTagName("html") &&
                   element->namespaceURI() == kHTMLNamespace))
    element = document.CreateHTMLElement("body");
  return HTMLParser::ParseFragment(markup, *element);
}

std::vector<LayoutRect> Range::ClientRectsOfContents() const {
  std::vector<LayoutRect> out;
  DocumentLayout* layout = start_->GetDocument().Layout();
  if (!layout)
    return out;
  Node& root = Root();
  // Elements wholly inside give their boxes, text the boxes of its
  // selected characters.
  std::vector<const Element*> seen;
  auto add = [&](const Element& e) {
    if (std::find(seen.begin(), seen.end(), &e) != seen.end())
      return;
    seen.push_back(&e);
    for (const LayoutRect& r : layout->ClientRects(e))
      out.push_back(r);
  };
  Node* n = start_.get();
  if (!start_->IsCharacterDataNode()) {
    // The offset names the child to begin at. Past the last child the walk goes on after the start
    // node's subtree, whose children lie before the range.
    Node* child = ChildAt(*start_, start_offset_);
    n = child ? child : start_->NextInPreOrderSkippingChildren(&root);
  }
  while (n) {
    if (n != start_.get() && CompareBoundaryPoints({n, 0}, End()) >= 0)
      break;
    if (n->IsElementNode() && IsContained(*n, *this)) {
      add(static_cast<Element&>(*n));
      // The element's boxes stand for its subtree, so the descendants are skipped. A partly
      // selected element is entered instead.
      n = n->NextInPreOrderSkippingChildren(&root);
      continue;
    }
    if (n->IsTextNode()) {
      auto& text = static_cast<Text&>(*n);
      // Cuts the text at a boundary that lies in it. A text node between the two ends is taken
      // from 0 to its length.
      unsigned from = n == start_.get() ? start_offset_ : 0;
      unsigned to = n == end_.get() ? end_offset_ : text.length();
      for (const LayoutRect& r : layout->TextRects(text, from, to))
        out.push_back(r);
    }
    n = n->NextInPreOrder(&root);
  }
  return out;
}

scoped_refptr<DOMRectList> Range::getClientRects() const {
  return DOMRectList::Create(ClientRectsOfContents());
}

scoped_refptr<DOMRect> Range::getBoundingClientRect() const {
  return DOMRect::BoundingBox(ClientRectsOfContents());
}

// --- live range updates ----------------------------------------------------------

void Range::NodeWillBeRemoved(Node& node) {
  auto& ranges = LiveRanges();
  if (ranges.empty())
    return;
  // Has to run while the node is still in the tree, because its parent and index are read here.
  Node* parent = node.parentNode();
  if (!parent)
    return;
  unsigned index = node.NodeIndex();
  // Notifications wait until the loop is over, when the boundaries are up to date and the list is
  // no longer being walked. The references keep the ranges alive until then.
  std::vector<scoped_refptr<Range>> moved;
  for (Range* range : ranges) {
    BoundaryPoint start = range->Start();
    BoundaryPoint end = range->End();
    bool changed = false;
    // Points within the node go to where it stood, and later points in the parent shift by one.
    // Removing child 1 turns (parent, 3) into (parent, 2), leaves (parent, 1) alone and sends a
    // point inside the child to (parent, 1).
    auto fix = [&](BoundaryPoint& bp) {
      if (node.contains(bp.node)) {
        bp = {parent, index};
        changed = true;
      } else if (bp.node == parent && bp.offset > index) {
        bp.offset -= 1;
        changed = true;
      }
    };
    fix(start);
    fix(end);
    if (changed) {
      range->start_ = start.node;
      range->start_offset_ = start.offset;
      range->end_ = end.node;
      range->end_offset_ = end.offset;
      moved.emplace_back(range);
    }
  }
  for (auto& range : moved)
    range->Changed();
}

// Runs after the insertion, as the node's new index is needed. A point equal to that index stays
// in front of the node: inserting at 1 turns offset 2 into 3 and leaves 1.
void Range::NodeInserted(Node& node) {
  auto& ranges = LiveRanges();
  if (ranges.empty())
    return;
  Node* parent = node.parentNode();
  unsigned index = node.NodeIndex();
  unsigned count = 1;
  for (Range* range : ranges) {
    bool changed = false;
    if (range->start_.get() == parent && range->start_offset_ > index) {
      range->start_offset_ += count;
      changed = true;
    }
    if (range->end_.get() == parent && range->end_offset_ > index) {
      range->end_offset_ += count;
      changed = true;
    }
    if (changed)
      range->Changed();
  }
}

void Range::DataReplaced(CharacterData& node, unsigned offset, unsigned count,
                         unsigned added) {
  for (Range* range : LiveRanges()) {
    bool changed = false;
    auto fix = [&](Node* bp_node, unsigned& bp_offset) {
      if (bp_node != &node)
        return;
      // With offset 2, count 3 and added 1, a point at 4 was in the replaced part and goes to 2,
      // one at 7 goes to 5, and one at 2 stays. The second branch cannot wrap below zero, since
      // bp_offset is greater than count there.
      if (bp_offset > offset && bp_offset <= offset + count) {
        bp_offset = offset;
        changed = true;
      } else if (bp_offset > offset + count) {
        bp_offset = bp_offset + added - count;
        changed = true;
      }
    };
    fix(range->start_.get(), range->start_offset_);
    fix(range->end_.get(), range->end_offset_);
    if (changed)
      range->Changed();
  }
}

// Has to run before the old node's data is cut, because DataReplaced() would pull offsets past the
// cut back to it and lose which character they pointed at.
void Range::TextSplit(Text& old_node, Text& new_node, unsigned offset) {
  Node* parent = old_node.parentNode();
  unsigned index = old_node.NodeIndex();
  for (Range* range : LiveRanges()) {
    bool changed = false;
    auto fix = [&](scoped_refptr<Node>& bp_node, unsigned& bp_offset) {
      // Splitting "hello" at 2 moves a point at 4 to offset 2 of the new node. A point exactly at
      // 2 stays at the end of the old one.
      if (bp_node.get() == &old_node && bp_offset > offset) {
        bp_node = &new_node;
        bp_offset -= offset;
        changed = true;
      } else if (parent && bp_node.get() == parent &&
                 bp_offset == index + 1) {
        // A point just after the old node equals the new node's index, which NodeInserted() leaves
        // alone. It is moved here to stay behind both halves; run before NodeInserted(), it would
        // be moved twice.
        bp_offset += 1;
        changed = true;
      }
    };
    fix(range->start_, range->start_offset_);
    fix(range->end_, range->end_offset_);
    if (changed)
      range->Changed();
  }
}

// Needs the following text nodes still in place, since it walks them and reads their indices.
// `length` is the offset at which the next one's data begins in the merged text.
void Range::FollowingTextsMerged(Text& node, unsigned length) {
  Node* parent = node.parentNode();
  for (Node* current = node.nextSibling(); current && current->IsTextNode();
       current = current->nextSibling()) {
    unsigned index = current->NodeIndex();
    for (Range* range : LiveRanges()) {
      bool changed = false;
      auto fix = [&](scoped_refptr<Node>& bp_node, unsigned& bp_offset) {
        // Merging "ab", "cde" and "f" starts with length 2, so offset 1 in "cde" becomes 3. The
        // length is then 5, and offset 1 in "f" becomes 6.
        if (bp_node.get() == current) {
          bp_node = &node;
          bp_offset += length;
          changed = true;
        } else if (bp_node.get() == parent && bp_offset == index) {
          // A point in the parent just before a merged node becomes the joint inside the text, as
          // that node is going away.
          bp_node = &node;
          bp_offset = length;
          changed = true;
        }
      };
      fix(range->start_, range->start_offset_);
      fix(range->end_, range->end_offset_);
      if (changed)
        range->Changed();
    }
    length += static_cast<CharacterData*>(current)->length();
  }
}

}  // namespace blink
