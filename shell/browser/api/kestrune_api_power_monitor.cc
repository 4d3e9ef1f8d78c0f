/*
 * Turns the system's power notifications into events on a script object and offers direct queries
 * of idle, thermal and battery state. A monitor registers itself with base::PowerMonitor when
 * constructed, and each observer callback passes through one of two emit helpers that enter the
 * wrapper's own context first. Shutdown is different: its handler is installed only while script
 * asks for it, and the outcome of the event decides whether the shutdown may go on. The queries
 * are plain module functions and need no monitor.
 */
#include "shell/browser/api/kestrune_api_power_monitor.h"

#include "base/functional/bind.h"
#include "gin/converter.h"
#include "gin/object_template_builder.h"
#include "shell/browser/lib/power_observer_linux.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "ui/base/idle/idle.h"

namespace kestrune::api {

namespace {

// Shared by the event and by getCurrentThermalState, so both use the same names. The switch has no
// default, which lets the compiler point out a state added later.
const char* ThermalStateName(
    base::PowerThermalObserver::DeviceThermalState state) {
  using State = base::PowerThermalObserver::DeviceThermalState;
  switch (state) {
    case State::kNominal:
      return "nominal";
    case State::kFair:
      return "fair";
    case State::kSerious:
      return "serious";
    case State::kCritical:
      return "critical";
    case State::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace

gin::WrapperInfo PowerMonitor::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
v8::Local<v8::Value> PowerMonitor::Create(v8::Isolate* isolate) {
  auto* monitor = new PowerMonitor(isolate);
  v8::Local<v8::Object> wrapper;
  // Script receives null if no wrapper can be made.
  if (!monitor->GetWrapper(isolate).ToLocal(&wrapper))
    return v8::Null(isolate);
  // Never collected: the platform keeps telling it things.
  monitor->pinned_.Reset(isolate, wrapper);
  return wrapper;
}

// The Linux observer is created before the registrations, so it exists by the time any callback
// can arrive.
PowerMonitor::PowerMonitor(v8::Isolate* isolate)
    : isolate_(isolate),
      power_observer_linux_(std::make_unique<PowerObserverLinux>(this)) {
  base::PowerMonitor::AddPowerStateObserver(this);
  base::PowerMonitor::AddPowerSuspendObserver(this);
  base::PowerMonitor::AddPowerThermalObserver(this);
}

// Undoes the three registrations of the constructor, so that base::PowerMonitor is not left with a
// pointer to a destroyed observer.
PowerMonitor::~PowerMonitor() {
  base::PowerMonitor::RemovePowerStateObserver(this);
  base::PowerMonitor::RemovePowerSuspendObserver(this);
  base::PowerMonitor::RemovePowerThermalObserver(this);
}

// Starts from the event emitter mixin's template instead of gin::Wrappable's, since script listens
// for events on this object.
gin::ObjectTemplateBuilder PowerMonitor::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin_helper::EventEmitterMixin<PowerMonitor>::GetObjectTemplateBuilder(
             isolate)
      .SetMethod("setListeningForShutdown",
                 &PowerMonitor::SetListeningForShutdown);
}

const char* PowerMonitor::GetTypeName() {
  return "PowerMonitor";
}

void PowerMonitor::SetListeningForShutdown(bool is_listening) {
  // Passing false installs a null handler, which clears the earlier one. Unretained holds because
  // this object owns the observer that keeps the handler.
  power_observer_linux_->SetShutdownVetoHandler(
      is_listening ? base::BindRepeating(&PowerMonitor::ShouldShutdown,
                                         base::Unretained(this))
                   : PowerObserverLinux::ShutdownHandler());
}

// A true result from the emit forbids the shutdown. False lets it go on, and that is also the
// result when the wrapper or its context cannot be had.
bool PowerMonitor::ShouldShutdown() {
  return !EmitWithEvent("shutdown");
}

void PowerMonitor::OnPowerStateChange(bool on_battery_power) {
  // The result is ignored here and for suspend and resume: these events only inform, and script
  // cannot veto them.
  EmitWithEvent(on_battery_power ? "on-battery" : "on-ac");
}

void PowerMonitor::OnSuspend() {
  EmitWithEvent("suspend");
}

void PowerMonitor::OnResume() {
  EmitWithEvent("resume");
}

void PowerMonitor::OnThermalStateChange(DeviceThermalState new_state) {
  // EmitValue opens no handle scope of its own, so the caller's scope has to cover both the
  // details object and the emit.
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> details = v8::Object::New(isolate_);
  gin_helper::Dictionary(isolate_, details)
      .Set("state", ThermalStateName(new_state));
  EmitValue("thermal-state-change", details);
}

void PowerMonitor::OnSpeedLimitChange(int speed_limit) {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> details = v8::Object::New(isolate_);
  gin_helper::Dictionary(isolate_, details).Set("limit", speed_limit);
  EmitValue("speed-limit-change", details);
}

bool PowerMonitor::EmitWithEvent(std::string_view name) {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> wrapper;
  v8::Local<v8::Context> context;
  // Callbacks from the platform do not arrive from script, so the context to run listeners in is
  // taken from the wrapper itself.
  if (!GetWrapper(isolate_).ToLocal(&wrapper) ||
      !wrapper->GetCreationContext().ToLocal(&context)) {
    return false;
  }
  v8::Context::Scope context_scope(context);
  return gin_helper::EmitWithEvent(isolate_, wrapper, name);
}

// For events that carry a value and have no result to report. The caller must have a handle scope
// open.
void PowerMonitor::EmitValue(std::string_view name,
                             v8::Local<v8::Value> value) {
  v8::Local<v8::Object> wrapper;
  v8::Local<v8::Context> context;
  if (!GetWrapper(isolate_).ToLocal(&wrapper) ||
      !wrapper->GetCreationContext().ToLocal(&context)) {
    return;
  }
  v8::Context::Scope context_scope(context);
  gin_helper::EmitEventValue(isolate_, wrapper, name, {value});
}

}  // namespace kestrune::api

namespace {

v8::Local<v8::Value> CreatePowerMonitor(v8::Isolate* isolate) {
  // The monitor is built on the emitter prototype, so none is created before that is in place.
  // Otherwise each call makes a new pinned monitor; nothing here caches one.
  if (!gin_helper::internal::CheckEventEmitterPrototype(isolate,
                                                        "powerMonitor")) {
    return v8::Local<v8::Value>();
  }
  return kestrune::api::PowerMonitor::Create(isolate);
}

std::string GetSystemIdleState(gin_helper::ErrorThrower thrower,
                               int idle_threshold) {
  // The threshold is in seconds and 1 is the smallest accepted: 0 or -5 throws a TypeError, and
  // the empty string returned with it only fills the return type.
  if (idle_threshold < 1) {
    thrower.ThrowTypeError("Invalid idle threshold, must be greater than 0");
    return std::string();
  }
  switch (ui::CalculateIdleState(idle_threshold)) {
    case ui::IDLE_STATE_ACTIVE:
      return "active";
    case ui::IDLE_STATE_IDLE:
      return "idle";
    case ui::IDLE_STATE_LOCKED:
      return "locked";
    case ui::IDLE_STATE_UNKNOWN:
      break;
  }
  return "unknown";
}

std::string GetCurrentThermalState() {
  return kestrune::api::ThermalStateName(
      base::PowerMonitor::GetCurrentThermalState());
}

// Whole seconds since the last user input.
int GetSystemIdleTime() {
  return ui::CalculateIdleTime();
}

bool IsOnBatteryPower() {
  return base::PowerMonitor::IsOnBatteryPower();
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  // Exported as a factory, so loading the module observes nothing until script calls it.
  dict.SetMethod("createPowerMonitor", &CreatePowerMonitor);
  dict.SetMethod("getSystemIdleState", &GetSystemIdleState);
  dict.SetMethod("getCurrentThermalState", &GetCurrentThermalState);
  dict.SetMethod("getSystemIdleTime", &GetSystemIdleTime);
  dict.SetMethod("isOnBatteryPower", &IsOnBatteryPower);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_power_monitor, Initialize)
