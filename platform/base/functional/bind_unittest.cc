/*
 * Exercises argument binding, callback lifetime and cancellation by binding small targets and
 * inspecting what they leave behind. The free functions return values that expose argument order
 * and ownership, while the helper classes keep a total or set a flag on destruction. That flag
 * belongs to the test and outlives the object, so it can still be read after the callback has
 * released its state. Tests alternate between running, resetting and querying a callback, because
 * the order of those steps decides who owns the bound arguments at each point.
 */
#include "base/functional/bind.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/ref_counted.h"
#include "base/memory/weak_ptr.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Gives each argument its own decimal digit, so a swapped argument shows up in the result: (1, 2,
// 3) yields 123, but (2, 1, 3) would yield 213.
int Sum3(int a, int b, int c) {
  return 100 * a + 10 * b + c;
}

std::string Join(const std::string& a, std::string b) {
  return a + "+" + b;
}

// Takes ownership, so the int is freed when the call ends. A null pointer yields -1 instead of
// being dereferenced.
int TakeUnique(std::unique_ptr<int> p, int add) {
  return p ? *p + add : -1;
}

// Has no reference count, so a callback holding a raw or weak pointer to it does not keep it
// alive.
class Counter {
 public:
  void Add(int n) { total_ += n; }
  int Scaled(int factor) const { return total_ * factor; }
  int total() const { return total_; }
  WeakPtr<Counter> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }
  void InvalidateWeakPtrs() { weak_factory_.InvalidateWeakPtrs(); }

 private:
  int total_ = 0;
  // Declared last so that it is destroyed first, invalidating outstanding weak pointers before the
  // other member goes away.
  WeakPtrFactory<Counter> weak_factory_{this};
};

// Reports its destruction through a flag, which must outlive the last reference.
class RefCountedCounter : public RefCounted<RefCountedCounter> {
 public:
  explicit RefCountedCounter(bool* destroyed) : destroyed_(destroyed) {}
  void Add(int n) { total_ += n; }
  int total() const { return total_; }

 private:
  // The destructor is private so that outside code cannot delete a counted object directly;
  // RefCounted needs friendship to reach it.
  friend class RefCounted<RefCountedCounter>;
  ~RefCountedCounter() { *destroyed_ = true; }

  bool* destroyed_;
  int total_ = 0;
};

// Sets a flag when destroyed, so tests can see who owns it.
class DeleteFlag {
 public:
  explicit DeleteFlag(bool* deleted) : deleted_(deleted) {}
  ~DeleteFlag() { *deleted_ = true; }
  int value() const { return 7; }

 private:
  // Not owned. The destructor writes through it, so the target must still exist then.
  bool* deleted_;
};

TEST(BindTest, PartialApplication) {
  // Every split between bound and run-time arguments keeps the order.
  EXPECT_EQ(123, BindOnce(&Sum3).Run(1, 2, 3));
  // Bound values fill the leading parameters: a is 1 here, and Run() supplies b and c.
  EXPECT_EQ(123, BindOnce(&Sum3, 1).Run(2, 3));
  EXPECT_EQ(123, BindOnce(&Sum3, 1, 2).Run(3));
  EXPECT_EQ(123, BindOnce(&Sum3, 1, 2, 3).Run());

  // 4 and 5 stay in the state between runs, so only the last digit varies: 400 + 50 + 6, then 400
  // + 50 + 7.
  RepeatingCallback<int(int)> r = BindRepeating(&Sum3, 4, 5);
  EXPECT_EQ(456, r.Run(6));
  EXPECT_EQ(457, r.Run(7));

  // Bound values are copies taken at bind time.
  std::string left = "left";
  auto join = BindOnce(&Join, left);
  left = "changed";
  EXPECT_EQ("left+right", std::move(join).Run("right"));
}

TEST(BindTest, Lambdas) {
  int calls = 0;
  // The capture is by reference, so calls must outlive the callback. The 3 is bound to a, which
  // leaves s for Run().
  auto capturing = BindRepeating(
      [&calls](int a, const std::string& s) {
        ++calls;
        return s + std::to_string(a);
      },
      3);
  EXPECT_EQ("x3", capturing.Run("x"));
  EXPECT_EQ("y3", capturing.Run("y"));
  EXPECT_EQ(2, calls);

  auto captureless = BindOnce([](int a, int b) { return a - b; }, 10);
  EXPECT_EQ(7, std::move(captureless).Run(3));

  // std::ref binds a reference instead of a copy.
  int target = 0;
  // The write lands in target itself, so target has to be alive when the callback runs.
  BindOnce([](int& out, int v) { out = v; }, std::ref(target)).Run(5);
  EXPECT_EQ(5, target);
}

