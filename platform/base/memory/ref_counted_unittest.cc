/*
 * Checks that reference-counted objects die exactly once, at the last release, for the
 * single-sequence and the atomic counter alike. The helper types bump a counter owned by the test
 * from their destructors, so each step can compare the number of deaths so far. One helper swaps
 * in custom traits to show that destruction can be postponed. The threaded tests join their
 * workers before reading the totals.
 */
#include "base/memory/ref_counted.h"

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// `destroyed` must outlive the object, since the destructor writes through it.
class Tracked : public RefCounted<Tracked> {
 public:
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}

 protected:
  // The delete happens inside RefCounted<Tracked>, which needs this to reach the non-public
  // destructor.
  friend class RefCounted<Tracked>;
  // Virtual because the base deletes through a Tracked pointer even when the object is a
  // TrackedDerived; protected so that the derived destructor can call it.
  virtual ~Tracked() { ++*destroyed_; }

 private:
  int* destroyed_;
};

class TrackedDerived : public Tracked {
 public:
  using Tracked::Tracked;
};

class ThreadSafeTracked : public RefCountedThreadSafe<ThreadSafeTracked> {
 public:
  explicit ThreadSafeTracked(std::atomic<int>* destroyed)
      : destroyed_(destroyed) {}

 private:
  friend class RefCountedThreadSafe<ThreadSafeTracked>;
  ~ThreadSafeTracked() { ++*destroyed_; }

  // Atomic because the destructor runs on whichever thread drops the last reference.
  std::atomic<int>* destroyed_;
};

// Traits that record the object instead of deleting it at once, the way a
// type bound to one sequence would hand itself back there.
class Deferred;
struct DeferredTraits {
  static void Destruct(const Deferred* d);
  // Must point to a vector before the last reference to a Deferred goes away, as Destruct uses it
  // unconditionally.
  static std::vector<const Deferred*>* pending;
};
std::vector<const Deferred*>* DeferredTraits::pending = nullptr;

class Deferred : public RefCountedThreadSafe<Deferred, DeferredTraits> {
 public:
  // A member, so it can use the private destructor. Call it only on an object handed to Destruct,
  // whose count is already 0.
  static void DeleteNow(const Deferred* d) { delete d; }

 private:
  friend class RefCountedThreadSafe<Deferred, DeferredTraits>;
  ~Deferred() = default;
};

void DeferredTraits::Destruct(const Deferred* d) {
  pending->push_back(d);
}

TEST(RefCountedTest, LastReleaseDestroys) {
  int destroyed = 0;
  {
    scoped_refptr<Tracked> a = MakeRefCounted<Tracked>(&destroyed);
    EXPECT_TRUE(a->HasOneRef());
    EXPECT_TRUE(a->HasAtLeastOneRef());
    {
      scoped_refptr<Tracked> b = a;
      // The copy raised the count to 2; leaving the inner scope brings it back to 1.
      EXPECT_FALSE(a->HasOneRef());
      EXPECT_TRUE(a == b);
    }
    EXPECT_TRUE(a->HasOneRef());
    EXPECT_EQ(0, destroyed);
  }
  EXPECT_EQ(1, destroyed);
}

