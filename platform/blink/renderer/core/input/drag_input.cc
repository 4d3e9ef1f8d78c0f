// Drag and drop with the mouse: a press on a draggable element (or a link
// or an image) that moves far enough starts a drag with dragstart; then
// drag at the source and dragenter/dragover/dragleave at what the pointer
// is over, each offering the page the drop; the release drops (drop) or
// gives up (dragleave), and dragend tells the source. While a drag is on,
// the mouse's own events stop.

#include <cmath>

#include "blink/public/common/input/web_mouse_event.h"
#include "blink/renderer/core/clipboard/data_transfer.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/events/pointer_event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/input/drag_input.h"
#include "blink/renderer/core/input/event_handler.h"

namespace blink {

namespace {

// How far the pointer moves with the button held before a drag starts.
constexpr double kDragThreshold = 4;

Element* DraggableAncestor(Element* element) {
  for (Node* n = element; n; n = n->parentNode()) {
    if (!n->IsElementNode()) continue;
    auto* e = static_cast<Element*>(n);
    // An explicit draggable="false" stops the search.
    if (const std::string* value = e->FastGetAttribute("draggable");
        value && (*value == "false" || *value == "False"))
      return nullptr;
    if (IsDraggable(*e)) return e;
  }
  return nullptr;
}

// The drop effect a dragenter or dragover starts with, from what the
// source allows.
std::string InitialDropEffect(const std::string& allowed) {
  if (allowed == "none") return "none";
  if (allowed == "link" || allowed == "linkMove") return "link";
  if (allowed == "move") return "move";
  return "copy";
}

// Whether `effect` is one of the operations `allowed` names.
bool EffectAllowed(const std::string& allowed, const std::string& effect) {
  if (effect == "none") return false;
  if (allowed == "all" || allowed == "uninitialized") return true;
  if (allowed == "copyLink") return effect == "copy" || effect == "link";
  if (allowed == "copyMove") return effect == "copy" || effect == "move";
  if (allowed == "linkMove") return effect == "link" || effect == "move";
  return allowed == effect;
}

bool IsTextEntry(Element* element) {
  if (!element || !element->IsFormControlOrOption() ||
      element->HasTagName("option"))
    return false;
  auto* control = static_cast<HTMLFormControlElement*>(element);
  return control->IsTextControl() && !control->IsDisabledFormControl() &&
         !control->FastHasAttribute("readonly");
}

}  // namespace

PageDrag::~PageDrag() {
  if (image_view) image_view->ClearDragImage();
}

void EventHandler::DragPress(Element* target, const WebMouseEvent& event) {
  drag_.reset();
  if (!target || event.button != WebMouseEvent::Button::kLeft) return;
  drag_ = std::make_unique<PageDrag>();
  drag_->pressed = target;
  drag_->press_point = event.PositionInWidget();
}

bool EventHandler::DispatchDragEvent(const std::string& type,
                                     const WebMouseEvent& event,
                                     Element* target, Element* related,
                                     std::string* drop_effect) {
  if (!target || !drag_) return false;
  DragEventInit init;
  init.composed = true;
  init.view = frame_.DomWindow();
  gfx::PointF p = event.PositionInWidget();
  gfx::PointF s = event.PositionInScreen();
  init.client_x = p.x();
  init.client_y = p.y();
  init.screen_x = s.x();
  init.screen_y = s.y();
  const int modifiers = event.GetModifiers();
  init.shift_key = modifiers & WebInputEvent::kShiftKey;
  init.ctrl_key = modifiers & WebInputEvent::kControlKey;
  init.alt_key = modifiers & WebInputEvent::kAltKey;
  init.meta_key = modifiers & WebInputEvent::kMetaKey;
  init.buttons = (modifiers & WebInputEvent::kLeftButtonDown) ? 1 : 0;
  init.related_target = related;
  init.bubbles = true;
  // dragleave and dragend cannot be cancelled.
  init.cancelable = type != "dragleave" && type != "dragend";
  DragDataStore& store = *drag_->store;
  store.mode = type == "dragstart" ? DragDataStore::Mode::kReadWrite
               : type == "drop"    ? DragDataStore::Mode::kReadOnly
                                   : DragDataStore::Mode::kProtected;
  scoped_refptr<DataTransfer> transfer = DataTransfer::Create(drag_->store);
  transfer->setDropEffect(*drop_effect);
  init.data_transfer = transfer;
  scoped_refptr<DragEvent> drag = DragEvent::Create(type, init);
  if (LocalFrameView* view = frame_.View()) {
    ViewportMetrics viewport = view->Viewport();
    drag->SetScroll(viewport.scroll_x, viewport.scroll_y);
    std::vector<LayoutRect> rects = view->ClientRects(*target);
    if (!rects.empty()) drag->SetOffset(p.x() - rects[0].x, p.y() - rects[0].y);
  }
  drag->SetTrusted(true);
  const bool cancelled = !target->DispatchEvent(*drag);
  // The page's handler may have ended the drag (a navigation, say).
  if (!drag_) return cancelled;
  *drop_effect = transfer->dropEffect();
  // Kept past its event, the object reads and changes nothing.
  transfer->Disconnect();
  store.mode = DragDataStore::Mode::kProtected;
  return cancelled;
}

bool EventHandler::DragMove(const WebMouseEvent& event) {
  if (!drag_) return false;
  if (!(event.GetModifiers() & WebInputEvent::kLeftButtonDown)) {
    // The button went up outside the page.
    if (drag_->started()) {
      DragRelease(event);
      return true;
    }
    drag_.reset();
    return false;
  }
  if (drag_->started()) {
    if (drag_->image_view)
      drag_->image_view->MoveDragImage(
          gfx::PointF(event.PositionInWidget().x() + drag_->image_offset.x(),
                      event.PositionInWidget().y() + drag_->image_offset.y()));
    std::string effect = "none";
    scoped_refptr<Element> source = drag_->source;
    // A cancelled drag event gives the drag up.
    if (DispatchDragEvent("drag", event, source.get(), nullptr, &effect)) {
      drag_->operation = "none";
      FinishDragTarget(event);
      return true;
    }
    if (drag_) UpdateDragTarget(event);
    return true;
  }
  gfx::PointF p = event.PositionInWidget();
  if (std::hypot(p.x() - drag_->press_point.x(),
                 p.y() - drag_->press_point.y()) < kDragThreshold)
    return false;
  // Whether it is draggable counts now: pages make elements draggable as
  // the button goes down.
  scoped_refptr<Element> source =
      drag_->pressed && drag_->pressed->isConnected()
          ? DraggableAncestor(drag_->pressed.get())
          : nullptr;
  if (!source || IsTextEntry(source.get())) {
    drag_.reset();
    return false;
  }
  drag_->store = std::make_shared<DragDataStore>();
  // Links and images carry their address unless the page says otherwise.
  const char* address = source->HasTagName("a")     ? "href"
                        : source->HasTagName("img") ? "src"
                                                    : nullptr;
  if (address && source->FastHasAttribute(address)) {
    std::string url =
        source->GetDocument().CompleteURL(*source->FastGetAttribute(address)).spec();
    drag_->store->SetString("text/uri-list", url);
    drag_->store->SetString("text/plain", url);
  }
  drag_->source = source;
  std::string effect = "none";
  if (DispatchDragEvent("dragstart", event, source.get(), nullptr, &effect) ||
      !drag_) {
    drag_.reset();
    return false;
  }
  // The pointer now drags: its own events end here, and the page's text
  // selection stops following it.
  selecting_text_ = false;
  selecting_in_ = nullptr;
  pressed_ = nullptr;
  pressed_button_ = -1;
  PointerEventInit cancel;
  cancel.bubbles = true;
  cancel.composed = true;
  cancel.pointer_id = PointerEvent::kMousePointerId;
  cancel.pointer_type = "mouse";
  cancel.is_primary = true;
  cancel.client_x = p.x();
  cancel.client_y = p.y();
  scoped_refptr<PointerEvent> pointer_cancel =
      PointerEvent::Create("pointercancel", cancel);
  pointer_cancel->SetTrusted(true);
  source->DispatchEvent(*pointer_cancel);
  if (drag_) StartDragImage(event);
  if (drag_) UpdateDragTarget(event);
  return true;
}

void EventHandler::StartDragImage(const WebMouseEvent& event) {
  LocalFrameView* view = frame_.View();
  if (!view || !drag_->source) return;
  const gfx::PointF p = event.PositionInWidget();
  // The page's image where it named one that is shown, with the pointer
  // where it said; else the dragged element, held where it was pressed.
  scoped_refptr<Element> image = drag_->store->drag_image;
  gfx::PointF at;
  if (image && image->isConnected() && !view->ClientRects(*image).empty()) {
    at = gfx::PointF(p.x() - drag_->store->drag_image_x,
                     p.y() - drag_->store->drag_image_y);
  } else {
    image = drag_->source;
    std::vector<LayoutRect> rects = view->ClientRects(*image);
    if (rects.empty()) return;
    const gfx::PointF& press = drag_->press_point;
    at = gfx::PointF(rects[0].x + (p.x() - press.x()), rects[0].y + (p.y() - press.y()));
  }
  drag_->image_offset = gfx::PointF(at.x() - p.x(), at.y() - p.y());
  view->StartDragImage(*image, at);
  drag_->image_view = view;
}

void EventHandler::UpdateDragTarget(const WebMouseEvent& event) {
  scoped_refptr<Element> under = HitTest(event);
  scoped_refptr<Element> old = drag_->target;
  if (old && !old->isConnected()) old = nullptr;
  const std::string allowed = drag_->store->effect_allowed;
  if (under != old) {
    std::string effect = InitialDropEffect(allowed);
    drag_->target = under;
    if (under) DispatchDragEvent("dragenter", event, under.get(), old.get(), &effect);
    if (!drag_) return;
    std::string none = "none";
    if (old) DispatchDragEvent("dragleave", event, old.get(), under.get(), &none);
    if (!drag_) return;
  }
  if (!under) {
    drag_->operation = "none";
    return;
  }
  std::string effect = InitialDropEffect(allowed);
  const bool cancelled =
      DispatchDragEvent("dragover", event, under.get(), nullptr, &effect);
  if (!drag_) return;
  if (cancelled) {
    drag_->operation = EffectAllowed(allowed, effect) ? effect : "none";
  } else if (IsTextEntry(under.get()) &&
             drag_->store->StringEntry("text/plain") &&
             EffectAllowed(allowed, "copy")) {
    // Text fields take dropped text by themselves.
    drag_->operation = "copy";
  } else {
    drag_->operation = "none";
  }
}

void EventHandler::FinishDragTarget(const WebMouseEvent& event) {
  if (!drag_) return;
  scoped_refptr<Element> target = drag_->target;
  if (target && !target->isConnected()) target = nullptr;
  std::string operation = drag_->operation;
  if (target && operation != "none") {
    std::string effect = operation;
    const bool cancelled =
        DispatchDragEvent("drop", event, target.get(), nullptr, &effect);
    if (!drag_) return;
    if (cancelled) {
      operation = effect;
    } else if (IsTextEntry(target.get()) &&
               drag_->store->StringEntry("text/plain")) {
      auto& control = static_cast<HTMLFormControlElement&>(*target);
      std::string text = drag_->store->StringEntry("text/plain")->data;
      FocusForUser(&control, false);
      InsertTextInto(control, text, "insertFromDrop");
    } else {
      operation = "none";
    }
  } else if (target) {
    std::string none = "none";
    DispatchDragEvent("dragleave", event, target.get(), nullptr, &none);
    if (!drag_) return;
    operation = "none";
  }
  drag_->operation = operation;
  drag_->target = nullptr;
}

bool EventHandler::DragRelease(const WebMouseEvent& event) {
  if (!drag_) return false;
  if (!drag_->started()) {
    drag_.reset();
    return false;
  }
  FinishDragTarget(event);
  if (!drag_) return true;
  std::unique_ptr<PageDrag> drag = std::move(drag_);
  // dragend needs the drag's store while it is dispatched.
  drag_ = std::make_unique<PageDrag>();
  drag_->store = drag->store;
  std::string effect = drag->operation;
  if (drag->source)
    DispatchDragEvent("dragend", event, drag->source.get(), nullptr, &effect);
  drag_.reset();
  if (Document* document = frame_.GetDocument())
    document->SetActiveElement(nullptr);
  return true;
}

bool EventHandler::DragKey(const std::string& key) {
  if (!drag_ || !drag_->started() || drag_->external || key != "Escape")
    return false;
  // Escape gives the drag up where the pointer is.
  WebMouseEvent event(WebInputEvent::Type::kMouseUp, 0, base::TimeTicks::Now());
  event.SetPositionInWidget(drag_->press_point.x(), drag_->press_point.y());
  drag_->operation = "none";
  DragRelease(event);
  return true;
}

std::string EventHandler::ExternalDragOver(
    const WebMouseEvent& event, std::shared_ptr<DragDataStore> store) {
  if (drag_ && !drag_->external) return "none";
  if (!drag_) {
    drag_ = std::make_unique<PageDrag>();
    drag_->external = true;
  }
  if (store) drag_->store = std::move(store);
  if (!drag_->store) drag_->store = std::make_shared<DragDataStore>();
  UpdateDragTarget(event);
  return drag_ ? drag_->operation : "none";
}

void EventHandler::ExternalDragLeave(const WebMouseEvent& event) {
  if (!drag_ || !drag_->external) return;
  drag_->operation = "none";
  FinishDragTarget(event);
  drag_.reset();
}

std::string EventHandler::ExternalDrop(const WebMouseEvent& event,
                                       std::shared_ptr<DragDataStore> store) {
  if (!drag_ || !drag_->external) return "none";
  // What is dropped may carry more than what was offered (the files'
  // bytes come with the drop).
  if (store) drag_->store = std::move(store);
  FinishDragTarget(event);
  std::string operation = drag_ ? drag_->operation : "none";
  drag_.reset();
  return operation;
}

}  // namespace blink