TEST(BindTest, OnceCallbackIsConsumedByRun) {
  OnceCallback<int()> cb = BindOnce(&Sum3, 0, 0, 9);
  ASSERT_FALSE(cb.is_null());
  EXPECT_EQ(9, std::move(cb).Run());
  // Reading cb after the move is deliberate: Run() took the state out of it, which leaves a
  // defined null value.
  EXPECT_TRUE(cb.is_null());
  EXPECT_FALSE(cb);

  OnceCallback<int()> moved_from = BindOnce(&Sum3, 0, 0, 1);
  OnceCallback<int()> moved_to = std::move(moved_from);
  EXPECT_TRUE(moved_from.is_null());
  EXPECT_EQ(1, std::move(moved_to).Run());

  OnceCallback<int()> reset = BindOnce(&Sum3, 0, 0, 1);
  reset.Reset();
  EXPECT_TRUE(reset.is_null());
  EXPECT_TRUE(OnceClosure().is_null());
}

// Run() moves the state into a local before calling the functor. The functor can therefore replace
// its own callback without destroying the state it is running from. The first run adds 1 and the
// successor adds 10, giving 11.
TEST(BindTest, OnceCallbackMayReassignItselfWhileRunning) {
  // Declared before the bind so that its address can be bound into its own functor.
  OnceClosure cb;
  int runs = 0;
  cb = BindOnce(
      [](OnceClosure* self, int* runs) {
        ++*runs;
        // Already null here; installing a successor must not be undone.
        EXPECT_TRUE(self->is_null());
        *self = BindOnce([](int* runs) { *runs += 10; }, runs);
      },
      &cb, &runs);
  std::move(cb).Run();
  ASSERT_FALSE(cb.is_null());
  std::move(cb).Run();
  EXPECT_EQ(11, runs);
}

TEST(BindTest, MethodReceivers) {
  Counter counter;
  // The first argument bound after a method is its receiver. Unretained() adds no ownership, so
  // counter must outlive the run.
  BindOnce(&Counter::Add, Unretained(&counter), 2).Run();
  BindOnce(&Counter::Add, &counter).Run(3);  // Plain pointer, not ref-counted.
  EXPECT_EQ(5, counter.total());
  EXPECT_EQ(15, BindRepeating(&Counter::Scaled, &counter).Run(3));

  const Counter* const_counter = &counter;
  // Scaled() is const, so a pointer to const is accepted as receiver; 5 * 2 gives 10.
  EXPECT_EQ(10, BindOnce(&Counter::Scaled, Unretained(const_counter), 2).Run());
}

TEST(BindTest, RefCountedReceiverIsKeptAlive) {
  bool destroyed = false;
  RepeatingClosure cb;
  {
    auto counter = MakeRefCounted<RefCountedCounter>(&destroyed);
    cb = BindRepeating(&RefCountedCounter::Add, counter, 4);
    // The bound receiver holds a second reference next to the local one.
    EXPECT_FALSE(counter->HasOneRef());
  }
  // Only the callback's reference is left. Runs of a repeating callback do not release it, so the
  // object lives until Reset().
  EXPECT_FALSE(destroyed);
  cb.Run();
  cb.Run();
  cb.Reset();
  EXPECT_TRUE(destroyed);

  // RetainedRef keeps it alive as well while handing the functor a T*.
  destroyed = false;
  int seen = 0;
  {
    auto counter = MakeRefCounted<RefCountedCounter>(&destroyed);
    counter->Add(6);
    cb = BindRepeating(
        [](int* seen, RefCountedCounter* c) { *seen = c->total(); }, &seen,
        RetainedRef(counter));
  }
  cb.Run();
  EXPECT_EQ(6, seen);
  EXPECT_FALSE(destroyed);
  cb.Reset();
  EXPECT_TRUE(destroyed);
}

TEST(BindTest, WeakReceiver) {
  auto counter = std::make_unique<Counter>();
  RepeatingCallback<void(int)> add =
      BindRepeating(&Counter::Add, counter->GetWeakPtr());
  // Bound to the same receiver as add, so one invalidation must cancel both callbacks.
  OnceClosure add_once = BindOnce(&Counter::Add, counter->GetWeakPtr(), 1);

  EXPECT_FALSE(add.IsCancelled());
  EXPECT_TRUE(add.MaybeValid());
  add.Run(5);
  EXPECT_EQ(5, counter->total());

  // Invalidated pointers skip the call; the callback reports cancellation.
  counter->InvalidateWeakPtrs();
  // Neither callback is null at this point, so the answers come from the bound weak pointer.
  EXPECT_TRUE(add.IsCancelled());
  EXPECT_FALSE(add.MaybeValid());
  EXPECT_TRUE(add_once.IsCancelled());
  // If these runs got through they would add 100 and 1; the total staying at 5 shows that both
  // were skipped.
  add.Run(100);
  std::move(add_once).Run();
  EXPECT_EQ(5, counter->total());

  // A callback bound after invalidation works, and skips once the receiver
  // is destroyed.
  add = BindRepeating(&Counter::Add, counter->GetWeakPtr());
  add.Run(1);
  EXPECT_EQ(6, counter->total());
  counter.reset();
  EXPECT_TRUE(add.IsCancelled());
  add.Run(1);  // Must not touch freed memory.
}

