#ifndef SHELL_COMMON_GIN_HELPER_TRACKABLE_OBJECT_H_
#define SHELL_COMMON_GIN_HELPER_TRACKABLE_OBJECT_H_

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "shell/common/gin_helper/wrappable_base.h"
#include "v8.h"

namespace gin_helper {

// A map from keys to JavaScript objects that does not keep the objects
// alive: an entry goes away when its object is collected.
template <typename K>
class KeyWeakMap {
 public:
  // What each weak handle's callback receives.
  struct KeyObject {
    K key;
    KeyWeakMap* self = nullptr;
    v8::Isolate* isolate = nullptr;
    v8::Global<v8::Object> value;
  };

  KeyWeakMap() { map_.max_load_factor(1.0f); }
  KeyWeakMap(const KeyWeakMap&) = delete;
  KeyWeakMap& operator=(const KeyWeakMap&) = delete;
  ~KeyWeakMap() {
    for (auto& entry : map_) {
      if (!entry.second.value.IsEmpty())
        entry.second.value.ClearWeak();
    }
  }

  // Inserts or replaces; a replaced handle is disposed.
  void Set(v8::Isolate* isolate, const K& key, v8::Local<v8::Object> object) {
    KeyObject& entry = map_[key];
    entry.key = key;
    entry.self = this;
    entry.isolate = isolate;
    entry.value.Reset(isolate, object);
    entry.value.SetWeak(&entry, &KeyWeakMap::OnObjectGC,
                        v8::WeakCallbackType::kParameter);
  }

  // Empty when there is no live entry for `key` in `isolate`.
  v8::MaybeLocal<v8::Object> Get(v8::Isolate* isolate, const K& key) const {
    auto it = map_.find(key);
    if (it == map_.end() || it->second.isolate != isolate ||
        it->second.value.IsEmpty()) {
      return v8::MaybeLocal<v8::Object>();
    }
    return v8::MaybeLocal<v8::Object>(it->second.value.Get(isolate));
  }

  bool Has(const K& key) const { return map_.find(key) != map_.end(); }

  // The objects of `isolate`'s live entries, in no particular order.
  std::vector<v8::Local<v8::Object>> Values(v8::Isolate* isolate) const {
    std::vector<v8::Local<v8::Object>> values;
    for (const auto& entry : map_) {
      if (entry.second.isolate == isolate && !entry.second.value.IsEmpty())
        values.push_back(entry.second.value.Get(isolate));
    }
    return values;
  }

  // Removing an absent key does nothing.
  void Remove(const K& key) {
    auto it = map_.find(key);
    if (it == map_.end())
      return;
    if (!it->second.value.IsEmpty()) {
      it->second.value.ClearWeak();
      it->second.value.Reset();
    }
    map_.erase(it);
  }

  size_t size() const { return map_.size(); }

 private:
  static void OnObjectGC(const v8::WeakCallbackInfo<KeyObject>& data) {
    KeyObject* entry = data.GetParameter();
    entry->value.Reset();
    const K key = entry->key;
    entry->self->Remove(key);
  }

  std::unordered_map<K, KeyObject> map_;
};

// The key of the id record that a tracked object leaves on the platform
// object it wraps.
inline constexpr char kTrackedObjectKey[] = "TrackedObjectKey";

namespace internal {

// The id record, as a user-data entry of the platform object's kind.
template <typename DataBase>
class IdUserData : public DataBase {
 public:
  explicit IdUserData(int32_t id) : id_(id) {}
  int32_t id() const { return id_; }

 private:
  const int32_t id_;
};

}  // namespace internal

// A native object with a numeric id unique within its class; it is also
// cleaned up at exit. See TrackableObject for the per-class part.
//
// The platform objects a tracked object wraps carry keyed user data:
// `Host` is any type with a nested `Data` base class and
//   void SetUserData(const void* key, std::unique_ptr<Data> data);
//   Data* GetUserData(const void* key) const;
class TrackableObjectBase : public CleanedUpAtExit {
 public:
  TrackableObjectBase();
  TrackableObjectBase(const TrackableObjectBase&) = delete;
  TrackableObjectBase& operator=(const TrackableObjectBase&) = delete;

