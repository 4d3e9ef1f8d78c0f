/*
 * Keeps a document's selection as at most one Range in tree order, plus a flag saying which end is
 * the anchor, so the anchor and focus getters only pick an end. Methods such as collapse() and
 * extend() check their arguments, build a fresh Range and pass it to SetRange(), which moves the
 * owner link from the old range to the new one and queues the change event. A range whose ends
 * move by other means comes back through RangeChanged() into the same queue. After Clear() the
 * document pointer is null and later changes have no effect.
 */
#include "blink/renderer/core/editing/dom_selection.h"

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/range.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

scoped_refptr<DOMSelection> DOMSelection::Create(Document& document) {
  return scoped_refptr<DOMSelection>(new DOMSelection(document));
}

DOMSelection::DOMSelection(Document& document) : document_(&document) {}

DOMSelection::~DOMSelection() {
  // The range is reference counted and can outlive the selection, so its link back must be cut
  // before this object goes.
  if (range_)
    range_->set_owner_selection(nullptr);
}

void DOMSelection::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(range_.get());
}

void DOMSelection::Clear() {
  // Does not go through SetRange(), so no event is queued for a document that is going. Script may
  // still hold this object afterwards: with `document_` null, InDocument() fails and a task
  // already posted returns without dispatching.
  if (range_)
    range_->set_owner_selection(nullptr);
  range_ = nullptr;
  document_ = nullptr;
}

bool DOMSelection::InDocument(Node& node) const {
  // A node in a shadow tree can be connected and belong to the same document, hence the separate
  // last test.
  return document_ && node.isConnected() && &node.GetDocument() == document_ &&
         !node.IsInShadowTree();
}

Node* DOMSelection::anchorNode() const {
  if (!range_)
    return nullptr;
  // The range always runs in tree order, so a backward selection has its anchor at the range's
  // end.
  return backwards_ ? range_->endContainer() : range_->startContainer();
}

unsigned DOMSelection::anchorOffset() const {
  if (!range_)
    return 0;
  return backwards_ ? range_->endOffset() : range_->startOffset();
}

Node* DOMSelection::focusNode() const {
  if (!range_)
    return nullptr;
  return backwards_ ? range_->startContainer() : range_->endContainer();
}

unsigned DOMSelection::focusOffset() const {
  if (!range_)
    return 0;
  return backwards_ ? range_->startOffset() : range_->endOffset();
}

bool DOMSelection::isCollapsed() const {
  return !range_ || range_->collapsed();
}

std::string DOMSelection::type() const {
  if (!range_)
    return "None";
  return range_->collapsed() ? "Caret" : "Range";
}

std::string DOMSelection::direction() const {
  if (!range_ || directionless_ || range_->collapsed())
    return "none";
  return backwards_ ? "backward" : "forward";
}

Range* DOMSelection::getRangeAt(unsigned index, ExceptionState& es) const {
  // rangeCount() is 0 or 1, so only index 0 with something selected passes. The live range itself
  // is returned, not a copy: script that moves its ends moves the selection.
  if (index >= rangeCount()) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         "The index provided (" + std::to_string(index) +
                             ") is greater than or equal to the maximum "
                             "bound (" +
                             std::to_string(rangeCount()) + ").");
    return nullptr;
  }
  return range_.get();
}

void DOMSelection::SetRange(scoped_refptr<Range> range, bool backwards) {
  // The old range is released first, or it would go on reporting its moves to a selection that no
  // longer shows it.
  if (range_ && range_ != range)
    range_->set_owner_selection(nullptr);
  range_ = std::move(range);
  backwards_ = backwards;
  if (range_)
    range_->set_owner_selection(this);
  ScheduleChangeEvent();
}

void DOMSelection::addRange(Range* range) {
  // Only a range of this document's tree can be selected; one at a time.
  if (!document_ || &range->Root() != document_ || range_)
    return;
  // A range given by script says nothing of which end the user started from, so direction()
  // answers "none" for it.
  directionless_ = true;
  SetRange(range, false);
}

void DOMSelection::removeRange(Range* range, ExceptionState& es) {
  // Compared by identity: another Range with the same ends does not count as the selected one.
  if (!range_ || range != range_.get()) {
    es.ThrowDOMException(DOMExceptionCode::kNotFoundError,
                         "The given range isn't in document.");
    return;
  }
  SetRange(nullptr, false);
}

void DOMSelection::removeAllRanges() {
  // With nothing selected there is no change, so no event is queued.
  if (range_)
    SetRange(nullptr, false);
}

void DOMSelection::collapse(Node* node, unsigned offset, ExceptionState& es) {
  if (!node) {
    removeAllRanges();
    return;
  }
  // A bad offset is reported even for a node elsewhere; a valid point outside this document is
  // ignored silently.
  if (!CheckBoundaryPoint(*node, offset, es))
    return;
  if (!InDocument(*node))
    return;
  // A new Range rather than a moved one, so a range script got from getRangeAt() keeps its ends
  // and is merely detached.
  scoped_refptr<Range> range = Range::Create(*document_);
  range->SetBoundaries({node, offset}, {node, offset});
  directionless_ = true;
  SetRange(std::move(range), false);
}

void DOMSelection::collapseToStart(ExceptionState& es) {
  if (!range_) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "there is no selection.");
    return;
  }
  collapse(range_->startContainer(), range_->startOffset(), es);
}

