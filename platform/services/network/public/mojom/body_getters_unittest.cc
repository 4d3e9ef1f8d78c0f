/*
 * Runs the two body getter interfaces over message pipes within one thread. Each test binds an
 * implementation to a remote, passes the producer end of a new data pipe through a call, runs a
 * loop until the reply comes and then reads the consumer end. The first test also clones the
 * getter, and the second sends a size too large for 32 bits.
 */
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/chunked_data_pipe_getter.mojom.h"
#include "services/network/public/mojom/data_pipe_getter.mojom.h"

namespace network::mojom {
namespace {

// Answers every Read with `body` written to the pipe and (status, size).
class BodyGetter : public DataPipeGetter {
 public:
  BodyGetter(std::string body, int32_t status)
      : body_(std::move(body)), status_(status) {}

  void Read(mojo::ScopedDataPipeProducerHandle pipe,
            ReadCallback callback) override {
    uint32_t size = static_cast<uint32_t>(body_.size());
    // Written before the callback runs, so the bytes are in the pipe by the time the caller sees
    // the reply; ReadThrough() depends on this, as it reads just once.
    pipe->WriteData(body_.data(), &size, MOJO_WRITE_DATA_FLAG_ALL_OR_NONE);
    std::move(callback).Run(status_, body_.size());
  }
  void Clone(mojo::PendingReceiver<DataPipeGetter> receiver) override {
    // The clone is one more receiver on this same object, so it serves the same body and status.
    receivers.Add(this, std::move(receiver));
  }

  mojo::ReceiverSet<DataPipeGetter> receivers;

 private:
  std::string body_;
  int32_t status_;
};

// Reads a body through `getter`: "status,size,bytes".
std::string ReadThrough(mojo::Remote<DataPipeGetter>& getter) {
  mojo::ScopedDataPipeProducerHandle producer;
  mojo::ScopedDataPipeConsumerHandle consumer;
  EXPECT_EQ(MOJO_RESULT_OK, mojo::CreateDataPipe(nullptr, producer, consumer));
  std::string reply = "no reply";
  base::RunLoop loop;
  // The callback keeps a plain pointer to the local string, which is still alive because the
  // callback itself ends the Run() below.
  getter->Read(std::move(producer),
               base::BindOnce(
                   [](std::string* reply, base::OnceClosure done,
                      int32_t status, uint64_t size) {
                     *reply =
                         std::to_string(status) + "," + std::to_string(size);
                     std::move(done).Run();
                   },
                   &reply, loop.QuitClosure()));
  loop.Run();
  // There is a single read of up to 64 bytes, so a test body must fit in that.
  char buffer[64];
  uint32_t n = sizeof(buffer);
  // An empty body leaves nothing to read, so the call does not return OK; n is then cleared to
  // keep unwritten buffer bytes out of the result.
  if (consumer->ReadData(buffer, &n, MOJO_READ_DATA_FLAG_NONE) !=
      MOJO_RESULT_OK) {
    n = 0;
  }
  return reply + "," + std::string(buffer, n);
}

TEST(BodyGettersTest, DataPipeGetterReadsAndClones) {
  base::test::SingleThreadTaskEnvironment task_environment;
  struct Case {
    const char* body;
    int32_t status;
    const char* expected;
  } cases[] = {
      {"hello", 0, "0,5,hello"},
      {"", -2, "-2,0,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    BodyGetter impl(c.body, c.status);
    mojo::PendingRemote<DataPipeGetter> pending;
    impl.receivers.Add(&impl, pending.InitWithNewPipeAndPassReceiver());
    mojo::Remote<DataPipeGetter> getter(std::move(pending));
    EXPECT_EQ(c.expected, ReadThrough(getter));

    // A clone reads the same body, and the original still works.
    mojo::Remote<DataPipeGetter> clone;
    getter->Clone(clone.BindNewPipeAndPassReceiver());
    EXPECT_EQ(c.expected, ReadThrough(clone));
    EXPECT_EQ(c.expected, ReadThrough(getter));
    // One receiver was added by the test and one by Clone().
    EXPECT_EQ(2u, impl.receivers.size());
  }
}

class SizeThenBody : public ChunkedDataPipeGetter {
 public:
  void GetSize(GetSizeCallback callback) override {
    // 2^40 is 1099511627776 and its low 32 bits are zero, so a size cut to 32 bits would arrive as
    // 0.
    std::move(callback).Run(0, 1ull << 40);
  }
  void StartReading(mojo::ScopedDataPipeProducerHandle pipe) override {
    uint32_t size = 2;
    pipe->WriteData("ok", &size, MOJO_WRITE_DATA_FLAG_NONE);
  }
};

TEST(BodyGettersTest, ChunkedGetterSizeIsSixtyFourBit) {
  base::test::SingleThreadTaskEnvironment task_environment;
  SizeThenBody impl;
  mojo::Remote<ChunkedDataPipeGetter> getter;
  mojo::Receiver<ChunkedDataPipeGetter> receiver(
      &impl, getter.BindNewPipeAndPassReceiver());
  mojo::ScopedDataPipeProducerHandle producer;
  mojo::ScopedDataPipeConsumerHandle consumer;
  ASSERT_EQ(MOJO_RESULT_OK, mojo::CreateDataPipe(nullptr, producer, consumer));
  uint64_t size = 0;
  base::RunLoop loop;
  getter->GetSize(base::BindOnce(
      [](uint64_t* out, base::OnceClosure done, int32_t status, uint64_t size) {
        *out = status == 0 ? size : 0;
        std::move(done).Run();
      },
      &size, loop.QuitClosure()));
  getter->StartReading(std::move(producer));
  loop.Run();
  EXPECT_EQ(1ull << 40, size);
  // The loop above stops at the GetSize() reply, and StartReading() has none to wait for, so this
  // lets the pending call write its bytes before the read.
  base::RunLoop().RunUntilIdle();
  char buffer[4];
  uint32_t n = sizeof(buffer);
  ASSERT_EQ(MOJO_RESULT_OK,
            consumer->ReadData(buffer, &n, MOJO_READ_DATA_FLAG_NONE));
  EXPECT_EQ("ok", std::string(buffer, n));
}

}  // namespace
}  // namespace network::mojom
