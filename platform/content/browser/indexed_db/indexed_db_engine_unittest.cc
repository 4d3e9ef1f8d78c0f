/*
 * Drives the IndexedDB engine through its public calls and checks the events each call returns,
 * with the database files in a fresh temporary directory. Most checks start from one helper that
 * opens database "d" at version 1 and creates store 1 in the upgrade transaction. Later steps then
 * run transactions on connection 10 and look up events by type and id. Results come back from the
 * call that caused them, so work held back by a lock or an open connection shows up in the events
 * of the later call that releases it.
 */
#include "content/browser/indexed_db/indexed_db_engine.h"

#include <memory>
#include <string>
#include <vector>

#include "base/files/scoped_temp_dir.h"
#include "gtest/gtest.h"

namespace content {
namespace {

using Engine = IndexedDBEngine;
using Event = IndexedDBEngine::Event;
constexpr Engine::HostId kPage = 1;
constexpr Engine::HostId kOther = 2;
const std::string kOrigin = "https://a.test";

Engine::Operation Op(int32_t kind, int64_t store) {
  Engine::Operation op;
  op.kind = kind;
  op.store = store;
  return op;
}

// Writes to store 1, the one OpenWithStore creates.
Engine::Operation Put(const std::string& key, const std::string& value) {
  Engine::Operation op = Op(Engine::kPut, 1);
  op.key = key;
  op.value = value;
  op.flags = Engine::kOverwrite;
  return op;
}

// The result points into `events`, so it dies when that vector is replaced or, for a temporary, at
// the end of the full expression. What `id` names depends on the type: a request, a connection or
// a transaction.
const Event* Find(const Engine::Events& events, Event::Type type, int64_t id) {
  for (const Event& event : events) {
    if (event.type == type && event.id == id) return &event;
  }
  return nullptr;
}

class IndexedDBEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    engine_ = std::make_unique<Engine>(dir_.GetPath());
  }

  // Opens database "d" for `host` as connection 10 with one store (id 1).
  void OpenWithStore(Engine::HostId host) {
    // The database does not exist yet, so asking for version 1 starts an upgrade, and the event
    // carries the id the engine gave its transaction.
    Engine::Events events = engine_->Open(host, kOrigin, 5, 10, "d", 1);
    const Event* upgrade = Find(events, Event::kUpgradeNeeded, 5);
    ASSERT_TRUE(upgrade);
    // Kept by value: `events` is replaced below.
    const int64_t transaction = upgrade->transaction;
    Engine::Operation create = Op(Engine::kCreateStore, 1);
    create.name = "s";
    create.key_path = "null";
    events = engine_->Execute(host, transaction, 1, {create});
    ASSERT_TRUE(Find(events, Event::kExecuted, transaction));
    // The open request finishes only with its upgrade, so its kRequestDone is among the commit's
    // events.
    events = engine_->Commit(host, transaction);
    const Event* done = Find(events, Event::kRequestDone, 5);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->error_name, "");
  }

  // Reads store 1 in a read-only transaction of its own, so `transaction` must be an id not in
  // use. The list is also empty when the read did not run within the Execute call.
  std::vector<std::string> Keys(Engine::HostId host, int64_t transaction) {
    engine_->CreateTransaction(host, 10, transaction, {1}, false, false);
    Engine::Events events =
        engine_->Execute(host, transaction, 9, {Op(Engine::kGetAll, 1)});
    engine_->Commit(host, transaction);
    std::vector<std::string> keys;
    if (const Event* executed = Find(events, Event::kExecuted, transaction)) {
      for (const Engine::Record& record : executed->outcomes[0].records)
        keys.push_back(record.key);
    }
    return keys;
  }

  // Declared before the engine so that it is destroyed after it, once the engine is done with the
  // files.
  base::ScopedTempDir dir_;
  std::unique_ptr<Engine> engine_;
};

TEST(IndexedDBNumberKeyTest, EncodingsSortAsTheNumbers) {
  const double ordered[] = {-1e300, -2.5, -1, -0.0, 1e-300, 1, 2, 2.5, 1e300};
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    SCOPED_TRACE(ordered[i]);
    EXPECT_LT(EncodeIndexedDBNumber(ordered[i]), EncodeIndexedDBNumber(ordered[i + 1]));
    EXPECT_EQ(DecodeIndexedDBNumber(EncodeIndexedDBNumber(ordered[i])), ordered[i]);
  }
  // Both zeros must give one key, or a record stored under one could not be found under the other.
  EXPECT_EQ(EncodeIndexedDBNumber(-0.0), EncodeIndexedDBNumber(0.0));
  // The literal is split because a, b and c are hex digits and would otherwise join the \x30
  // escape.
  EXPECT_FALSE(DecodeIndexedDBNumber("\x30" "abc"));
}

