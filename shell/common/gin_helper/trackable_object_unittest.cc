/*
 * Checks native objects that script and platform code find again by a numeric id, and the ways
 * they end: a direct delete, collection of the wrapper, a destroy closure or cleanup at exit.
 * Tracked writes its id on a fake platform object, then lets the base class enter the wrapper in
 * the static weak map and attach it. Lookup runs the other way: platform object to id, id to
 * wrapper, wrapper to native pointer. Destructor runs are counted in an int of the test, so a
 * deletion can be seen without touching the freed object.
 */
#include "shell/common/gin_helper/trackable_object.h"

#include <map>
#include <memory>

#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/destroyable.h"

namespace gin_helper {
namespace {

// A platform object with keyed user data, like a native window.
class FakePlatformObject {
 public:
  class Data {
   public:
    // Entries are freed through unique_ptr<Data> although their real type is the derived id
    // record, so the destructor must be virtual.
    virtual ~Data() = default;
  };

  void SetUserData(const void* key, std::unique_ptr<Data> data) {
    data_[key] = std::move(data);
  }
  Data* GetUserData(const void* key) const {
    auto it = data_.find(key);
    return it == data_.end() ? nullptr : it->second.get();
  }

 private:
  // Keys compare by address, not by text. kTrackedObjectKey is an inline variable with one address
  // in the whole program, so storing and reading meet at the same entry.
  std::map<const void*, std::unique_ptr<Data>> data_;
};

// Each test that counts ids uses its own class: ids are per class and
// never reused within the process.
template <int kClass>
class Tracked : public TrackableObject<Tracked<kClass>> {
 public:
  // Neither pointer is owned and both may be null. `deleted` is written by the destructor, so the
  // int must outlive the object.
  explicit Tracked(int* deleted = nullptr,
                   FakePlatformObject* wrapped = nullptr)
      : deleted_(deleted), wrapped_(wrapped) {}
  ~Tracked() override {
    if (deleted_)
      ++*deleted_;
  }

  static void BuildPrototype(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> templ) {
    templ->SetClassName(gin::StringToV8(isolate, "Tracked"));
  }

  // Makes and attaches a wrapper; returns it.
  v8::Local<v8::Object> Attach(v8::Isolate* isolate) {
    // Instantiating the template directly does not run the constructor callback, so attaching is a
    // separate step. The caller needs an open HandleScope and an entered context.
    v8::Local<v8::Object> wrapper =
        Tracked::GetConstructor(isolate)
            ->InstanceTemplate()
            ->NewInstance(isolate->GetCurrentContext())
            .ToLocalChecked();
    this->InitWithWrapper(isolate, wrapper);
    return wrapper;
  }

  void InitWithWrapper(v8::Isolate* isolate,
                       v8::Local<v8::Object> wrapper) override {
    // The id was assigned in the constructor, so it is not 0 here. It goes on the platform object
    // before the base class attaches, the order TrackableObject asks for.
    if (wrapped_)
      this->StoreIdAsUserData(wrapped_);
    TrackableObject<Tracked<kClass>>::InitWithWrapper(isolate, wrapper);
  }

  using TrackableObjectBase::GetDestroyClosure;

 private:
  int* const deleted_;
  FakePlatformObject* const wrapped_;
};

class TrackableObjectTest : public gin::V8Test {
 protected:
  void TearDown() override {
    // Whatever a test left must go while its isolate exists.
    CleanedUpAtExit::RunCleanup();
    gin::V8Test::TearDown();
  }
};

// The counter only goes up: a2 is deleted first, yet a3 gets 3 and not the freed 2. Tracked<2>
// counts separately and starts at 1. No wrapper is attached, so the destructors have no map entry
// to remove.
TEST_F(TrackableObjectTest, IdsStartAtOnePerClassAndAreNotReused) {
  auto* a1 = new Tracked<1>();
  auto* a2 = new Tracked<1>();
  auto* b1 = new Tracked<2>();
  EXPECT_EQ(a1->weak_map_id(), 1);
  EXPECT_EQ(a2->weak_map_id(), 2);
  EXPECT_EQ(b1->weak_map_id(), 1);
  delete a2;
  auto* a3 = new Tracked<1>();
  EXPECT_EQ(a3->weak_map_id(), 3);
  delete a1;
  delete a3;
  delete b1;
}

TEST_F(TrackableObjectTest, FoundByIdAndThroughThePlatformObject) {
  v8::HandleScope handle_scope(isolate());
  FakePlatformObject platform_object;
  FakePlatformObject never_wrapped;
  auto* object = new Tracked<3>(nullptr, &platform_object);
  v8::Local<v8::Object> wrapper = object->Attach(isolate());
  const int32_t id = object->weak_map_id();

  EXPECT_EQ(Tracked<3>::FromWeakMapID(isolate(), id), object);
  EXPECT_EQ(Tracked<3>::FromWeakMapID(isolate(), id + 100), nullptr);
  EXPECT_EQ(TrackableObjectBase::GetIdFromUserData(&platform_object), id);
  EXPECT_EQ(Tracked<3>::FromWrappedClass(isolate(), &platform_object), object);
  // Without a record the id is 0, which no object has since ids start at 1; FromWrappedClass()
  // then returns null without a map lookup.
  EXPECT_EQ(TrackableObjectBase::GetIdFromUserData(&never_wrapped), 0);
  EXPECT_EQ(Tracked<3>::FromWrappedClass(isolate(), &never_wrapped), nullptr);
  // The cast gives the template a type to deduce Host from; a bare nullptr has none.
  EXPECT_EQ(TrackableObjectBase::GetIdFromUserData(
                static_cast<FakePlatformObject*>(nullptr)),
            0);
  auto all = Tracked<3>::GetAll(isolate());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], wrapper);

