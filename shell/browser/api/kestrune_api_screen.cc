/*
 * Shows the platform's displays and cursor to script and turns display changes into events. Script
 * calls createScreen, which refuses before the browser is ready and otherwise makes a Screen that
 * registers itself as a display observer. Queries go straight to the platform's screen object.
 * Change notices take a detour: each observer method copies its data into a task, and that task
 * emits the event later, provided the Screen still exists.
 */
#include "shell/browser/api/kestrune_api_screen.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "gin/converter.h"
#include "gin/object_template_builder.h"
#include "shell/browser/browser.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace kestrune::api {

gin::WrapperInfo Screen::kWrapperInfo = {gin::kEmbedderNativeGin};

// Keeps a plain pointer to the platform's screen, which has to outlive this object because the
// destructor still calls it.
Screen::Screen(v8::Isolate* isolate, display::Screen* screen)
    : isolate_(isolate), screen_(screen) {
  screen_->AddObserver(this);
}

Screen::~Screen() {
  // The observer list holds plain pointers, so leaving it here keeps later notices from reaching a
  // deleted object.
  screen_->RemoveObserver(this);
}

// static
gin::Handle<Screen> Screen::Create(gin_helper::ErrorThrower error_thrower) {
  // Two separate conditions must hold, a ready browser and an existing platform screen. Each
  // failure throws its own message and returns an empty handle.
  Browser* browser = Browser::Get();
  if (!browser || !browser->is_ready()) {
    error_thrower.ThrowError(
        "The 'screen' module can't be used before the app 'ready' event");
    return gin::Handle<Screen>();
  }
  display::Screen* screen = display::Screen::GetScreen();
  if (!screen) {
    error_thrower.ThrowError("Failed to get screen information");
    return gin::Handle<Screen>();
  }
  // Each successful call makes a new Screen with its own observer registration. Its lifetime then
  // follows the script wrapper made here.
  return gin::CreateHandle(error_thrower.isolate(),
                           new Screen(error_thrower.isolate(), screen));
}

// static
std::vector<std::string> Screen::MetricsToNames(uint32_t changed_metrics) {
  // The table's order fixes the order of the result, whatever bits are set. With bounds and
  // scaleFactor both changed the list is "bounds", "scaleFactor".
  static constexpr struct {
    uint32_t bit;
    const char* name;
  } kNames[] = {
      {DISPLAY_METRIC_BOUNDS, "bounds"},
      {DISPLAY_METRIC_WORK_AREA, "workArea"},
      {DISPLAY_METRIC_DEVICE_SCALE_FACTOR, "scaleFactor"},
      {DISPLAY_METRIC_ROTATION, "rotation"},
  };
  std::vector<std::string> names;
  for (const auto& entry : kNames) {
    if (changed_metrics & entry.bit)
      names.emplace_back(entry.name);
  }
  return names;
}

// Returns a script value and not a point, so that it can give back an empty handle after throwing
// when there is no display connection.
v8::Local<v8::Value> Screen::GetCursorScreenPoint(v8::Isolate* isolate) {
  if (!screen_->HasDisplayConnection()) {
    gin_helper::ErrorThrower(isolate).ThrowError(
        "screen.getCursorScreenPoint() cannot be called before a window has "
        "been created.");
    return v8::Local<v8::Value>();
  }
  return gin::ConvertToV8(isolate, screen_->GetCursorScreenPoint());
}

display::Display Screen::GetPrimaryDisplay() {
  return screen_->GetPrimaryDisplay();
}

std::vector<display::Display> Screen::GetAllDisplays() {
  return screen_->GetAllDisplays();
}

display::Display Screen::GetDisplayNearestPoint(const gfx::Point& point) {
  return screen_->GetDisplayNearestPoint(point);
}

display::Display Screen::GetDisplayMatching(const gfx::Rect& rect) {
  return screen_->GetDisplayMatching(rect);
}

void Screen::OnDisplayAdded(const display::Display& new_display) {
  // The display is bound by value, so the event carries its state at the time of the notice. The
  // weak pointer drops the task if the Screen dies first, and a non-nestable task waits until
  // nested message loops have ended.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostNonNestableTask(
      FROM_HERE, base::BindOnce(&Screen::EmitDisplayEvent,
                                weak_factory_.GetWeakPtr(),
                                std::string("display-added"), new_display));
}

void Screen::OnDisplayRemoved(const display::Display& old_display) {
  // The bound copy matters here, since the display is gone from the platform's list by the time
  // script hears of it.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostNonNestableTask(
      FROM_HERE, base::BindOnce(&Screen::EmitDisplayEvent,
                                weak_factory_.GetWeakPtr(),
                                std::string("display-removed"), old_display));
}

void Screen::OnDisplayMetricsChanged(const display::Display& display,
                                     uint32_t changed_metrics) {
  // The bits become names now, before the task is posted. A change made up of unreported bits
  // still emits the event, with an empty list of names.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostNonNestableTask(
      FROM_HERE,
      base::BindOnce(&Screen::EmitMetricsChanged, weak_factory_.GetWeakPtr(),
                     display, MetricsToNames(changed_metrics)));
}

void Screen::EmitDisplayEvent(const std::string& name,
                              const display::Display& display) {
  // The task starts from the message loop with no handle scope open, and emitting creates local
  // handles.
  v8::HandleScope handle_scope(isolate_);
  Emit(name, display);
}

void Screen::EmitMetricsChanged(const display::Display& display,
                                const std::vector<std::string>& names) {
  v8::HandleScope handle_scope(isolate_);
  Emit("display-metrics-changed", display, names);
}

gin::ObjectTemplateBuilder Screen::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  // Starts from the emitter's template, so script gets the emitter's methods on the same object as
  // the queries.
  return gin_helper::EventEmitterMixin<Screen>::GetObjectTemplateBuilder(
             isolate)
      .SetMethod("getCursorScreenPoint", &Screen::GetCursorScreenPoint)
      .SetMethod("getPrimaryDisplay", &Screen::GetPrimaryDisplay)
      .SetMethod("getAllDisplays", &Screen::GetAllDisplays)
      .SetMethod("getDisplayNearestPoint", &Screen::GetDisplayNearestPoint)
      .SetMethod("getDisplayMatching", &Screen::GetDisplayMatching);
}

const char* Screen::GetTypeName() {
  return "Screen";
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  dict.SetMethod("createScreen", &kestrune::api::Screen::Create);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_screen, Initialize)