TEST_F(IndexedDBEngineTest, WritersTakeTurnsAndAnAbortLeavesNothing) {
  OpenWithStore(kPage);
  // Two writers: the second runs nothing until the first commits.
  engine_->CreateTransaction(kPage, 10, 1, {1}, true, false);
  engine_->CreateTransaction(kPage, 10, 2, {1}, true, false);
  EXPECT_TRUE(Find(engine_->Execute(kPage, 1, 1, {Put("a", "1")}), Event::kExecuted, 1));
  EXPECT_FALSE(Find(engine_->Execute(kPage, 2, 2, {Put("b", "2")}), Event::kExecuted, 2));
  Engine::Events events = engine_->Commit(kPage, 1);
  EXPECT_TRUE(Find(events, Event::kTransactionDone, 1));
  // The second writer's queued put runs inside the first one's commit.
  EXPECT_TRUE(Find(events, Event::kExecuted, 2));
  // The second aborts: its write goes; the first's stays.
  events = engine_->Abort(kPage, 2);
  ASSERT_TRUE(Find(events, Event::kTransactionDone, 2));
  EXPECT_EQ(Find(events, Event::kTransactionDone, 2)->error_name, "AbortError");
  EXPECT_EQ(Keys(kPage, 3), std::vector<std::string>{"a"});
}

TEST_F(IndexedDBEngineTest, CommittedDataOutlivesTheEngineAndRunningDataDoesNot) {
  OpenWithStore(kPage);
  engine_->CreateTransaction(kPage, 10, 1, {1}, true, true);
  engine_->Execute(kPage, 1, 1, {Put("kept", "1")});
  engine_->Commit(kPage, 1);
  engine_->CreateTransaction(kPage, 10, 2, {1}, true, false);
  engine_->Execute(kPage, 2, 2, {Put("lost", "2")});
  // Gone without a commit, as when the browser is killed.
  engine_ = std::make_unique<Engine>(dir_.GetPath());
  // By now the assignment has destroyed the old engine. Version 0 accepts the stored version, so
  // no upgrade is expected.
  Engine::Events events = engine_->Open(kPage, kOrigin, 6, 10, "d", 0);
  ASSERT_TRUE(Find(events, Event::kRequestDone, 6));
  EXPECT_EQ(Find(events, Event::kRequestDone, 6)->new_version, 1u);
  EXPECT_EQ(Keys(kPage, 3), std::vector<std::string>{"kept"});
  EXPECT_EQ(engine_->Databases(kOrigin).size(), 1u);
  EXPECT_TRUE(engine_->Databases("https://b.test").empty());
}

TEST_F(IndexedDBEngineTest, AnUpgradeWaitsForOtherConnectionsToClose) {
  OpenWithStore(kPage);
  Engine::Events events = engine_->Open(kOther, kOrigin, 7, 11, "d", 2);
  const Event* change = Find(events, Event::kVersionChange, 10);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->new_version, 2u);
  EXPECT_FALSE(Find(events, Event::kUpgradeNeeded, 7));
  // Still open once its event was handled: the request is blocked.
  events = engine_->VersionChangeHandled(kPage, 10);
  EXPECT_TRUE(Find(events, Event::kBlocked, 7));
  events = engine_->Close(kPage, 10);
  ASSERT_TRUE(Find(events, Event::kUpgradeNeeded, 7));
  EXPECT_EQ(Find(events, Event::kUpgradeNeeded, 7)->old_version, 1u);
}

TEST_F(IndexedDBEngineTest, RequestsOfAnotherFrameOrOutsideTheScopeFail) {
  OpenWithStore(kPage);
  engine_->CreateTransaction(kPage, 10, 1, {1}, false, false);
  // A frame cannot reach another frame's transaction.
  Engine::Events events = engine_->Execute(kOther, 1, 1, {Put("x", "1")});
  // The call is still answered, but with no outcomes.
  ASSERT_TRUE(Find(events, Event::kExecuted, 1));
  EXPECT_TRUE(Find(events, Event::kExecuted, 1)->outcomes.empty());
  // Transaction 1 is read-only with scope {1}: a put, store 99, a schema change outside an upgrade
  // and an unknown kind each fail differently.
  const struct {
    Engine::Operation op;
    const char* error;
  } cases[] = {
      {Put("x", "1"), "ReadOnlyError"},
      {Op(Engine::kGet, 99), "NotFoundError"},
      {Op(Engine::kCreateStore, 2), "InvalidStateError"},
      {Op(77, 1), "UnknownError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // All cases share transaction 1, so a failed operation must leave it running.
    events = engine_->Execute(kPage, 1, 2, {c.op});
    ASSERT_TRUE(Find(events, Event::kExecuted, 1));
    EXPECT_EQ(Find(events, Event::kExecuted, 1)->outcomes[0].error_name, c.error);
  }
}

}  // namespace
}  // namespace content
