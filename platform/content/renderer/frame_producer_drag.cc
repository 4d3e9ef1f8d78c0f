// Drags from other programs over the page, and the text of the window's
// input method: what the browser reports of them becomes the page's
// events at its main frame.

#include <memory>
#include <utility>

#include "base/time/time.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/renderer/core/clipboard/data_transfer.h"
#include "blink/renderer/core/fileapi/file.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/input/event_handler.h"
#include "content/renderer/frame_producer.h"

namespace content {

namespace {

// The operation bits of the drag messages.
constexpr int kCopy = 1, kLink = 2, kMove = 4;

// The bits combine into the words a page sees as effectAllowed: 5 is copy and move, so it gives
// "copyMove", and 7 gives "all". The larger sets are tested first because a single-bit test would
// also match them. Bits outside the three are ignored, and with none of the three set the word is
// "none".
std::string EffectAllowedFor(int allowed) {
  const bool copy = allowed & kCopy, link = allowed & kLink,
             move = allowed & kMove;
  if (copy && link && move) return "all";
  if (copy && link) return "copyLink";
  if (copy && move) return "copyMove";
  if (link && move) return "linkMove";
  if (copy) return "copy";
  if (link) return "link";
  if (move) return "move";
  return "none";
}

// The reverse for a single operation. A word that is not one of the three, such as "none" or an
// empty one, gives 0, which the callers report as no operation.
int OperationBit(const std::string& operation) {
  if (operation == "copy") return kCopy;
  if (operation == "link") return kLink;
  if (operation == "move") return kMove;
  return 0;
}

// Each message gets a new store, so nothing the page did to an earlier one carries over. An absent
// string leaves its type out of the store, which differs from a type with empty text.
std::shared_ptr<blink::DragDataStore> StoreFor(
    const blink::mojom::ExternalDrag& drag) {
  auto store = std::make_shared<blink::DragDataStore>();
  if (drag.uri_list) store->SetString("text/uri-list", *drag.uri_list);
  if (drag.text) store->SetString("text/plain", *drag.text);
  for (const auto& file : drag.files) {
    if (!file) continue;
    // The string is built from a range of bytes, so zero bytes in the file's contents do not cut
    // it short.
    store->AddFile(blink::File::Create(
        std::string(file->bytes.begin(), file->bytes.end()), file->name,
        file->mime_type, file->last_modified_ms));
  }
  store->effect_allowed = EffectAllowedFor(drag.allowed_operations);
  return store;
}

// The drag messages carry no mouse event of their own, so one is made as a move at the present
// time, with the position in both widget and screen coordinates.
blink::WebMouseEvent PointerAt(float x, float y, float screen_x,
                               float screen_y, int32_t modifiers) {
  blink::WebMouseEvent event(blink::WebInputEvent::Type::kMouseMove, modifiers,
                             base::TimeTicks::Now());
  event.SetPositionInWidget(x, y);
  event.SetPositionInScreen(screen_x, screen_y);
  return event;
}

}  // namespace

void FrameProducer::DragTargetOver(float x, float y, float screen_x,
                                   float screen_y, int32_t modifiers,
                                   blink::mojom::ExternalDragPtr drag,
                                   DragTargetOverCallback callback) {
  // Stays 0 when there is no drag data or the frame is detached; the browser still gets its
  // answer.
  int operation = 0;
  if (drag && !frame_.IsDetached()) {
    operation = OperationBit(frame_.GetEventHandler().ExternalDragOver(
        PointerAt(x, y, screen_x, screen_y, modifiers), StoreFor(*drag)));
    // Only what the source allows.
    operation &= drag->allowed_operations;
  }
  std::move(callback).Run(operation);
  ScheduleFrame();
}

void FrameProducer::DragTargetLeave() {
  if (frame_.IsDetached()) return;
  // A leave has no position, so -1 places the pointer outside the page.
  frame_.GetEventHandler().ExternalDragLeave(PointerAt(-1, -1, -1, -1, 0));
  ScheduleFrame();
}

void FrameProducer::DragTargetDrop(float x, float y, float screen_x,
                                   float screen_y, int32_t modifiers,
                                   blink::mojom::ExternalDragPtr drag,
                                   DragTargetDropCallback callback) {
  int operation = 0;
  if (drag && !frame_.IsDetached()) {
    blink::EventHandler& handler = frame_.GetEventHandler();
    const blink::WebMouseEvent at = PointerAt(x, y, screen_x, screen_y, modifiers);
    // One store goes to both calls, so the over and the drop concern the same data object.
    std::shared_ptr<blink::DragDataStore> store = StoreFor(*drag);
    // A drop without a report of the pointer over the page first.
    handler.ExternalDragOver(at, store);
    // The page's choice counts only if the source allows it: "move" is 4, and with copy and link
    // allowed (3) the result is 4 & 3 = 0.
    operation = OperationBit(handler.ExternalDrop(at, store)) &
                drag->allowed_operations;
  }
  std::move(callback).Run(operation);
  ScheduleFrame();
}

void FrameProducer::ImeSetComposition(const std::string& text) {
  if (frame_.IsDetached()) return;
  frame_.GetEventHandler().SetComposition(text);
  ScheduleFrame();
}

void FrameProducer::ImeCommitText(const std::string& text) {
  if (frame_.IsDetached()) return;
  frame_.GetEventHandler().CommitComposition(text);
  ScheduleFrame();
}

}  // namespace content