  // Deleting the object takes it out of the weak map.
  delete object;
  // The id record is still on platform_object. The lookup fails because the destructor removed the
  // map entry.
  EXPECT_EQ(Tracked<3>::FromWeakMapID(isolate(), id), nullptr);
  EXPECT_TRUE(Tracked<3>::GetAll(isolate()).empty());
}

TEST_F(TrackableObjectTest, CollectedWrapperFreesTheNativeObject) {
  int deleted = 0;
  int32_t id = 0;
  {
    v8::HandleScope handle_scope(isolate());
    auto* object = new Tracked<4>(&deleted);
    object->Attach(isolate());
    id = object->weak_map_id();
    ASSERT_EQ(Tracked<4>::FromWeakMapID(isolate(), id), object);
  }
  // Closing the inner scope dropped the last handle to the wrapper. The native object is deleted
  // in the second weak callback, which V8 may run in a later task, so pending tasks are run before
  // counting.
  CollectGarbage();
  RunPendingTasks();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Tracked<4>::FromWeakMapID(isolate(), id), nullptr);
  EXPECT_TRUE(Tracked<4>::GetAll(isolate()).empty());
}

TEST_F(TrackableObjectTest, MarkedDestroyedObjectIsDeletedByItsOwner) {
  int deleted = 0;
  v8::Global<v8::Object> shell;
  base::OnceClosure destroy;
  base::OnceClosure late_destroy;
  int32_t id = 0;
  {
    v8::HandleScope handle_scope(isolate());
    auto* object = new Tracked<5>(&deleted);
    shell.Reset(isolate(), object->Attach(isolate()));
    id = object->weak_map_id();
    // Both closures hold only a weak pointer, so they do not keep the object alive.
    destroy = object->GetDestroyClosure();
    late_destroy = object->GetDestroyClosure();
    object->MarkDestroyed();
  }
  // The wrapper is now held strongly: the collector leaves both alone.
  CollectGarbage();
  RunPendingTasks();
  EXPECT_EQ(deleted, 0);
  {
    v8::HandleScope handle_scope(isolate());
    EXPECT_TRUE(Destroyable::IsDestroyed(shell.Get(isolate())));
    // RemoveFromWeakMap() was not called, so the map still has the entry and finds the shell. The
    // result is null because MarkDestroyed() cleared the shell's field 0.
    EXPECT_EQ(Tracked<5>::FromWeakMapID(isolate(), id), nullptr);
  }

  std::move(destroy).Run();
  EXPECT_EQ(deleted, 1);
  // A closure that runs after the object is gone does nothing.
  std::move(late_destroy).Run();
  EXPECT_EQ(deleted, 1);
  shell.Reset();
}

TEST_F(TrackableObjectTest, CleanupAtExitDeletesTrackedObjects) {
  v8::HandleScope handle_scope(isolate());
  int deleted = 0;
  auto* first = new Tracked<6>(&deleted);
  first->Attach(isolate());
  auto* second = new Tracked<6>(&deleted);
  const int32_t first_id = first->weak_map_id();
  CleanedUpAtExit::RunCleanup();
  // `second` has no wrapper and is deleted too: registration for cleanup does not depend on
  // attaching. first_id was read beforehand because `first` now dangles.
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(Tracked<6>::FromWeakMapID(isolate(), first_id), nullptr);
  (void)second;
}

TEST_F(TrackableObjectTest, KeyWeakMapReplacesAndRemoves) {
  v8::HandleScope handle_scope(isolate());
  KeyWeakMap<int32_t> map;
  v8::Local<v8::Object> a = v8::Object::New(isolate());
  v8::Local<v8::Object> b = v8::Object::New(isolate());
  map.Set(isolate(), 1, a);
  // The same key reuses its entry: the handle to `a` is disposed and the size stays 1.
  map.Set(isolate(), 1, b);
  EXPECT_EQ(map.size(), 1u);
  v8::Local<v8::Object> found;
  ASSERT_TRUE(map.Get(isolate(), 1).ToLocal(&found));
  EXPECT_EQ(found, b);
  map.Remove(1);
  map.Remove(1);
  map.Remove(7);
  EXPECT_TRUE(map.Get(isolate(), 1).IsEmpty());
  EXPECT_EQ(map.size(), 0u);
}

}  // namespace
}  // namespace gin_helper
