/*
 * Creates the views version of a menu and runs it as a context menu over a window. PopupAt() works
 * out a screen position, wraps the caller's callback and stores a runner under the window's id.
 * When the runner reports that it closed, OnClosed() drops it and runs the callback.
 */
#include "shell/browser/api/kestrune_api_menu_views.h"

#include <utility>

#include "base/functional/bind.h"
#include "shell/browser/api/kestrune_api_base_window.h"
#include "shell/browser/native_window.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "ui/display/screen.h"
#include "ui/views/controls/menu/menu_runner.h"

namespace kestrune::api {

// static
gin::Handle<Menu> Menu::New(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  // Ownership passes to gin with the handle: the native object lives as long as its JavaScript
  // object.
  auto* menu = new MenuViews(args);
  gin::Handle<Menu> handle = gin::CreateHandle(isolate, static_cast<Menu*>(menu));
  if (handle.IsEmpty())
    return handle;
  // Called only once the wrapper exists, because the script's set-up works on the finished object.
  gin_helper::CallMethod(isolate, handle.ToV8().As<v8::Object>(), "_init");
  return handle;
}

MenuViews::MenuViews(gin::Arguments* args) : Menu(args) {}

// Defined here and not in the header, which only declares MenuRunner; destroying the map needs the
// complete type.
MenuViews::~MenuViews() = default;

void MenuViews::PopupAt(BaseWindow* window,
                        int x,
                        int y,
                        int positioning_item,
                        ui::MenuSourceType source_type,
                        base::OnceClosure callback) {
  NativeWindow* native_window = window->window();
  if (!native_window || native_window->IsClosed() ||
      !native_window->GetWidget()) {
    return;
  }

  gfx::Point location;
  // A -1 in either coordinate selects the cursor position for both. Otherwise the point is
  // relative to the content area: with its origin at (100, 200), x = 10 and y = 20 give (110, 220)
  // on the screen.
  if (x == -1 || y == -1) {
    location = display::Screen::GetScreen()->GetCursorScreenPoint();
  } else {
    location = native_window->GetContentBounds().origin();
    location.Offset(x, y);
  }

  const int32_t window_id = window->weak_map_id();
  // A repeating closure must be copyable and a OnceClosure is not, so all copies share one holder.
  auto held_callback =
      std::make_shared<base::OnceClosure>(BindSelfToClosure(std::move(callback)));
  base::RepeatingClosure close_callback =
      base::BindRepeating(&MenuViews::OnClosed, weak_factory_.GetWeakPtr(),
                          window_id, held_callback);

  // A pop-up already shown over the window closes with its runner.
  auto runner = std::make_unique<views::MenuRunner>(
      model(), views::MenuRunner::HAS_MNEMONICS | views::MenuRunner::CONTEXT_MENU,
      std::move(close_callback));
  views::MenuRunner* raw = runner.get();
  std::unique_ptr<views::MenuRunner> previous =
      std::exchange(menu_runners_[window_id], std::move(runner));
  previous.reset();
  raw->RunMenuAt(native_window->GetWidget(), nullptr,
                 gfx::Rect(location, gfx::Size()),
                 views::MenuAnchorPosition::kTopLeft, source_type);
}

void MenuViews::ClosePopupAt(int32_t window_id) {
  auto it = menu_runners_.find(window_id);
  if (it != menu_runners_.end()) {
    // This asks the runner to close; its entry leaves the map in OnClosed().
    it->second->Cancel();
    return;
  }
  if (window_id == -1) {
    for (auto& entry : menu_runners_)
      entry.second->Cancel();
  }
}

void MenuViews::OnClosed(int32_t window_id,
                         const std::shared_ptr<base::OnceClosure>& callback) {
  // The callback's holder outlives the runner it came from.
  std::shared_ptr<base::OnceClosure> held = callback;
  menu_runners_.erase(window_id);
  // Running a OnceClosure through a move leaves it null, so the callback runs at most once even if
  // another close is reported.
  if (*held)
    std::move(*held).Run();
}

}  // namespace kestrune::api
