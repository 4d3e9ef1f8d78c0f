/*
 * Takes weak pointers through whole lifetimes: a target is built, pointers come from its factory
 * or mix-in, the target is destroyed or invalidated, and the pointers are then asked what they
 * see. The checks keep a pointer that is null because it was never set, moved from or reset apart
 * from one whose object is gone. The last test asks the same question from other threads.
 */
#include "base/memory/weak_ptr.h"

#include <memory>
#include <thread>
#include <utility>

#include "gtest/gtest.h"

namespace base {
namespace {

struct Base {
  virtual ~Base() = default;
  int value = 1;
};

// The constructor changes value from 1 to 2, so a read through a Base pointer shows that it
// reached a Derived object.
struct Derived : Base {
  Derived() { value = 2; }
  WeakPtrFactory<Derived> weak_factory{this};
};

struct Target {
  int value = 5;
  WeakPtrFactory<Target> weak_factory{this};
};

// The mix-in keeps InvalidateWeakPtrs protected; the using-declaration makes it public here so
// that a test can call it from outside.
struct SelfWeak : SupportsWeakPtr<SelfWeak> {
  using SupportsWeakPtr<SelfWeak>::InvalidateWeakPtrs;
};

TEST(WeakPtrTest, NullAndValid) {
  WeakPtr<Target> null;
  EXPECT_FALSE(null);
  EXPECT_EQ(nullptr, null.get());
  EXPECT_FALSE(null.MaybeValid());
  EXPECT_FALSE(null.WasInvalidated());
  EXPECT_TRUE(null == nullptr);

  Target target;
  WeakPtr<Target> weak = target.weak_factory.GetWeakPtr();
  ASSERT_TRUE(weak);
  EXPECT_EQ(&target, weak.get());
  EXPECT_EQ(5, weak->value);
  EXPECT_EQ(5, (*weak).value);
  EXPECT_TRUE(weak.MaybeValid());
  EXPECT_FALSE(weak.WasInvalidated());

  // Neither moving from nor resetting counts as invalidation.
  WeakPtr<Target> moved_to = std::move(weak);
  EXPECT_FALSE(weak);
  EXPECT_FALSE(weak.WasInvalidated());
  EXPECT_EQ(&target, moved_to.get());
  moved_to.reset();
  EXPECT_FALSE(moved_to);
  EXPECT_FALSE(moved_to.WasInvalidated());
}

TEST(WeakPtrTest, InvalidationIsVisibleThroughCopies) {
  auto target = std::make_unique<Target>();
  WeakPtr<Target> original = target->weak_factory.GetWeakPtr();
  WeakPtr<Target> copy = original;
  WeakPtr<Target> moved = WeakPtr<Target>(original);
  WeakPtr<Target> assigned;
  assigned = copy;
  EXPECT_TRUE(target->weak_factory.HasWeakPtrs());

  target.reset();
  // Destroying the target flips the one flag these four share. Each still stores the old address,
  // and that non-null address is what makes WasInvalidated true while get() returns null.
  for (const WeakPtr<Target>* weak : {&original, &copy, &moved, &assigned}) {
    EXPECT_FALSE(*weak);
    EXPECT_EQ(nullptr, weak->get());
    EXPECT_FALSE(weak->MaybeValid());
    EXPECT_TRUE(weak->WasInvalidated());
  }
}

TEST(WeakPtrTest, InvalidateWeakPtrsThenHandOutNewOnes) {
  Target target;
  WeakPtrFactory<Target>& factory = target.weak_factory;
  EXPECT_FALSE(factory.HasWeakPtrs());

  WeakPtr<Target> old_ptr = factory.GetWeakPtr();
  EXPECT_TRUE(factory.HasWeakPtrs());
  factory.InvalidateWeakPtrs();
  EXPECT_FALSE(old_ptr);
  EXPECT_TRUE(old_ptr.WasInvalidated());
  // old_ptr still exists at this point, but a reference from before the invalidation no longer
  // counts as outstanding.
  EXPECT_FALSE(factory.HasWeakPtrs());

  // Pointers handed out afterwards are valid; the old ones stay dead.
  WeakPtr<Target> new_ptr = factory.GetWeakPtr();
  EXPECT_EQ(&target, new_ptr.get());
  EXPECT_FALSE(old_ptr);

  // HasWeakPtrs tracks outstanding pointers, not past ones.
  new_ptr.reset();
  EXPECT_FALSE(factory.HasWeakPtrs());
}

TEST(WeakPtrTest, ConvertsToBase) {
  auto derived = std::make_unique<Derived>();
  WeakPtr<Base> base = derived->weak_factory.GetWeakPtr();
  EXPECT_EQ(2, base->value);
  // Converting copies the reference along with the pointer, so both Base pointers turn null when
  // the Derived object dies.
  WeakPtr<const Base> const_base = base;
  EXPECT_EQ(derived.get(), const_base.get());
  derived.reset();
  EXPECT_FALSE(base);
  EXPECT_FALSE(const_base);
}

TEST(WeakPtrTest, SupportsWeakPtr) {
  auto object = std::make_unique<SelfWeak>();
  WeakPtr<SelfWeak> first = object->AsWeakPtr();
  EXPECT_EQ(object.get(), first.get());
  object->InvalidateWeakPtrs();
  EXPECT_FALSE(first);
  WeakPtr<SelfWeak> second = object->AsWeakPtr();
  EXPECT_TRUE(second);
  object.reset();
  EXPECT_FALSE(second);
}

TEST(WeakPtrTest, InvalidationSeenFromAnotherThread) {
  // Copies made and dropped on other threads share the owner's flag.
  auto target = std::make_unique<Target>();
  WeakPtr<Target> weak = target->weak_factory.GetWeakPtr();
  bool valid_before = false;
  // The thread asks MaybeValid because dereferencing belongs to the owning sequence. join() makes
  // the write to the captured bool visible before it is read, and the bool starts at the opposite
  // of the expected answer, so a thread that wrote nothing would fail the test.
  std::thread([weak, &valid_before] {
    WeakPtr<Target> copy = weak;
    valid_before = copy.MaybeValid();
  }).join();
  EXPECT_TRUE(valid_before);

  target.reset();
  bool valid_after = true;
  std::thread([weak, &valid_after] { valid_after = weak.MaybeValid(); }).join();
  EXPECT_FALSE(valid_after);
}

}  // namespace
}  // namespace base
