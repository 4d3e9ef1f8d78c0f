/*
 * Turns any number of start calls from script into at most one wake lock held by the object. Start
 * and Stop only edit a map from id to type, and both then call UpdatePowerSaveBlocker, which
 * compares the map with the remembered lock type and active flag and makes just the calls that
 * close the gap. The lock itself is created on first need and then reused. Script reaches this
 * through the object that Initialize sets on the binding's exports.
 */
#include "shell/browser/api/kestrune_api_power_save_blocker.h"

#include <algorithm>

#include "base/functional/callback_helpers.h"
#include "gin/object_template_builder.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace gin {

template <>
struct Converter<device::WakeLockType> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     device::WakeLockType* out) {
    static constexpr kestrune::EnumNameEntry<device::WakeLockType> kTypes[] = {
        {"prevent-app-suspension", device::WakeLockType::kPreventAppSuspension},
        {"prevent-display-sleep", device::WakeLockType::kPreventDisplaySleep},
    };
    // The build stops here if an entry is added out of name order.
    static_assert(kestrune::IsSortedEnumTable(kTypes));
    return kestrune::ConvertEnumFromStringWithLookup(isolate, val, kTypes,
                                                       out);
  }
};

}  // namespace gin

namespace kestrune::api {

namespace {

// Ids are never reused, not even by another object.
int g_next_id = 0;

constexpr char kWakeLockDescription[] = "Kestrune";

}  // namespace

gin::WrapperInfo PowerSaveBlocker::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
gin::Handle<PowerSaveBlocker> PowerSaveBlocker::Create(v8::Isolate* isolate) {
  return gin::CreateHandle(isolate, new PowerSaveBlocker());
}

PowerSaveBlocker::PowerSaveBlocker() = default;

PowerSaveBlocker::~PowerSaveBlocker() = default;

gin::ObjectTemplateBuilder PowerSaveBlocker::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin::Wrappable<PowerSaveBlocker>::GetObjectTemplateBuilder(isolate)
      .SetMethod("start", &PowerSaveBlocker::Start)
      .SetMethod("stop", &PowerSaveBlocker::Stop)
      .SetMethod("isStarted", &PowerSaveBlocker::IsStarted);
}

const char* PowerSaveBlocker::GetTypeName() {
  return "PowerSaveBlocker";
}

int PowerSaveBlocker::Start(device::WakeLockType type) {
  // The first id handed out is 0, so a caller must not take a falsy id for a failed start.
  const int id = g_next_id++;
  wake_lock_types_[id] = type;
  UpdatePowerSaveBlocker();
  return id;
}

bool PowerSaveBlocker::Stop(int id) {
  // An unknown or already stopped id erases nothing and gives false; the update below then finds
  // nothing to change.
  const bool removed = wake_lock_types_.erase(id) > 0;
  UpdatePowerSaveBlocker();
  return removed;
}

bool PowerSaveBlocker::IsStarted(int id) {
  return wake_lock_types_.contains(id);
}

// With ids 0 (app suspension) and 1 (display sleep) the lock is of the display type. Stop(1)
// changes it to app suspension while it stays active, and Stop(0) empties the map and cancels it.
void PowerSaveBlocker::UpdatePowerSaveBlocker() {
  if (wake_lock_types_.empty()) {
    if (is_wake_lock_active_) {
      GetWakeLock()->CancelWakeLock();
      is_wake_lock_active_ = false;
    }
    return;
  }

  const bool display = std::any_of(
      wake_lock_types_.begin(), wake_lock_types_.end(), [](const auto& entry) {
        return entry.second == device::WakeLockType::kPreventDisplaySleep;
      });
  const device::WakeLockType wanted =
      display ? device::WakeLockType::kPreventDisplaySleep
              : device::WakeLockType::kPreventAppSuspension;
  // The type is settled before the request, so an idle lock never becomes active with the type
  // left from its last use.
  if (wanted != current_lock_type_) {
    GetWakeLock()->ChangeType(wanted, base::DoNothing());
    current_lock_type_ = wanted;
  }
  if (!is_wake_lock_active_) {
    GetWakeLock()->RequestWakeLock();
    is_wake_lock_active_ = true;
  }
}

device::WakeLock* PowerSaveBlocker::GetWakeLock() {
  if (!wake_lock_) {
    // The type given here must match the initial value of current_lock_type_, or the first
    // comparison in UpdatePowerSaveBlocker could skip a needed ChangeType.
    wake_lock_ = device::WakeLockProvider::GetWakeLockWithoutContext(
        device::WakeLockType::kPreventAppSuspension,
        device::WakeLockReason::kOther, kWakeLockDescription);
  }
  return wake_lock_.get();
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("powerSaveBlocker",
           kestrune::api::PowerSaveBlocker::Create(isolate));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_power_save_blocker,
                                     Initialize)
