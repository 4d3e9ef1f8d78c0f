// What the embedder does to a frame on behalf of the page's scripts and the
// main process: frame tree walking, script in a world with its completion
// value, style sheets of its own, text at the caret, resource statistics.

#include <utility>

#include "base/task/single_thread_task_runner.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/core/css/style_engine.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/input/event_handler.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/resource/image_resource_content.h"
#include "blink/renderer/platform/loader/fetch/resource_memory.h"

namespace blink {

namespace {

// Searches the list of wrappers instead of the map, which is private to another source file. Null
// in gives null out, as does a frame without a wrapper.
WebLocalFrame* WebFrameOf(LocalFrame* frame) {
  if (!frame) return nullptr;
  for (WebLocalFrame* web_frame : WebLocalFrame::AllFrames())
    if (web_frame->GetFrame() == frame) return web_frame;
  return nullptr;
}

// Compares addresses and never dereferences the argument, so it can be asked about a pointer whose
// frame may already be destroyed.
bool IsLive(WebLocalFrame* web_frame) {
  for (WebLocalFrame* frame : WebLocalFrame::AllFrames())
    if (frame == web_frame) return true;
  return false;
}

// Runs the sources now: their completion values, empty where one threw.
std::vector<v8::Local<v8::Value>> RunSources(
    LocalFrame* frame, int world_id,
    const std::vector<WebScriptSource>& sources, bool user_gesture) {
  // The handles belong to the caller's HandleScope, so one must be open before the call and must
  // outlast the use of the results.
  std::vector<v8::Local<v8::Value>> results;
  if (frame->IsDetached()) return results;
  // Comes before the first source, so all of them run with the activation already noted.
  if (user_gesture) frame->NotifyUserActivation();
  for (const WebScriptSource& source : sources) {
    v8::Local<v8::Value> value;
    if (!frame->ExecuteScript(world_id, source.code,
                              source.url.is_valid() ? source.url.spec() : "")
             .ToLocal(&value)) {
      // A failed script still adds an entry, so result i belongs to source i. The list is shorter
      // than the sources only when the frame was detached before or during the run.
      value = v8::Local<v8::Value>();
    }
    results.push_back(value);
    // A script that took the document away ends the rest.
    if (frame->IsDetached()) break;
  }
  return results;
}

}  // namespace

WebLocalFrame* WebLocalFrame::FirstChild() const {
  const std::vector<LocalFrame*>& children = frame_->Children();
  return children.empty() ? nullptr : WebFrameOf(children.front());
}

// Finds this frame among its parent's children and takes the one after it. The loop stops one
// short of the end, so the last child falls through to null, as does a frame without a parent.
WebLocalFrame* WebLocalFrame::NextSibling() const {
  LocalFrame* parent = frame_->Parent();
  if (!parent) return nullptr;
  const std::vector<LocalFrame*>& siblings = parent->Children();
  for (size_t i = 0; i + 1 < siblings.size(); ++i)
    if (siblings[i] == frame_) return WebFrameOf(siblings[i + 1]);
  return nullptr;
}

// A non-empty window name wins over the name attribute of the owning iframe, so a name given later
// through SetName hides the one in the markup. With neither, the result is empty.
std::string WebLocalFrame::GetName() const {
  if (LocalDOMWindow* window = frame_->DomWindow();
      window && !window->name().empty()) {
    return window->name();
  }
  if (HTMLIFrameElement* owner = frame_->Owner()) {
    if (const std::string* name = owner->FastGetAttribute("name")) return *name;
  }
  return std::string();
}

void WebLocalFrame::SetName(const std::string& name) {
  if (LocalDOMWindow* window = frame_->DomWindow()) window->setName(name);
}

// The reserved names are settled before any search. "_parent" on a frame without a parent gives
// the frame itself, and "_blank" gives null, the same answer as a name that isn't found.
WebLocalFrame* WebLocalFrame::FindFrameByName(const std::string& name) {
  if (name.empty() || name == "_self") return this;
  if (name == "_parent") return Parent() ? Parent() : this;
  if (name == "_top") return Top();
  if (name == "_blank") return nullptr;
  // Own descendants first, then the rest of the page, in tree order.
  std::vector<WebLocalFrame*> order;
  auto add_subtree = [&order](WebLocalFrame* root) {
    std::vector<WebLocalFrame*> stack = {root};
    while (!stack.empty()) {
      WebLocalFrame* frame = stack.back();
      stack.pop_back();
      order.push_back(frame);
      std::vector<WebLocalFrame*> children;
      for (WebLocalFrame* c = frame->FirstChild(); c; c = c->NextSibling())
        children.push_back(c);
      // Children are pushed in reverse because the stack hands back the last one first. With
      // children A and B, B is pushed, then A; A comes off next and its whole subtree is listed
      // before B.
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back(*it);
    }
  };
  add_subtree(this);
  // Lists this frame's subtree a second time. That changes no result, since the first match in the
  // list wins and the nearer entries come first.
  add_subtree(Top());
  for (WebLocalFrame* frame : order) {
    if (frame != this && frame->GetName() == name) return frame;
  }
  return nullptr;
}

// Only the first element matching the selector is considered: if that is not an iframe, the result
// is null even when a later match is one. An invalid selector also gives null and its exception
// goes no further.
WebLocalFrame* WebLocalFrame::FrameOwnedBySelector(const std::string& selector) {
  Document* document = frame_->GetDocument();
  if (!document) return nullptr;
  ExceptionState exception_state;
  Element* element = document->querySelector(selector, exception_state);
  if (exception_state.HadException() || !element ||
      !element->HasTagName("iframe")) {
    return nullptr;
  }
  return WebFrameOf(static_cast<HTMLIFrameElement*>(element)->content_frame());
}

void WebLocalFrame::RequestExecuteScript(int world_id,
                                         std::vector<WebScriptSource> sources,
                                         bool user_gesture,
                                         EvaluationTiming timing,
                                         ScriptCallback done) {
  // World 0 is the main world and takes no isolated world info, so the lookup is skipped for it.
  if (const IsolatedWorldInfo* info =
          world_id ? GetIsolatedWorldInfo(world_id) : nullptr) {
    frame_->SetIsolatedWorldInfo(world_id, info->human_readable_name);
  }
  // Without a task runner on this thread there is nowhere to post, so an asynchronous request runs
  // inline too. This path does no microtask checkpoint; that is left to whoever called.
  if (timing == EvaluationTiming::kSynchronous ||
      !base::SingleThreadTaskRunner::HasCurrentDefault()) {
    v8::HandleScope scope(frame_->isolate());
    // The callback gets local handles of the scope above. It must copy a value into a persistent
    // handle if it wants to keep it after returning.
    std::move(done).Run(RunSources(frame_, world_id, sources, user_gesture));
    return;
  }
  // The task holds a bare frame pointer, which doesn't keep the frame alive; hence the IsLive
  // check before its first use. The isolate is bound separately because it is needed even when the
  // frame is gone. The callback runs either way, with an empty list if no script could run.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](WebLocalFrame* web_frame, v8::Isolate* isolate, int world_id,
             std::vector<WebScriptSource> sources, bool user_gesture,
             ScriptCallback done) {
            v8::HandleScope scope(isolate);
            // The frame went before the task ran: nothing ran.
            if (!IsLive(web_frame)) {
              std::move(done).Run({});
              if (!isolate->InContext()) isolate->PerformMicrotaskCheckpoint();
              return;
            }
            std::move(done).Run(RunSources(web_frame->GetFrame(), world_id,
                                           sources, user_gesture));
            // A task of the engine's own: what the results settled runs
            // now, as after any script the engine runs.
            if (!isolate->InContext()) isolate->PerformMicrotaskCheckpoint();
          },
          this, frame_->isolate(), world_id, std::move(sources), user_gesture,
          std::move(done)));
}