void DOMSelection::collapseToEnd(ExceptionState& es) {
  if (!range_) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "there is no selection.");
    return;
  }
  collapse(range_->endContainer(), range_->endOffset(), es);
}

void DOMSelection::extend(Node* node, unsigned offset, ExceptionState& es) {
  if (!range_) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "This Selection object doesn't have any Ranges.");
    return;
  }
  if (!CheckBoundaryPoint(*node, offset, es) || !InDocument(*node))
    return;
  // The anchor stays and the focus moves. With the anchor at offset 5 of a text and the new focus
  // at 2, the comparison is positive, the range becomes 2 to 5 and `backwards` is set, so
  // anchorOffset() still reads 5.
  BoundaryPoint anchor{anchorNode(), anchorOffset()};
  BoundaryPoint focus{node, offset};
  scoped_refptr<Range> range = Range::Create(*document_);
  bool backwards = false;
  // Points in different trees have no order, so the old anchor is given up and the selection
  // collapses at the focus.
  if (&range_->Root() != &range->Root()) {
    range->SetBoundaries(focus, focus);
  } else if (CompareBoundaryPoints(anchor, focus) <= 0) {
    range->SetBoundaries(anchor, focus);
  } else {
    range->SetBoundaries(focus, anchor);
    backwards = true;
  }
  directionless_ = false;
  SetRange(std::move(range), backwards);
}

void DOMSelection::setBaseAndExtent(Node* anchor_node, unsigned anchor_offset,
                                    Node* focus_node, unsigned focus_offset,
                                    ExceptionState& es) {
  // Both points are checked before anything is built, so a failure leaves the present selection as
  // it was.
  if (!CheckBoundaryPoint(*anchor_node, anchor_offset, es) ||
      !CheckBoundaryPoint(*focus_node, focus_offset, es))
    return;
  if (!InDocument(*anchor_node) || !InDocument(*focus_node))
    return;
  BoundaryPoint anchor{anchor_node, anchor_offset};
  BoundaryPoint focus{focus_node, focus_offset};
  scoped_refptr<Range> range = Range::Create(*document_);
  bool backwards = CompareBoundaryPoints(anchor, focus) > 0;
  if (backwards)
    range->SetBoundaries(focus, anchor);
  else
    range->SetBoundaries(anchor, focus);
  directionless_ = false;
  SetRange(std::move(range), backwards);
}

void DOMSelection::selectAllChildren(Node* node, ExceptionState& es) {
  if (node->getNodeType() == Node::kDocumentTypeNode) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidNodeTypeError,
                         "The node provided is of type 'DocumentType'.");
    return;
  }
  if (!InDocument(*node))
    return;
  scoped_refptr<Range> range = Range::Create(*document_);
  // Offsets in a parent count children: with three children the range runs from 0 to 3.
  range->SetBoundaries({node, 0}, {node, node->CountChildren()});
  directionless_ = false;
  SetRange(std::move(range), false);
}

void DOMSelection::deleteFromDocument(ExceptionState& es) {
  if (range_)
    range_->deleteContents(es);
}

bool DOMSelection::containsNode(Node* node, bool allow_partial) const {
  if (!range_ || !node || !document_ || &node->TreeRoot() != document_)
    return false;
  // Without a parent there are no points before and after the node to compare.
  Node* parent = node->parentNode();
  if (!parent)
    return false;
  unsigned index = node->NodeIndex();
  BoundaryPoint before{parent, index};
  BoundaryPoint after{parent, index + 1};
  // The node's contents too, so a text node selected inside is covered.
  BoundaryPoint inside_start{node, 0};
  BoundaryPoint inside_end{node, NodeLengthForRange(*node)};
  if (allow_partial) {
    // Strict comparisons: a selection that merely touches the node's edge does not overlap it.
    return CompareBoundaryPoints(before, range_->End()) < 0 &&
           CompareBoundaryPoints(after, range_->Start()) > 0;
  }
  // With all of "hello" selected inside its text node, 0 to 5, both tests hold; with 1 to 5 the
  // first fails and only a partial match is possible.
  return CompareBoundaryPoints(inside_start, range_->Start()) >= 0 &&
         CompareBoundaryPoints(inside_end, range_->End()) <= 0;
}

std::string DOMSelection::toString() const {
  return range_ ? range_->toString() : std::string();
}

void DOMSelection::RangeChanged() {
  ScheduleChangeEvent();
}

void DOMSelection::ScheduleChangeEvent() {
  if (!document_)
    return;
  // What is painted selected changed.
  document_->ScheduleLayoutUpdate();
  // Several changes before the task runs share one event. Without a task runner on this thread
  // none is queued.
  if (change_pending_ || !base::SingleThreadTaskRunner::HasCurrentDefault())
    return;
  change_pending_ = true;
  // The task holds a reference, so the selection lives until it has run.
  scoped_refptr<DOMSelection> self(this);
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](scoped_refptr<DOMSelection> selection) {
                       // Reset before dispatch, so a listener that changes the selection gets a
                       // further event queued.
                       selection->change_pending_ = false;
                       if (!selection->document_)
                         return;
                       scoped_refptr<Event> event =
                           Event::Create("selectionchange", false, false);
                       event->SetTrusted(true);
                       selection->document_->DispatchEvent(*event);
                     },
                     self));
}

}  // namespace blink