  // 0 until the class assigns one.
  int32_t weak_map_id() const { return weak_map_id_; }

  // Records this object's id on `wrapped` (replacing an earlier record).
  template <typename Host>
  void StoreIdAsUserData(Host* wrapped) {
    wrapped->SetUserData(
        kTrackedObjectKey,
        std::make_unique<internal::IdUserData<typename Host::Data>>(
            weak_map_id_));
  }

  // The id recorded on `wrapped`; 0 for null or a never-wrapped object.
  template <typename Host>
  static int32_t GetIdFromUserData(Host* wrapped) {
    if (!wrapped)
      return 0;
    auto* data = wrapped->GetUserData(kTrackedObjectKey);
    if (!data)
      return 0;
    return static_cast<const internal::IdUserData<typename Host::Data>*>(data)
        ->id();
  }

 protected:
  ~TrackableObjectBase() override;

  // A closure that deletes this object if it still exists when run. Owners
  // post it when the native resource closes, so the object goes away after
  // the current task.
  base::OnceClosure GetDestroyClosure();

  int32_t weak_map_id_ = 0;

 private:
  void Destroy();

  base::WeakPtrFactory<TrackableObjectBase> weak_factory_{this};
};

// The tracked classes (the window family): objects of the one-field model
// that JavaScript finds again by id. Ids start at 1 per class and are never
// reused in a process; each class keeps a weak map from id to JavaScript
// object, made at the first attach and kept until the process ends. UI
// thread only.
template <typename T>
class TrackableObject : public TrackableObjectBase, public EventEmitter<T> {
 public:
  // Null when no live object of the class has `id`.
  static T* FromWeakMapID(v8::Isolate* isolate, int32_t id) {
    if (!weak_map_)
      return nullptr;
    v8::HandleScope handle_scope(isolate);
    v8::Local<v8::Object> object;
    if (!weak_map_->Get(isolate, id).ToLocal(&object))
      return nullptr;
    WrappableBase* wrappable = WrappableBase::FromWrapper(isolate, object);
    return wrappable ? static_cast<T*>(wrappable) : nullptr;
  }

  // The tracked object that wraps `wrapped`, if any.
  template <typename Host>
  static T* FromWrappedClass(v8::Isolate* isolate, Host* wrapped) {
    int32_t id = GetIdFromUserData(wrapped);
    if (!id)
      return nullptr;
    return FromWeakMapID(isolate, id);
  }

  // The JavaScript objects of the class's live objects.
  static std::vector<v8::Local<v8::Object>> GetAll(v8::Isolate* isolate) {
    if (!weak_map_)
      return {};
    return weak_map_->Values(isolate);
  }

  // Leaves the JavaScript object as a destroyed shell that the collector
  // keeps, and detaches this object from it; the owner deletes this
  // object afterwards (usually through GetDestroyClosure()).
  void MarkDestroyed() { WrappableBase::MarkDestroyed(); }

  // Takes this object out of the class's map at once (a window that
  // closed), before it is deleted.
  void RemoveFromWeakMap() {
    if (weak_map_)
      weak_map_->Remove(weak_map_id_);
  }

  // Classes that wrap a platform object store their id on it first
  // (StoreIdAsUserData), then call this.
  void InitWithWrapper(v8::Isolate* isolate,
                       v8::Local<v8::Object> wrapper) override {
    if (!weak_map_)
      weak_map_ = new KeyWeakMap<int32_t>();
    weak_map_->Set(isolate, weak_map_id_, wrapper);
    EventEmitter<T>::InitWithWrapper(isolate, wrapper);
  }

 protected:
  TrackableObject() { weak_map_id_ = ++next_id_; }
  ~TrackableObject() override {
    if (weak_map_)
      weak_map_->Remove(weak_map_id_);
  }

 private:
  static inline int32_t next_id_ = 0;
  // Never freed: entries may outlive any owner.
  static inline KeyWeakMap<int32_t>* weak_map_ = nullptr;
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_TRACKABLE_OBJECT_H_
