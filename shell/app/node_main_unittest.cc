/*
 * Tests the pieces of Node mode that work without starting Node: the refusal of switches, the
 * acceptance of a crash handler hand-over and the task runner on libuv. The first two are mostly
 * tables of inputs with their expected results, the hand-over using real sockets and pipes. The
 * runner tests each get a loop of their own, which TearDown drains and closes, so a timer left
 * open shows up as a failure.
 */
#include "shell/app/node_main.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

// A refused name comes back as typed but without its value. The near misses show that neither a
// longer nor a shorter name matches and that case counts. In "=--use-openssl-ca" the first '=' is
// at position 0, so the name is empty.
TEST(NodeMainTest, RefusedNodeSwitches) {
  struct Case {
    const char* arg;
    const char* refused;  // Null: not refused.
  } cases[] = {
      {"--enable-fips", "--enable-fips"},
      {"--force-fips", "--force-fips"},
      {"--openssl-config", "--openssl-config"},
      {"--openssl-config=/etc/x.cnf", "--openssl-config"},
      {"--use-bundled-ca", "--use-bundled-ca"},
      {"--use-openssl-ca", "--use-openssl-ca"},
      // Node reads underscores as dashes.
      {"--use_openssl_ca", "--use_openssl_ca"},
      // Only the exact name counts.
      {"--openssl-configx", nullptr},
      {"--openssl-configx=/x", nullptr},
      {"--use-openssl", nullptr},
      {"-use-openssl-ca", nullptr},
      {"--USE-OPENSSL-CA", nullptr},
      {"script.js", nullptr},
      {"", nullptr},
      {"=--use-openssl-ca", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    std::optional<std::string> refused = RefusedNodeSwitch(c.arg);
    if (c.refused) {
      ASSERT_TRUE(refused.has_value());
      EXPECT_EQ(c.refused, *refused);
    } else {
      EXPECT_FALSE(refused.has_value());
    }
  }
}

TEST(NodeMainTest, FindRefusedNodeSwitchLooksAtEveryArgument) {
  EXPECT_EQ(std::nullopt,
            FindRefusedNodeSwitch({"kestrune", "--inspect", "app.js", "a"}));
  // After the script name too: the script's own arguments included.
  EXPECT_EQ("--force-fips",
            FindRefusedNodeSwitch({"kestrune", "app.js", "--force-fips"}));
  // With two refused switches present, the earlier one is reported.
  EXPECT_EQ("--enable-fips",
            FindRefusedNodeSwitch(
                {"kestrune", "--enable-fips", "--use-bundled-ca", "app.js"}));
}

TEST(NodeMainTest, FindRefusedNodeOption) {
  EXPECT_EQ(std::nullopt, FindRefusedNodeOption(""));
  EXPECT_EQ(std::nullopt,
            FindRefusedNodeOption("--max-old-space-size=100 --no-warnings"));
  EXPECT_EQ("--openssl-config",
            FindRefusedNodeOption("--no-warnings --openssl-config=/x"));
  // Quotes are Node's grouping, not part of the name.
  EXPECT_EQ("--use-openssl-ca", FindRefusedNodeOption("\"--use-openssl-ca\""));
  // A quoted value that merely contains a refused name is a value.
  EXPECT_EQ(std::nullopt,
            FindRefusedNodeOption("--title=\"x --use-openssl-ca\""));
  EXPECT_EQ(std::nullopt, FindRefusedNodeOption("--openssl-configx"));
}

class CrashHandlerHandOverTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_));
    ASSERT_EQ(0, pipe(pipe_));
  }
  void TearDown() override {
    for (int fd : {sockets_[0], sockets_[1], pipe_[0], pipe_[1]})
      close(fd);
  }

  // gtest calls TearDown even when SetUp fails. Starting at -1 means that close() then gets an
  // invalid number, where 0 would close standard input.
  int sockets_[2] = {-1, -1};
  int pipe_[2] = {-1, -1};
};

TEST_F(CrashHandlerHandOverTest, AcceptsOnlyTheParentsSocket) {
  const pid_t parent = getppid();
  const std::string parent_pid = std::to_string(parent);
  const std::string other_pid = std::to_string(parent + 1);
  const std::string socket_fd = std::to_string(sockets_[0]);
  const std::string pipe_fd = std::to_string(pipe_[0]);
  // The number parses, but strtoll stops at the space instead of the end of the text, so the value
  // is refused.
  const std::string padded_pid = parent_pid + " ";
  // The rows fail at different steps. "3x", "abc" and the null or empty values do not parse, "-1"
  // fails the range check, and "1000000" passes both but names no open descriptor, so fstat
  // refuses it.
  struct Case {
    const char* name;
    const char* fd;
    const char* pid;
    bool accepted;
  } cases[] = {
      {"socket from the parent", socket_fd.c_str(), parent_pid.c_str(), true},
      {"pipe", pipe_fd.c_str(), parent_pid.c_str(), false},
      {"wrong parent", socket_fd.c_str(), other_pid.c_str(), false},
      {"closed descriptor", "1000000", parent_pid.c_str(), false},
      {"negative descriptor", "-1", parent_pid.c_str(), false},
      {"descriptor not a number", "3x", parent_pid.c_str(), false},
      {"empty descriptor", "", parent_pid.c_str(), false},
      {"pid not a number", socket_fd.c_str(), "abc", false},
      {"pid with trailing text", socket_fd.c_str(), padded_pid.c_str(), false},
      {"missing descriptor", nullptr, parent_pid.c_str(), false},
      {"missing pid", socket_fd.c_str(), nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CrashHandlerHandOver> result =
        AcceptCrashHandlerHandOver(c.fd, c.pid, parent);
    ASSERT_EQ(c.accepted, result.has_value());
    if (result) {
      EXPECT_EQ(sockets_[0], result->fd);
      EXPECT_EQ(parent_pid, result->handler_pid);
    }
  }
}

class UvTaskRunnerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, uv_loop_init(&loop_)); }
  void TearDown() override {
    // Closing handles finish on the next run.
    uv_run(&loop_, UV_RUN_DEFAULT);
    // uv_loop_close returns UV_EBUSY while a handle is still open, so 0 shows that the runner
    // closed all its timers.
    EXPECT_EQ(0, uv_loop_close(&loop_));
  }

  uv_loop_t loop_;
};