TEST(BindTest, WeakPtrAsPlainArgumentIsPassedThrough) {
  auto counter = std::make_unique<Counter>();
  // The functor is a lambda, so the weak pointer is an argument, not a receiver, and the functor
  // has to test it itself.
  auto probe = BindRepeating(
      [](WeakPtr<Counter> weak) { return static_cast<bool>(weak); },
      counter->GetWeakPtr());
  EXPECT_TRUE(probe.Run());
  counter.reset();
  // Only a receiver cancels the call; an ordinary argument is just passed.
  EXPECT_FALSE(probe.IsCancelled());
  // The functor still runs after the object is gone, and its false result comes from the dead
  // pointer it was given.
  EXPECT_FALSE(probe.Run());
}

TEST(BindTest, MoveOnlyArguments) {
  // A once callback can give its bound unique_ptr away because no later run will need it; 40 + 2
  // gives 42.
  auto bound = BindOnce(&TakeUnique, std::make_unique<int>(40));
  EXPECT_EQ(42, std::move(bound).Run(2));

  // A move-only run-time argument moves through the callback.
  OnceCallback<int(std::unique_ptr<int>, int)> unbound = BindOnce(&TakeUnique);
  EXPECT_EQ(9, std::move(unbound).Run(std::make_unique<int>(4), 5));

  // The bound value is moved into the call, not copied: the callee owns it.
  bool deleted = false;
  std::unique_ptr<DeleteFlag> kept;
  auto keep =
      BindOnce([](std::unique_ptr<DeleteFlag>* out,
                  std::unique_ptr<DeleteFlag> p) { *out = std::move(p); },
               &kept, std::make_unique<DeleteFlag>(&deleted));
  std::move(keep).Run();
  // The callback's state is gone after the run, so an object that is still alive must belong to
  // kept.
  ASSERT_TRUE(kept);
  EXPECT_FALSE(deleted);
  kept.reset();
  EXPECT_TRUE(deleted);
}

TEST(BindTest, UnrunBoundArgumentsAreDestroyedWithTheCallback) {
  bool deleted = false;
  {
    // The parameter would take ownership only if the callback ran. Left unrun, the pointer stays
    // in the state and dies with cb at the end of the scope.
    OnceClosure cb = BindOnce([](std::unique_ptr<DeleteFlag>) {},
                              std::make_unique<DeleteFlag>(&deleted));
    EXPECT_FALSE(deleted);
  }
  EXPECT_TRUE(deleted);
}

TEST(BindTest, OwnedDeletesWithTheCallback) {
  bool deleted = false;
  RepeatingCallback<int()> cb =
      BindRepeating([](DeleteFlag* flag) { return flag->value(); },
                    Owned(new DeleteFlag(&deleted)));
  // Copies share one state, so there is still a single DeleteFlag and it is deleted once, by
  // whichever copy goes last.
  RepeatingCallback<int()> copy = cb;
  EXPECT_EQ(7, cb.Run());
  EXPECT_EQ(7, cb.Run());
  cb.Reset();
  EXPECT_FALSE(deleted);  // The copy still holds the state.
  copy.Reset();
  EXPECT_TRUE(deleted);

  deleted = false;
  // Owned() also works for a method receiver, here taking over a unique_ptr instead of a raw
  // pointer.
  OnceCallback<int()> once = BindOnce(
      &DeleteFlag::value, Owned(std::make_unique<DeleteFlag>(&deleted)));
  EXPECT_EQ(7, std::move(once).Run());
  EXPECT_TRUE(deleted);  // Running consumed the callback.
}

TEST(BindTest, RepeatingCopiesShareState) {
  auto shared_count = [](int* calls) { return ++*calls; };
  int calls = 0;
  RepeatingCallback<int()> a = BindRepeating(shared_count, &calls);
  RepeatingCallback<int()> b = a;
  EXPECT_TRUE(a == b);
  EXPECT_EQ(1, a.Run());
  EXPECT_EQ(2, b.Run());

  // A mutable functor is stored once, so copies see each other's changes.
  RepeatingCallback<int()> stateful =
      BindRepeating([n = 0]() mutable { return ++n; });
  // n lives in the functor inside the shared state, so runs through either copy continue one
  // count: 1, 2, 3.
  RepeatingCallback<int()> stateful_copy = stateful;
  EXPECT_EQ(1, stateful.Run());
  EXPECT_EQ(2, stateful_copy.Run());
  EXPECT_EQ(3, stateful.Run());

  // Separately bound callbacks are never equal; null ones are.
  EXPECT_FALSE(a == BindRepeating(shared_count, &calls));
  EXPECT_TRUE(RepeatingClosure() == RepeatingClosure());

  // Running an rvalue consumes only that copy.
  std::move(b).Run();
  // b gave up its reference to the state, while a still holds its own.
  EXPECT_TRUE(b.is_null());
  EXPECT_FALSE(a.is_null());
}

