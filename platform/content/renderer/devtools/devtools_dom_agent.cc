/*
 * Serves the DOM and Overlay commands of a DevTools session and keeps the front end's copy of the
 * node tree in step with the page. Run answers one command; nodes go out through Describe, which
 * gives each a number and marks it as sent. Those marks decide what follows: OnMutations reports
 * changes only for sent nodes, and PushPath fills in just the ancestors the front end lacks.
 * DOM.getDocument has to come first for live updates, since it starts the observer. CSS commands
 * claimed by the CSS agent are passed on to it, and Reset drops the state tied to one document.
 */
#include "content/renderer/devtools/devtools_dom_agent.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "blink/renderer/core/css/css_style_declaration.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/dom/mutation_observer.h"
#include "blink/renderer/core/frame/inspector_overlay.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/geometry/dom_rect.h"
#include "blink/renderer/core/input/event_handler.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "content/renderer/devtools/devtools_css_agent.h"

namespace content {

namespace {

// Handles accepts these names besides those the CSS agent claims. A name added here also needs a
// branch in Run, or it ends in the "wasn't found" answer there.
constexpr const char* kMethods[] = {
    "DOM.enable",           "DOM.disable",
    "DOM.getDocument",      "DOM.requestChildNodes",
    "DOM.querySelector",    "DOM.querySelectorAll",
    "DOM.describeNode",     "DOM.getOuterHTML",
    "DOM.setAttributeValue", "DOM.removeAttribute",
    "DOM.setNodeValue",     "DOM.removeNode",
    "DOM.getBoxModel",      "DOM.getNodeForLocation",
    "DOM.pushNodesByBackendIdsToFrontend",
    "Overlay.highlightNode", "Overlay.hideHighlight",
    "Overlay.setInspectMode",
    "CSS.enable",           "CSS.disable",
    "CSS.getComputedStyleForNode",
};

// Four corners clockwise from the top left, flattened to eight numbers: x 10, y 20, w 100, h 50
// gives 10,20, 110,20, 110,70, 10,70.
base::Value::List Quad(double x, double y, double w, double h) {
  base::Value::List quad;
  for (double v : {x, y, x + w, y, x + w, y + h, x, y + h})
    quad.Append(v);
  return quad;
}

// Text of nothing but white space between elements is markup layout, not
// content: the tree leaves it out, as its counts do.
bool IsSkipped(blink::Node* node) {
  // Only text can be skipped; a comment node holding nothing but spaces still counts as a child.
  if (!node->IsTextNode())
    return false;
  const std::string& data = static_cast<blink::CharacterData*>(node)->data();
  // An empty text node is skipped too, as the search finds nothing in it. A no-break space is not
  // in the set, so text made of one is kept.
  return data.find_first_not_of(" \t\n\r\f") == std::string::npos;
}

// Child counts, child lists and the diff in UpdateChildren all read this one list, so they agree
// about which children exist. The pointers hold no reference and are good only while the tree
// stays unchanged.
std::vector<blink::Node*> ShownChildren(blink::Node* node) {
  std::vector<blink::Node*> out;
  for (blink::Node* c = node->firstChild(); c; c = c->nextSibling()) {
    if (!IsSkipped(c))
      out.push_back(c);
  }
  return out;
}

using Rect = blink::InspectorOverlay::Rect;

base::Value::List QuadOf(const Rect& r) {
  return Quad(r.x, r.y, r.width, r.height);
}

// atof reads the leading number and stops at the unit, so "12.5px" gives 12.5, while "auto" or an
// empty value gives 0.
double Pixels(blink::CSSStyleDeclaration& style, const std::string& name) {
  return std::atof(style.getPropertyValue(name).c_str());
}

// The four boxes of a laid out element, in the viewport; null when it
// has no box.
std::optional<blink::InspectorOverlay::Highlight> BoxesOf(
    blink::LocalFrame* frame, blink::Element& element) {
  blink::LocalDOMWindow* window = frame->DomWindow();
  if (!window || !element.isConnected())
    return std::nullopt;
  scoped_refptr<blink::CSSStyleDeclaration> style =
      window->getComputedStyle(&element, std::nullopt);
  // An element with display: none still has a computed style and an all-zero rect, so without this
  // test it would be reported as an empty box at the origin.
  if (!style || style->getPropertyValue("display") == "none")
    return std::nullopt;
  scoped_refptr<blink::DOMRect> rect = element.getBoundingClientRect();
  // Moves each side of a box by the element's own widths: sign 1 shrinks it, -1 grows it. With x
  // 10, width 100 and margins of 5, sign -1 makes left and right -5, so x becomes 5 and the width
  // 110.
  auto inset = [&](const Rect& r, const char* what, double sign) {
    const std::string prefix = what;
    auto side = [&](const char* s) {
      // Border widths are named "border-top-width", whereas padding and margin have plain
      // "padding-top" and "margin-top".
      std::string name = prefix + "-" + s;
      if (prefix == "border")
        name += "-width";
      return sign * Pixels(*style, name);
    };
    double top = side("top"), right = side("right"), bottom = side("bottom"),
           left = side("left");
    return Rect{r.x + left, r.y + top, r.width - left - right,
                r.height - top - bottom};
  };
  blink::InspectorOverlay::Highlight boxes;
  // getBoundingClientRect gives the border box, and the others are worked out from it. Padding
  // must be set before content, which is inset from the padding box.
  boxes.border = {rect->x(), rect->y(), rect->width(), rect->height()};
  boxes.padding = inset(boxes.border, "border", 1);
  boxes.content = inset(boxes.padding, "padding", 1);
  boxes.margin = inset(boxes.border, "margin", -1);
  return boxes;
}

// A missing config or colour entry gives a default Color. Channels are clamped to 0..255 and
// scaled to 0..1, so 300 becomes 1.0; a missing channel counts as 0 and a missing alpha as opaque.
blink::InspectorOverlay::Color ColorOf(const base::Value::Dict* config,
                                       const char* name) {
  const base::Value::Dict* rgba = config ? config->FindDict(name) : nullptr;
  if (!rgba)
    return {};
  auto component = [&](const char* c) {
    return std::clamp(rgba->FindInt(c).value_or(0), 0, 255) / 255.0;
  };
  return {component("r"), component("g"), component("b"),
          std::clamp(rgba->FindDouble("a").value_or(1.0), 0.0, 1.0)};
}

// Hands the records of the agent's observer to it.
class AgentMutationCallback : public blink::MutationCallback {
 public:
  explicit AgentMutationCallback(
      std::function<void(const std::vector<scoped_refptr<blink::MutationRecord>>&)>
          deliver)
      : deliver_(std::move(deliver)) {}
  // Runs with the whole batch, which lets OnMutations fold several child list changes of one
  // parent into a single diff.
  void Call(const std::vector<scoped_refptr<blink::MutationRecord>>& records,
            blink::MutationObserver& observer) override {
    deliver_(records);
  }