std::string WebLocalFrame::LastScriptException() const {
  return frame_->last_script_exception();
}

// The returned key is what RemoveInsertedStyleSheet takes to undo the insertion. It is empty when
// the frame has no view or document, and then nothing was inserted.
std::string WebLocalFrame::InsertStyleSheet(const std::string& css,
                                            StyleSheetOrigin origin) {
  LocalFrameView* view = frame_->View();
  if (!view || !frame_->GetDocument()) return std::string();
  std::string key = view->inserted_style_sheets().Insert(
      css, origin == StyleSheetOrigin::kUser);
  frame_->StyleSheetsChanged();
  frame_->LayoutInvalidated();
  return key;
}

// Pass the origin the sheet was inserted with, as it is part of the lookup along with the key. If
// Remove reports nothing taken out, no restyle or layout is asked for.
void WebLocalFrame::RemoveInsertedStyleSheet(const std::string& key,
                                             StyleSheetOrigin origin) {
  LocalFrameView* view = frame_->View();
  if (!view ||
      !view->inserted_style_sheets().Remove(key, origin == StyleSheetOrigin::kUser)) {
    return;
  }
  frame_->StyleSheetsChanged();
  frame_->LayoutInvalidated();
}

bool WebLocalFrame::CommitText(const std::string& text) {
  // As typed: into the focused text control, or the editable element the
  // caret is in.
  return frame_->GetEventHandler().ExecuteEditCommand("insertText", text);
}