// The 20 ms task is posted first and runs last. The other two are due at the same time, and libuv
// settles such ties by the order in which the timers were started, so 1 comes before 2.
TEST_F(UvTaskRunnerTest, RunsTasksFromTheLoopInTimerOrder) {
  auto runner = base::MakeRefCounted<UvTaskRunner>(&loop_);
  std::vector<int> order;
  auto record = [](std::vector<int>* order, int n) { order->push_back(n); };
  EXPECT_TRUE(runner->PostDelayedTask(
      FROM_HERE, base::BindOnce(record, &order, 3), base::Milliseconds(20)));
  EXPECT_TRUE(runner->PostTask(FROM_HERE, base::BindOnce(record, &order, 1)));
  EXPECT_TRUE(runner->PostNonNestableDelayedTask(
      FROM_HERE, base::BindOnce(record, &order, 2), base::TimeDelta()));
  // Never synchronously.
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(runner->RunsTasksInCurrentSequence());

  uv_run(&loop_, UV_RUN_DEFAULT);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
  EXPECT_EQ(0u, runner->pending_task_count_for_testing());
}

// The outer task posts before it records its own event. "outer done" coming first shows that
// PostTask only queues, even when called from inside a running task. Unretained is enough because
// `runner` outlives the uv_run below.
TEST_F(UvTaskRunnerTest, TaskPostedFromATaskRunsOnALaterIteration) {
  auto runner = base::MakeRefCounted<UvTaskRunner>(&loop_);
  std::vector<std::string> events;
  runner->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](UvTaskRunner* runner, std::vector<std::string>* events) {
            runner->PostTask(FROM_HERE, base::BindOnce(
                                            [](std::vector<std::string>* e) {
                                              e->push_back("inner");
                                            },
                                            events));
            events->push_back("outer done");
          },
          base::Unretained(runner.get()), &events));
  uv_run(&loop_, UV_RUN_DEFAULT);
  EXPECT_EQ((std::vector<std::string>{"outer done", "inner"}), events);
}

TEST_F(UvTaskRunnerTest, PendingTasksAreDroppedWithTheRunner) {
  bool ran = false;
  bool destroyed = false;
  // Held by a unique_ptr bound into the closure, so moving the closure around does not trigger the
  // destructor. `destroyed` turns true only when the closure itself is destroyed.
  struct Flag {
    explicit Flag(bool* destroyed) : destroyed(destroyed) {}
    ~Flag() { *destroyed = true; }
    bool* destroyed;
  };
  {
    auto runner = base::MakeRefCounted<UvTaskRunner>(&loop_);
    runner->PostDelayedTask(
        FROM_HERE,
        base::BindOnce([](bool* ran, std::unique_ptr<Flag>) { *ran = true; },
                       &ran, std::make_unique<Flag>(&destroyed)),
        base::Seconds(1000));
  }
  // Checked before the loop turns again: the runner's destructor drops the task at once, and only
  // the closing of the timer waits for the loop.
  EXPECT_TRUE(destroyed);
  // The loop has nothing left: the timer is closed, not waited for.
  uv_run(&loop_, UV_RUN_DEFAULT);
  EXPECT_FALSE(ran);
}

// Fractions of a millisecond are cut off, not rounded: 1999 microseconds give 1. The -5 ms row
// guards against a negative number turning into a huge unsigned one.
TEST(UvTaskRunnerDelayTest, DelayToTimeout) {
  EXPECT_EQ(0u, UvTaskRunner::DelayToTimeout(base::TimeDelta()));
  EXPECT_EQ(0u, UvTaskRunner::DelayToTimeout(base::Microseconds(999)));
  EXPECT_EQ(1u, UvTaskRunner::DelayToTimeout(base::Microseconds(1999)));
  EXPECT_EQ(1500u, UvTaskRunner::DelayToTimeout(base::Milliseconds(1500)));
  EXPECT_EQ(0u, UvTaskRunner::DelayToTimeout(base::Milliseconds(-5)));
  EXPECT_EQ(UINT64_MAX, UvTaskRunner::DelayToTimeout(base::TimeDelta::Max()));
}

}  // namespace
}  // namespace kestrune