TEST(ScopedRefPtrTest, CopyMoveResetAndCompare) {
  int destroyed = 0;
  scoped_refptr<Tracked> a = MakeRefCounted<Tracked>(&destroyed);
  Tracked* raw = a.get();

  // Moving takes over the pointer without touching the count, so it stays at 1.
  scoped_refptr<Tracked> moved = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_TRUE(a == nullptr);
  EXPECT_EQ(raw, moved.get());
  EXPECT_TRUE(moved->HasOneRef());

  // Self-assignment must not drop the last reference.
  scoped_refptr<Tracked>& alias = moved;
  // The by-value parameter raises the count to 2, the swap exchanges equal pointers, and
  // destroying the parameter returns it to 1.
  moved = alias;
  EXPECT_EQ(0, destroyed);
  EXPECT_TRUE(moved->HasOneRef());

  scoped_refptr<Tracked> other = MakeRefCounted<Tracked>(&destroyed);
  EXPECT_FALSE(moved == other);
  // For two distinct pointers exactly one of the orderings holds.
  EXPECT_NE(moved < other, other < moved);

  // Assigning over a pointer releases the old object.
  other = moved;
  EXPECT_EQ(1, destroyed);
  EXPECT_TRUE(other == moved);

  // `moved` still shares this object, so the count falls from 2 to 1 and nothing dies until the
  // next assignment.
  other.reset();
  EXPECT_EQ(1, destroyed);
  moved = nullptr;
  EXPECT_EQ(2, destroyed);

  // WrapRefCounted adopts an object with no references yet; release() hands
  // the reference to the caller.
  scoped_refptr<Tracked> wrapped = WrapRefCounted(new Tracked(&destroyed));
  // The count stays at 1 with no smart pointer holding it, so the explicit Release() below is what
  // destroys the object.
  Tracked* released = wrapped.release();
  EXPECT_FALSE(wrapped);
  EXPECT_EQ(2, destroyed);
  released->Release();
  EXPECT_EQ(3, destroyed);

  // Derived converts to base, by copy and by move.
  scoped_refptr<TrackedDerived> derived =
      MakeRefCounted<TrackedDerived>(&destroyed);
  scoped_refptr<Tracked> as_base = derived;
  EXPECT_FALSE(derived->HasOneRef());
  // The converting move passes on the reference held by `derived`; with `as_base` the count
  // remains 2, so two resets are needed.
  scoped_refptr<Tracked> moved_base = std::move(derived);
  EXPECT_FALSE(derived);
  as_base.reset();
  EXPECT_EQ(3, destroyed);
  moved_base.reset();
  EXPECT_EQ(4, destroyed);
}

// Eight threads make 20000 rounds of two references each, 320000 increments matched by as many
// decrements. `shared` keeps the object alive throughout, which is why the threads may capture a
// raw pointer.
TEST(RefCountedThreadSafeTest, AddRefReleaseAcrossThreads) {
  std::atomic<int> destroyed{0};
  scoped_refptr<ThreadSafeTracked> shared =
      MakeRefCounted<ThreadSafeTracked>(&destroyed);
  constexpr int kThreads = 8;
  constexpr int kIterations = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([raw = shared.get()] {
      for (int i = 0; i < kIterations; ++i) {
        scoped_refptr<ThreadSafeTracked> local(raw);
        scoped_refptr<ThreadSafeTracked> copy = local;
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  // A lost update in the count would show as an early or missed delete.
  EXPECT_EQ(0, destroyed.load());
  EXPECT_TRUE(shared->HasOneRef());
  shared.reset();
  EXPECT_EQ(1, destroyed.load());
}

TEST(RefCountedThreadSafeTest, LastReleaseOnAnotherThreadDestroys) {
  std::atomic<int> destroyed{0};
  scoped_refptr<ThreadSafeTracked> object =
      MakeRefCounted<ThreadSafeTracked>(&destroyed);
  // Four copies plus `object` make 5 references; the reset leaves 4, one for each thread.
  std::vector<scoped_refptr<ThreadSafeTracked>> refs(4, object);
  object.reset();
  std::vector<std::thread> threads;
  for (auto& ref : refs)
    threads.emplace_back([r = std::move(ref)]() mutable { r.reset(); });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(1, destroyed.load());
}

// `copy` is released first and leaves a count of 1; releasing `d` then calls Destruct once. The
// object is still alive in `pending` and has to be deleted by hand.
TEST(RefCountedThreadSafeTest, TraitsDecideDestruction) {
  std::vector<const Deferred*> pending;
  DeferredTraits::pending = &pending;
  {
    scoped_refptr<Deferred> d = MakeRefCounted<Deferred>();
    scoped_refptr<Deferred> copy = d;
  }
  ASSERT_EQ(1u, pending.size());
  Deferred::DeleteNow(pending[0]);
  DeferredTraits::pending = nullptr;
}

TEST(RefCountedDataTest, HoldsData) {
  auto text = MakeRefCounted<RefCountedData<std::string>>("abc");
  scoped_refptr<RefCountedData<std::string>> copy = text;
  copy->data += "d";
  EXPECT_EQ("abcd", text->data);

  // std::in_place forwards the arguments to the string's (count, char) constructor, giving three
  // x's.
  auto filled =
      MakeRefCounted<RefCountedData<std::string>>(std::in_place, 3, 'x');
  EXPECT_EQ("xxx", filled->data);
  // The default constructor value-initializes data, so an int starts at 0.
  EXPECT_EQ(0, MakeRefCounted<RefCountedData<int>>()->data);
}

}  // namespace
}  // namespace base