// The limits go to the top frame's page scale whichever frame this is called on, and the getters
// below read them from there too.
void WebLocalFrame::SetDefaultPageScaleLimits(double minimum, double maximum) {
  LocalFrame* top = Top()->GetFrame();
  LocalFrameView* view = top->View();
  // Read before SetLimits so that the comparison afterwards can tell whether the scale moved. A
  // scale of 1 under a new minimum of 2 has to change and needs a repaint; a scale of 1 within
  // limits of 0.5 and 4 does not.
  const double scale = top->page_scale().scale();
  top->page_scale().SetLimits(minimum, maximum,
                              view ? view->viewport_width() : 0,
                              view ? view->viewport_height() : 0);
  // A scale outside the new limits changed: the page shows it at once.
  if (view && top->page_scale().scale() != scale) {
    view->SetNeedsPaint();
    top->LayoutInvalidated();
  }
}

double WebLocalFrame::MinimumPageScale() {
  return Top()->GetFrame()->page_scale().minimum();
}

double WebLocalFrame::MaximumPageScale() {
  return Top()->GetFrame()->page_scale().maximum();
}

double WebLocalFrame::PageScaleFactor() {
  return Top()->GetFrame()->page_scale().scale();
}

// Without a view or any text to look for, the default result is returned and the current find
// session is left as it was.
WebFindResult WebLocalFrame::Find(const std::u16string& text, bool forward,
                                  bool match_case, bool new_session) {
  WebFindResult out;
  LocalFrameView* view = frame_->View();
  if (!view || text.empty()) return out;
  FindInPage::Result result =
      view->find_in_page().Find(*frame_, text, forward, match_case, new_session);
  out.matches = result.matches;
  out.active_match_ordinal = result.active_match_ordinal;
  out.x = result.x;
  out.y = result.y;
  out.width = result.width;
  out.height = result.height;
  return out;
}

bool WebLocalFrame::ExecuteEditCommand(const std::string& command,
                                       const std::string& value) {
  return frame_->GetEventHandler().ExecuteEditCommand(command, value);
}

void WebLocalFrame::StopFinding(StopFindAction action) {
  LocalFrameView* view = frame_->View();
  if (!view) return;
  // The public action is mapped by hand to the engine's own enum. Any value other than the two
  // named ends in clearing the selection, so a new action needs its own branch here.
  view->find_in_page().Stop(
      *frame_, action == StopFindAction::kKeepSelection
                   ? FindInPage::StopAction::kKeepSelection
               : action == StopFindAction::kActivateSelection
                   ? FindInPage::StopAction::kActivateSelection
                   : FindInPage::StopAction::kClearSelection);
}

// static
WebCacheResourceTypeStats WebLocalFrame::GetResourceTypeStats() {
  // Copies the tracked totals of one resource kind into the public struct. Style sheets don't go
  // through it; they are added up from the open documents below.
  auto from = [](ResourceKind kind) {
    const ResourceMemoryTotals totals = TrackedResourceMemory::Totals(kind);
    WebCacheResourceTypeStat stat;
    stat.count = totals.count;
    stat.size = totals.size;
    stat.live_size = totals.live_size;
    stat.decoded_size = totals.decoded_size;
    // Nothing is given back under pressure: what is held is in use.
    return stat;
  };
  WebCacheResourceTypeStats stats;
  stats.images = from(ResourceKind::kImage);
  stats.scripts = from(ResourceKind::kScript);
  stats.xsl_style_sheets = from(ResourceKind::kXslStyleSheet);
  stats.fonts = from(ResourceKind::kFont);
  stats.other = from(ResourceKind::kOther);
  // The style sheets are the documents' own, as their engines hold them.
  for (WebLocalFrame* web_frame : AllFrames()) {
    Document* document = web_frame->GetFrame()->GetDocument();
    if (!document) continue;
    DocumentLoader* loader = DocumentLoader::From(*document);
    if (!loader) continue;
    for (const ActiveStyleSheet& sheet :
         loader->GetStyleEngine().ActiveStyleSheets()) {
      // A sheet is counted once for each document it is active in. Its text length in bytes stands
      // for all three sizes: sheets of 100 and 50 bytes give a count of 2 and 150 for size, live
      // size and decoded size.
      stats.css_style_sheets.count++;
      stats.css_style_sheets.size += sheet.text.size();
      stats.css_style_sheets.live_size += sheet.text.size();
      stats.css_style_sheets.decoded_size += sheet.text.size();
    }
  }
  return stats;
}

}  // namespace blink