 private:
  std::function<void(const std::vector<scoped_refptr<blink::MutationRecord>>&)>
      deliver_;
};

}  // namespace

// The CSS agent keeps a reference to this object, so it must not outlive it; owning it here
// ensures that.
DevToolsDomAgent::DevToolsDomAgent()
    : css_(std::make_unique<DevToolsCssAgent>(*this)) {}
DevToolsDomAgent::~DevToolsDomAgent() {
  // The observer's callback holds a bare pointer to this agent, so it must be disconnected before
  // the agent goes away.
  StopObserving();
}

// One observer serves several roots: the document, and each shadow root that Describe meets.
// Observing a root a second time replaces its options and does not double its records, so repeated
// calls are harmless.
void DevToolsDomAgent::Observe(blink::Node& root) {
  if (!observer_) {
    observer_ = blink::MutationObserver::Create(
        std::make_unique<AgentMutationCallback>(
            [this](const std::vector<scoped_refptr<blink::MutationRecord>>& r) {
              OnMutations(r);
            }));
  }
  blink::MutationObserverInit init;
  // These three kinds are the ones OnMutations tells apart. The subtree option extends them to all
  // descendants, but not into shadow trees.
  init.child_list = true;
  init.attributes = true;
  init.character_data = true;
  init.subtree = true;
  blink::ExceptionState es;
  observer_->observe(&root, init, es);
}

void DevToolsDomAgent::StopObserving() {
  if (observer_) {
    observer_->disconnect();
    // Clearing the pointer makes the next Observe create a new observer, and until then keeps
    // Describe from observing shadow roots.
    observer_ = nullptr;
  }
}

// Turns the difference between the child list last sent and the present one into removed and
// inserted events. Going from 1,2,3 to 1,4,3 keeps 1 and 3, removes 2 and inserts 4 after 1. Going
// from 1,2 to 2,1 keeps nothing: both are removed, then inserted in the new order. A parent whose
// children were not sent is left alone.
void DevToolsDomAgent::UpdateChildren(blink::Node* parent) {
  auto known = children_sent_.find(IdFor(parent));
  if (known == children_sent_.end())
    return;
  const int parent_id = known->first;
  std::vector<int> before = known->second;
  std::vector<blink::Node*> now = ShownChildren(parent);
  std::vector<int> after;
  for (blink::Node* child : now)
    after.push_back(IdFor(child));
  // The children kept, in their old order and in their new: when the
  // orders differ, the kept ones go and come back too.
  std::set<int> after_set(after.begin(), after.end());
  std::set<int> before_set(before.begin(), before.end());
  std::vector<int> kept_before, kept_after;
  for (int id : before) {
    if (after_set.count(id))
      kept_before.push_back(id);
  }
  for (int id : after) {
    if (before_set.count(id))
      kept_after.push_back(id);
  }
  std::set<int> stays;
  // The protocol has no event for a move, so a change in the order of the kept children can only
  // be told as removals and insertions.
  if (kept_before == kept_after)
    stays.insert(kept_after.begin(), kept_after.end());
  // Removals go out before insertions; otherwise a child that changed place would stand twice in
  // the front end's list for a while.
  for (int id : before) {
    if (stays.count(id))
      continue;
    base::Value::Dict removed;
    removed.Set("parentNodeId", parent_id);
    removed.Set("nodeId", id);
    // Forgetting the child lets an insertion below, or a later PushPath, send it afresh.
    sent_.erase(id);
    children_sent_.erase(id);
    sink_("DOM.childNodeRemoved", std::move(removed));
  }
  children_sent_[parent_id] = after;
  // Insertions run in document order, so the previous id names a child that stayed or was inserted
  // just before. Zero means there is none and the node comes first.
  int previous = 0;
  for (size_t i = 0; i < now.size(); ++i) {
    if (!stays.count(after[i])) {
      base::Value::Dict inserted;
      inserted.Set("parentNodeId", parent_id);
      inserted.Set("previousNodeId", previous);
      // Depth 0 sends the node without its children, save for a lone text child; the front end
      // asks for the rest when it needs them.
      inserted.Set("node", Describe(now[i], 0, target_id_));
      sink_("DOM.childNodeInserted", std::move(inserted));
    }
    previous = after[i];
  }
}

// Attribute and text changes are reported while the batch is read, child list changes after it.
// Everything goes straight to sink_, because no command is waiting for an answer.
void DevToolsDomAgent::OnMutations(
    const std::vector<scoped_refptr<blink::MutationRecord>>& records) {
  if (!sink_)
    return;
  // Each parent once, after the batch: the tree as it is now.
  std::vector<scoped_refptr<blink::Node>> parents;
  std::set<blink::Node*> seen;
  for (const auto& record : records) {
    blink::Node* target = record->target();
    // Looks the node up without IdFor, so a node the front end has not been sent gets no number
    // merely by changing.
    auto known = ids_.find(target);
    if (known == ids_.end() || !sent_.count(known->second))
      continue;
    const int id = known->second;
    const std::string& type = record->type();
    if (type == "childList") {
      // The reference keeps a parent alive until the second loop, even if it has left the tree by
      // then.
      if (seen.insert(target).second)
        parents.push_back(scoped_refptr<blink::Node>(target));
    } else if (type == "attributes" && target->IsElementNode()) {
      const std::string& name = *record->attributeName();
      // The value is read now, not as it was at the time of the record. Two changes to one
      // attribute in a batch thus give two events with the same final value, and an attribute set
      // and then removed gives attributeRemoved twice.
      std::optional<std::string> value =
          static_cast<blink::Element*>(target)->getAttribute(name);
      base::Value::Dict params;
      params.Set("nodeId", id);
      params.Set("name", name);
      if (value) {
        params.Set("value", *value);
        sink_("DOM.attributeModified", std::move(params));
      } else {
        sink_("DOM.attributeRemoved", std::move(params));
      }
    } else if (type == "characterData") {
      base::Value::Dict params;
      params.Set("nodeId", id);
      params.Set("characterData", target->nodeValue().value_or(""));
      sink_("DOM.characterDataModified", std::move(params));
    }
  }
  for (const auto& parent : parents) {
    const int id = IdFor(parent.get());
    if (!sent_.count(id))
      continue;  // gone with a parent before it
    // Only a child list that was sent can be compared. For other parents the front end knows just
    // a number of children, so the new count is enough.
    if (children_sent_.count(id)) {
      UpdateChildren(parent.get());
    } else {
      base::Value::Dict params;
      params.Set("nodeId", id);
      params.Set("childNodeCount",
                 static_cast<int>(ShownChildren(parent.get()).size()));
      sink_("DOM.childNodeCountUpdated", std::move(params));
    }
  }
}

// A null element hides the highlight, and so does one with no boxes. The view is told only when
// something was shown before or is shown now.
void DevToolsDomAgent::Highlight(blink::LocalFrame* frame,
                                 blink::Element* element,
                                 const base::Value::Dict* config) {
  blink::LocalFrameView* view = frame->View();
  if (!view)
    return;
  blink::InspectorOverlay& overlay = view->inspector_overlay();
  std::optional<blink::InspectorOverlay::Highlight> boxes;
  if (element)
    boxes = BoxesOf(frame, *element);
  if (!boxes) {
    if (overlay.shown()) {
      overlay.Hide();
      view->InspectorOverlayChanged();
    }
    return;
  }
  boxes->content_color = ColorOf(config, "contentColor");
  boxes->padding_color = ColorOf(config, "paddingColor");
  boxes->border_color = ColorOf(config, "borderColor");
  boxes->margin_color = ColorOf(config, "marginColor");
  overlay.Show(*boxes);
  view->InspectorOverlayChanged();
}

void DevToolsDomAgent::SetInspectMode(blink::LocalFrame* frame, bool on,
                                      const base::Value::Dict* config) {
  // Dropping the token first expires any interceptor set by an earlier call, whether the mode is
  // being turned off or merely restarted.
  inspect_alive_ = nullptr;
  blink::EventHandler& handler = frame->GetEventHandler();
  if (!on) {
    handler.SetMouseInterceptor(nullptr);
    Highlight(frame, nullptr, nullptr);
    return;
  }
  // Cloned because the config belongs to the command's parameters, while the interceptor reads it
  // on later mouse moves.
  inspect_config_ = config ? config->Clone() : base::Value::Dict();
  inspect_alive_ = std::make_shared<bool>(true);
  std::weak_ptr<bool> alive = inspect_alive_;
  // The page sees none of the mouse while a node is picked: moving
  // highlights the element under the pointer, a press picks it.
  handler.SetMouseInterceptor([this, frame, alive](
                                  const char* type,
                                  const blink::WebMouseEvent& event) {
    // Must come before any use of this or frame: the token is a member, so it also expires when
    // the agent is destroyed. Returning false leaves the event to the page.
    if (alive.expired())
      return false;
    blink::Document* document = frame->GetDocument();
    gfx::PointF at = event.PositionInWidget();
    blink::Element* element =
        document ? document->elementFromPoint(at.x(), at.y()) : nullptr;
    const std::string kind = type;
    if (kind == "mousemove") {
      // With nothing under the pointer the element is null, and Highlight then hides the previous
      // box.
      Highlight(frame, element, &inspect_config_);
    } else if (kind == "mousedown" && element && sink_) {
      base::Value::Dict params;
      // Only the number goes out, with no path to the node. The front end can turn it into a tree
      // node with DOM.pushNodesByBackendIdsToFrontend. Picking stays on until SetInspectMode is
      // called again.
      params.Set("backendNodeId", IdFor(element));
      sink_("Overlay.inspectNodeRequested", std::move(params));
    }
    return true;
  });
}

// Climbs to the nearest ancestor already sent, then announces children level by level on the way
// down. If body is sent and the target is a span in an unsent div, the events are body's children,
// then div's. A node already sent adds no event.
void DevToolsDomAgent::PushPath(
    blink::Node* node,
    std::vector<std::pair<std::string, base::Value::Dict>>* events) {
  std::vector<blink::Node*> chain;
  for (blink::Node* n = node; n; n = n->parentNode()) {
    if (sent_.count(IdFor(n)))
      break;
    chain.push_back(n);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    blink::Node* parent = (*it)->parentNode();
    // Describing one level marks the next node of the chain as sent, so this test passes at each
    // further step. It fails at the top when no ancestor was sent.
    if (!parent || !sent_.count(IdFor(parent)))
      return;  // the front end has not the document, or a shadow root
    base::Value::Dict event;
    event.Set("parentId", IdFor(parent));
    event.Set("nodes", DescribeChildren(parent, 1, target_id_));
    events->emplace_back("DOM.setChildNodes", std::move(event));
  }
}

// static
bool DevToolsDomAgent::Handles(const std::string& method) {
  if (DevToolsCssAgent::Handles(method))
    return true;
  for (const char* name : kMethods) {
    if (method == name)
      return true;
  }
  return false;
}

// Releases the nodes of the old document. The id counter is not set back, so a number left over
// from that document cannot come to mean a node of the next one.
void DevToolsDomAgent::Reset() {
  css_->Reset();
  StopObserving();
  sent_.clear();
  children_sent_.clear();
  nodes_.clear();
  ids_.clear();
}

// Gives a node its number on first use; the same number serves as nodeId and backendNodeId. Having
// one does not mean the node was sent, which sent_ records separately.
int DevToolsDomAgent::IdFor(blink::Node* node) {
  auto it = ids_.find(node);
  if (it != ids_.end())
    return it->second;
  int id = next_id_++;
  ids_[node] = id;
  // The reference keeps the node alive, so its address, the key in ids_, cannot be taken by
  // another node while the entry stands. It also means removed nodes stay reachable by id until
  // Reset.
  nodes_[id] = scoped_refptr<blink::Node>(node);
  return id;
}

// Depth counts the levels of children to include, -1 meaning all of them. This is more than a
// conversion: it marks the nodes as sent, which turns on their mutation events.
base::Value::Dict DevToolsDomAgent::Describe(blink::Node* node, int depth,
                                             const std::string& target_id) {
  base::Value::Dict out;
  int id = IdFor(node);
  sent_.insert(id);
  // Observation of the document stops at a shadow boundary, so each shadow root is added as a root
  // of its own.
  if (observer_ && node->IsShadowRoot())
    Observe(*node);
  out.Set("nodeId", id);
  out.Set("backendNodeId", id);
  out.Set("nodeType", static_cast<int>(node->getNodeType()));
  out.Set("nodeName", node->nodeName());
  std::string local_name;
  if (node->IsElementNode())
    local_name = static_cast<blink::Element*>(node)->localName();
  out.Set("localName", local_name);
  out.Set("nodeValue", node->nodeValue().value_or(""));
  const int child_count = static_cast<int>(ShownChildren(node).size());
  // Set even when the children are left out, which tells the front end that there is more to ask
  // for.
  out.Set("childNodeCount", child_count);
  if (node->parentNode())
    out.Set("parentId", IdFor(node->parentNode()));
  if (node->IsElementNode()) {
    auto* element = static_cast<blink::Element*>(node);
    base::Value::List attributes;
    // Names and values alternate in one flat list: class="a" id="b" becomes class, a, id, b.
    for (const blink::Attribute& attribute : element->attributes_vector()) {
      attributes.Append(attribute.QualifiedName());
      attributes.Append(attribute.value);
    }
    out.Set("attributes", std::move(attributes));
    if (blink::ShadowRoot* shadow = element->shadowRoot()) {
      base::Value::List roots;
      // A shadow root is described at the host's own depth, not one less, so even at depth 0 the
      // front end learns that it exists.
      base::Value::Dict root = Describe(shadow, depth, target_id);
      root.Set("shadowRootType",
               shadow->mode() == blink::ShadowRoot::Mode::kOpen ? "open"
                                                                : "closed");
      roots.Append(std::move(root));
      out.Set("shadowRoots", std::move(roots));
    }
  }
  if (node->IsDocumentNode()) {
    auto* document = static_cast<blink::Document*>(node);
    out.Set("documentURL", document->url().spec());
    out.Set("baseURL", document->BaseURL().spec());
    out.Set("xmlVersion", "");
    out.Set("frameId", target_id);
  }
  if (node->getNodeType() == blink::Node::kDocumentTypeNode) {
    auto* doctype = static_cast<blink::DocumentType*>(node);
    out.Set("publicId", doctype->publicId());
    out.Set("systemId", doctype->systemId());
  }
  base::Value::List children = DescribeChildren(node, depth, target_id);
  if (!children.empty())
    out.Set("children", std::move(children));
  return out;
}

base::Value::List DevToolsDomAgent::DescribeChildren(
    blink::Node* node, int depth, const std::string& target_id) {
  base::Value::List children;
  std::vector<blink::Node*> shown = ShownChildren(node);
  if (depth == 0) {
    // A lone text child is sent even at depth 0, so <p>Hi</p> arrives with its text. It is
    // recorded as well, so later changes are sent as a diff and not as a bare count.
    if (shown.size() == 1 && shown[0]->IsTextNode()) {
      children.Append(Describe(shown[0], 0, target_id));
      children_sent_[IdFor(node)] = {IdFor(shown[0])};
    }
    return children;
  }
  std::vector<int> ids;
  for (blink::Node* c : shown) {
    // A depth of -1 is passed down unchanged, while 2 becomes 1 and then 0, where the recursion
    // ends.
    children.Append(Describe(c, depth < 0 ? -1 : depth - 1, target_id));
    ids.push_back(IdFor(c));
  }
  // An empty list is recorded too. The node then counts as known to be childless, and its first
  // child is reported as an insertion.
  children_sent_[IdFor(node)] = std::move(ids);
  return children;
}

// nodeId wins when both are given. The node found may have left the document, as nodes_ keeps
// removed ones; callers that need it connected must check for themselves.
blink::Node* DevToolsDomAgent::NodeFor(const base::Value::Dict& params,
                                       std::string* error) {
  std::optional<int> id = params.FindInt("nodeId");
  if (!id)
    id = params.FindInt("backendNodeId");
  if (!id) {
    *error = "Either nodeId or backendNodeId must be specified";
    return nullptr;
  }
  auto it = nodes_.find(*id);
  if (it == nodes_.end()) {
    *error = "Could not find node with given id";
    return nullptr;
  }
  return it->second.get();
}

// The branches are ordered by what they need: first nothing, then a document, then a node, and
// last an element. A new method belongs below the check it relies on.
DevToolsDomAgent::Outcome DevToolsDomAgent::Run(
    blink::LocalFrame* frame, const std::string& target_id,
    const std::string& method, const base::Value::Dict& params) {
  Outcome outcome;
  blink::Document* document = frame ? frame->GetDocument() : nullptr;
  if (method == "DOM.enable" || method == "CSS.enable") {
    dom_enabled_ = true;
    // CSS.enable goes on to the CSS agent when there is a document; without one it succeeds here
    // and does not fail on the check below.
    if (method == "DOM.enable" || !document)
      return outcome;
  }
  if (method == "DOM.disable" || method == "CSS.disable") {
    if (method == "DOM.disable")
      dom_enabled_ = false;
    return outcome;
  }
  if (!document) {
    outcome.error = "Document is not available";
    return outcome;
  }
  if (method == "CSS.enable" || DevToolsCssAgent::Handles(method)) {
    DevToolsCssAgent::Outcome css;
    css_->Run(frame, target_id, method, params, css);
    outcome.result = std::move(css.result);
    outcome.error = std::move(css.error);
    outcome.code = css.code;
    outcome.events = std::move(css.events);
    return outcome;
  }
  // Kept for UpdateChildren and PushPath, which describe nodes without being handed a target id.
  target_id_ = target_id;
  if (method == "DOM.getDocument") {
    // The front end starts its tree afresh.
    sent_.clear();
    // The numbers in ids_ are kept, so a node has the same id in the new tree as in the old one.
    children_sent_.clear();
    // Must precede Describe, which observes the shadow roots it meets only once an observer
    // exists.
    Observe(*document);
    int depth = params.FindInt("depth").value_or(1);
    outcome.result.Set("root", Describe(document, depth, target_id));
    return outcome;
  }
  if (method == "DOM.getNodeForLocation") {
    std::optional<int> x = params.FindInt("x");
    std::optional<int> y = params.FindInt("y");
    if (!x || !y) {
      outcome.code = -32602;
      outcome.error = "Invalid parameters: x and y are required";
      return outcome;
    }
    blink::Element* element = document->elementFromPoint(*x, *y);
    if (!element) {
      outcome.error = "No node found at given location";
      return outcome;
    }
    int id = IdFor(element);
    // The answer names a node the front end may not have, so the events that introduce it are
    // added to the outcome.
    PushPath(element, &outcome.events);
    outcome.result.Set("backendNodeId", id);
    outcome.result.Set("nodeId", id);
    outcome.result.Set("frameId", target_id);
    return outcome;
  }
  if (method == "Overlay.hideHighlight") {
    Highlight(frame, nullptr, nullptr);
    return outcome;
  }
  if (method == "Overlay.setInspectMode") {
    const std::string* mode = params.FindString("mode");
    if (!mode) {
      outcome.code = -32602;
      outcome.error = "Invalid parameters: mode: string value expected";
      return outcome;
    }
    // Every mode other than "none" turns picking on in the same way.
    SetInspectMode(frame, *mode != "none", params.FindDict("highlightConfig"));
    return outcome;
  }
  if (method == "DOM.pushNodesByBackendIdsToFrontend") {
    const base::Value::List* backend_ids = params.FindList("backendNodeIds");
    if (!backend_ids) {
      outcome.code = -32602;
      outcome.error = "Invalid parameters: backendNodeIds: array expected";
      return outcome;
    }
    base::Value::List ids;
    for (const base::Value& value : *backend_ids) {
      auto it = value.is_int() ? nodes_.find(value.GetInt()) : nodes_.end();
      if (it == nodes_.end() || !it->second->isConnected()) {
        // Zero holds the place of an id that is not an integer, is unknown or is no longer in the
        // document, so answers match requests by position: 5,99 with only 5 known gives 5,0.
        ids.Append(0);
        continue;
      }
      PushPath(it->second.get(), &outcome.events);
      ids.Append(it->first);
    }
    outcome.result.Set("nodeIds", std::move(ids));
    return outcome;
  }
  blink::Node* node = NodeFor(params, &outcome.error);
  if (!node)
    return outcome;
  if (method == "DOM.describeNode") {
    int depth = params.FindInt("depth").value_or(1);
    outcome.result.Set("node", Describe(node, depth, target_id));
    return outcome;
  }
  if (method == "DOM.requestChildNodes") {
    // The children come as an event, as every later change would.
    int depth = params.FindInt("depth").value_or(1);
    // Zero is refused here, though Describe accepts it, because the command asks for children.
    if (depth == 0 || depth < -1) {
      outcome.code = -32602;
      outcome.error = "Please provide a positive integer as a depth or -1 for "
                      "entire subtree";
      return outcome;
    }
    base::Value::Dict event;
    event.Set("parentId", IdFor(node));
    event.Set("nodes", DescribeChildren(node, depth, target_id));
    outcome.events.emplace_back("DOM.setChildNodes", std::move(event));
    return outcome;
  }
  if (method == "DOM.querySelector" || method == "DOM.querySelectorAll") {
    const std::string* selector = params.FindString("selector");
    if (!selector) {
      outcome.code = -32602;
      outcome.error = "Invalid parameters: selector: string value expected";
      return outcome;
    }
    if (!node->IsContainerNode()) {
      outcome.error = "Not a container node";
      return outcome;
    }
    auto* container = static_cast<blink::ContainerNode*>(node);
    blink::ExceptionState es;
    if (method == "DOM.querySelector") {
      blink::Element* found = container->querySelector(*selector, es);
      if (es.HadException()) {
        outcome.error = "DOM Error while querying";
        return outcome;
      }
      if (found)
        PushPath(found, &outcome.events);
      // No match is a successful answer with id 0; only a selector that throws is an error.
      outcome.result.Set("nodeId", found ? IdFor(found) : 0);
    } else {
      scoped_refptr<blink::NodeList> found =
          container->querySelectorAll(*selector, es);
      if (es.HadException() || !found) {
        outcome.error = "DOM Error while querying";
        return outcome;
      }
      base::Value::List ids;
      for (unsigned i = 0; i < found->length(); ++i) {
        // A match whose parent's children were already sent adds no event, so siblings share the
        // one made for the first of them.
        PushPath(found->item(i), &outcome.events);
        ids.Append(IdFor(found->item(i)));
      }
      outcome.result.Set("nodeIds", std::move(ids));
    }
    return outcome;
  }
  if (method == "DOM.getOuterHTML") {
    if (node->IsElementNode()) {
      outcome.result.Set("outerHTML",
                         static_cast<blink::Element*>(node)->outerHTML());
    } else if (node->IsDocumentNode()) {
      // Only the root element is written out, so a doctype or comments beside it are missing from
      // the text.
      blink::Element* root = document->documentElement();
      outcome.result.Set("outerHTML", root ? root->outerHTML() : "");
    } else {
      outcome.result.Set("outerHTML", node->nodeValue().value_or(""));
    }
    return outcome;
  }
  if (method == "DOM.removeNode") {
    if (!node->parentNode() || node->IsDocumentNode()) {
      outcome.error = "Cannot remove this node";
      return outcome;
    }
    // Nothing is reported here: the observer sees the removal and UpdateChildren tells the front
    // end, as for a change made by the page.
    node->remove();
    return outcome;
  }
  if (method == "DOM.setNodeValue") {
    const std::string* value = params.FindString("value");
    if (!value || (!node->IsTextNode() && !node->IsCommentNode())) {
      outcome.error = "Can only set value of text nodes";
      return outcome;
    }
    node->setNodeValue(*value);
    return outcome;
  }
  // The rest act on elements.
  if (!node->IsElementNode()) {
    outcome.error = "Node is not an Element";
    return outcome;
  }
  auto* element = static_cast<blink::Element*>(node);
  if (method == "Overlay.highlightNode") {
    Highlight(frame, element, params.FindDict("highlightConfig"));
    return outcome;
  }
  if (method == "DOM.setAttributeValue" || method == "DOM.removeAttribute") {
    const std::string* name = params.FindString("name");
    const std::string* value = params.FindString("value");
    // Removal needs only the name; a value given with it is ignored.
    if (!name || (method == "DOM.setAttributeValue" && !value)) {
      outcome.code = -32602;
      outcome.error = "Invalid parameters: name and value are required";
      return outcome;
    }
    if (method == "DOM.removeAttribute") {
      element->removeAttribute(*name);
      return outcome;
    }
    blink::ExceptionState es;
    element->setAttribute(*name, *value, es);
    // A name the DOM does not accept raises an exception, and its message becomes the command's
    // error.
    if (es.HadException())
      outcome.error = es.message();
    return outcome;
  }
  if (method == "DOM.getBoxModel") {
    std::optional<blink::InspectorOverlay::Highlight> boxes =
        BoxesOf(frame, *element);
    if (!boxes) {
      outcome.error = "Could not compute box model.";
      return outcome;
    }
    base::Value::Dict model;
    model.Set("content", QuadOf(boxes->content));
    model.Set("padding", QuadOf(boxes->padding));
    model.Set("border", QuadOf(boxes->border));
    model.Set("margin", QuadOf(boxes->margin));
    // Width and height are those of the border box with the fraction cut off, so 100.7 becomes
    // 100, while the quads keep it.
    model.Set("width", static_cast<int>(boxes->border.width));
    model.Set("height", static_cast<int>(boxes->border.height));
    outcome.result.Set("model", std::move(model));
    return outcome;
  }
  if (method == "CSS.getComputedStyleForNode") {
    blink::LocalDOMWindow* window = frame->DomWindow();
    scoped_refptr<blink::CSSStyleDeclaration> style =
        window ? window->getComputedStyle(element, std::nullopt) : nullptr;
    if (!style) {
      outcome.error = "Computed style is not available";
      return outcome;
    }
    base::Value::List properties;
    // Walks the names the style itself lists and asks for each value by name, so the answer has
    // the style's own order.
    for (unsigned i = 0; i < style->length(); ++i) {
      std::string name = style->item(i);
      base::Value::Dict property;
      property.Set("name", name);
      property.Set("value", style->getPropertyValue(name));
      properties.Append(std::move(property));
    }
    outcome.result.Set("computedStyle", std::move(properties));
    return outcome;
  }
  // Reached only with a valid element and a name no branch took; a bad id or a node of another
  // type is reported earlier with its own error.
  outcome.code = -32601;
  outcome.error = "'" + method + "' wasn't found";
  return outcome;
}

}  // namespace content