TEST(BindTest, OnceFromRepeating) {
  int calls = 0;
  RepeatingClosure repeating =
      BindRepeating([](int* calls) { ++*calls; }, &calls);
  // The first conversion copies repeating and the second moves from a temporary copy, so repeating
  // keeps its state for the third run.
  OnceClosure copied = repeating;
  OnceClosure moved = RepeatingClosure(repeating);
  std::move(copied).Run();
  std::move(moved).Run();
  repeating.Run();
  EXPECT_EQ(3, calls);

  // Running the once view must not consume the shared bound arguments.
  RepeatingCallback<std::string()> text = BindRepeating(
      [](const std::string& s) { return s; }, std::string("kept"));
  // Both callbacks refer to the same stored string. If the once run moved it out, the later
  // text.Run() would see a moved-from value.
  OnceCallback<std::string()> text_once = text;
  EXPECT_EQ("kept", std::move(text_once).Run());
  EXPECT_EQ("kept", text.Run());
}

TEST(BindTest, NullFunctorsGiveNullCallbacks) {
  int (*null_function)(int, int, int) = nullptr;
  void (Counter::*null_method)(int) = nullptr;
  Counter counter;
  // Null is detected when binding, even with arguments supplied, so callers can test is_null()
  // before a run would fail.
  EXPECT_TRUE(BindOnce(null_function, 1).is_null());
  EXPECT_TRUE(BindRepeating(null_function).is_null());
  EXPECT_TRUE(BindOnce(null_method, &counter).is_null());
  EXPECT_TRUE(BindOnce(OnceClosure()).is_null());
  EXPECT_TRUE(BindRepeating(RepeatingClosure()).is_null());
  EXPECT_TRUE(OnceClosure().IsCancelled());
  EXPECT_FALSE(OnceClosure().MaybeValid());
}

TEST(BindTest, BindingACallback) {
  OnceCallback<int(int, int)> inner = BindOnce(&Sum3, 1);
  // Bound arguments accumulate from the inside out: inner holds 1, the outer bind adds 2 and Run()
  // supplies 3.
  EXPECT_EQ(123, BindOnce(std::move(inner), 2).Run(3));

  // Cancellation of the inner callback shows through the outer one.
  auto counter = std::make_unique<Counter>();
  RepeatingCallback<void(int)> weak_add =
      BindRepeating(&Counter::Add, counter->GetWeakPtr());
  RepeatingClosure outer = BindRepeating(weak_add, 3);
  outer.Run();
  EXPECT_EQ(3, counter->total());
  EXPECT_FALSE(outer.IsCancelled());
  counter.reset();
  // outer is not null itself; it answers by asking the callback it wraps, whose weak receiver is
  // now dead.
  EXPECT_TRUE(outer.IsCancelled());
  EXPECT_FALSE(outer.MaybeValid());
  // Running a cancelled callback is allowed, and the inner one skips the call.
  outer.Run();
}

TEST(BindTest, Then) {
  std::vector<std::string> order;
  OnceCallback<int(int)> first = BindOnce(
      [](std::vector<std::string>* order, int v) {
        order->push_back("first");
        return v * 2;
      },
      &order);
  // The result of first becomes v in the second functor: 21 is doubled to 42, then turned into
  // "42".
  OnceCallback<std::string(int)> chained = std::move(first).Then(BindOnce(
      [](std::vector<std::string>* order, int v) {
        order->push_back("second");
        return std::to_string(v);
      },
      &order));
  EXPECT_TRUE(first.is_null());
  EXPECT_EQ("42", std::move(chained).Run(21));
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), order);

  int runs = 0;
  RepeatingClosure step = BindRepeating([](int* runs) { ++*runs; }, &runs);
  // step returns nothing, so the follow-up takes no argument and reads runs directly. It sees 1
  // and then 2, giving 10 and 20.
  RepeatingCallback<int()> both =
      step.Then(BindRepeating([](int* runs) { return *runs * 10; }, &runs));
  EXPECT_EQ(10, both.Run());
  EXPECT_EQ(20, both.Run());
  // Then() on an lvalue repeating callback copies it into the chain, so step remains usable.
  EXPECT_FALSE(step.is_null());
}

}  // namespace
}  // namespace base
