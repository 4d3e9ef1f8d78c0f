/*
 * Exercises data pipes at both ends: plain and two-phase reads and writes, creation options,
 * readiness notification, and the drainer and producer classes that stream over a pipe. The first
 * three tests call the handles directly and need no task environment, while the later ones create
 * one and run a RunLoop so that notifications can arrive. DrainRecorder gathers what a drainer
 * delivers and MemorySource feeds a producer, so a streaming test can compare the bytes that went
 * in with those that came out. Callbacks reach results and loops on the test's stack through raw
 * pointers, so a loop has to be alive whenever a callback may quit it.
 */
#include "mojo/public/cpp/system/data_pipe.h"

#include <string.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"
#include "mojo/public/cpp/system/data_pipe_producer.h"
#include "mojo/public/cpp/system/simple_watcher.h"

namespace mojo {
namespace {

// Reads until a read returns anything but MOJO_RESULT_OK. An empty pipe with a live producer and a
// drained pipe whose producer is gone therefore look the same here; a test that needs to tell them
// apart makes one more read itself.
std::string ReadAll(const ScopedDataPipeConsumerHandle& consumer) {
  std::string result;
  char buffer[64];
  for (;;) {
    // The size goes in as capacity and comes back as the count read, so it is set anew each round.
    // Otherwise a read that returned 5 bytes would limit the next one to 5.
    uint32_t size = sizeof(buffer);
    if (consumer->ReadData(buffer, &size, MOJO_READ_DATA_FLAG_NONE) !=
        MOJO_RESULT_OK) {
      return result;
    }
    result.append(buffer, size);
  }
}

// The steps share one pipe and build on each other: 11 bytes go in, a peek of 5 takes none, a
// discard takes 6, and the last 5 are read.
TEST(MojoDataPipeTest, WriteAndReadWithFlags) {
  DataPipe pipe;
  ASSERT_TRUE(pipe.producer_handle.is_valid());
  ASSERT_TRUE(pipe.consumer_handle.is_valid());

  char buffer[16];
  uint32_t size = sizeof(buffer);
  // Empty with the producer still open means "wait", unlike the same read at the end of the test,
  // after the producer has closed.
  EXPECT_EQ(
      MOJO_RESULT_SHOULD_WAIT,
      pipe.consumer_handle->ReadData(buffer, &size, MOJO_READ_DATA_FLAG_NONE));

  uint32_t written = 11;
  ASSERT_EQ(MOJO_RESULT_OK,
            pipe.producer_handle->WriteData("hello world", &written,
                                            MOJO_WRITE_DATA_FLAG_NONE));
  EXPECT_EQ(11u, written);

  // Starting from 0 shows that the 11 comes from the query, which needs no buffer and consumes
  // nothing.
  size = 0;
  ASSERT_EQ(MOJO_RESULT_OK, pipe.consumer_handle->ReadData(
                                nullptr, &size, MOJO_READ_DATA_FLAG_QUERY));
  EXPECT_EQ(11u, size);

  // Peeking leaves the bytes for the next read.
  size = 5;
  ASSERT_EQ(MOJO_RESULT_OK, pipe.consumer_handle->ReadData(
                                buffer, &size, MOJO_READ_DATA_FLAG_PEEK));
  EXPECT_EQ("hello", std::string(buffer, size));

  // More than there is, all or nothing: nothing.
  size = 12;
  EXPECT_EQ(MOJO_RESULT_OUT_OF_RANGE,
            pipe.consumer_handle->ReadData(buffer, &size,
                                           MOJO_READ_DATA_FLAG_ALL_OR_NONE));

  // Drops "hello" and the space after it, 6 bytes, without copying them anywhere.
  size = 6;
  ASSERT_EQ(MOJO_RESULT_OK, pipe.consumer_handle->ReadData(
                                nullptr, &size, MOJO_READ_DATA_FLAG_DISCARD));
  EXPECT_EQ(6u, size);
  EXPECT_EQ("world", ReadAll(pipe.consumer_handle));

  // The producer goes: what is left can be read, then reads fail.
  written = 3;
  ASSERT_EQ(MOJO_RESULT_OK, pipe.producer_handle->WriteData(
                                "end", &written, MOJO_WRITE_DATA_FLAG_NONE));
  pipe.producer_handle.reset();
  EXPECT_EQ("end", ReadAll(pipe.consumer_handle));
  // ReadAll() stops for either reason, so this separate read checks that the pipe is now finished
  // and not merely empty.
  size = sizeof(buffer);
  EXPECT_EQ(
      MOJO_RESULT_FAILED_PRECONDITION,
      pipe.consumer_handle->ReadData(buffer, &size, MOJO_READ_DATA_FLAG_NONE));
}

TEST(MojoDataPipeTest, FullPipeTwoPhaseAndClosedConsumer) {
  DataPipe pipe;
  const std::vector<char> chunk(4096, 'x');
  uint32_t total = 0;
  // A write may take fewer than the 4096 bytes offered, so the total adds up the size that comes
  // back. The 64 MiB limit ends the test should the pipe never report that it is full.
  for (;;) {
    uint32_t size = chunk.size();
    const MojoResult result = pipe.producer_handle->WriteData(
        chunk.data(), &size, MOJO_WRITE_DATA_FLAG_NONE);
    if (result == MOJO_RESULT_SHOULD_WAIT)
      break;
    ASSERT_EQ(MOJO_RESULT_OK, result);
    total += size;
    ASSERT_LT(total, 64u * 1024 * 1024) << "the pipe never filled up";
  }
  EXPECT_GT(total, 0u);
  // On a full pipe an all-or-nothing write reports MOJO_RESULT_OUT_OF_RANGE, where the plain write
  // above reported MOJO_RESULT_SHOULD_WAIT.
  uint32_t size = 10;
  EXPECT_EQ(MOJO_RESULT_OUT_OF_RANGE,
            pipe.producer_handle->WriteData(chunk.data(), &size,
                                            MOJO_WRITE_DATA_FLAG_ALL_OR_NONE));
  void* write_buffer = nullptr;
  EXPECT_EQ(MOJO_RESULT_SHOULD_WAIT,
            pipe.producer_handle->BeginWriteData(
                &write_buffer, &size, MOJO_BEGIN_WRITE_DATA_FLAG_NONE));

  // Draining gives back exactly what went in.
  const std::string drained = ReadAll(pipe.consumer_handle);
  EXPECT_EQ(total, drained.size());
  EXPECT_EQ(std::string::npos, drained.find_first_not_of('x'));

  // A two-phase write lends out a buffer and sets size to the room in it, which must be at least 3
  // for the copy below. Until EndWriteData() says how many bytes count, an ordinary write is
  // turned away as busy.
  ASSERT_EQ(MOJO_RESULT_OK,
            pipe.producer_handle->BeginWriteData(
                &write_buffer, &size, MOJO_BEGIN_WRITE_DATA_FLAG_NONE));
  ASSERT_GE(size, 3u);
  uint32_t busy_size = 1;
  EXPECT_EQ(MOJO_RESULT_BUSY, pipe.producer_handle->WriteData(
                                  "z", &busy_size, MOJO_WRITE_DATA_FLAG_NONE));
  memcpy(write_buffer, "abc", 3);
  ASSERT_EQ(MOJO_RESULT_OK, pipe.producer_handle->EndWriteData(3));
  // The write phase is already over, so ending it again fails even with 0 bytes.
  EXPECT_EQ(MOJO_RESULT_FAILED_PRECONDITION,
            pipe.producer_handle->EndWriteData(0));

  const void* read_buffer = nullptr;
  ASSERT_EQ(MOJO_RESULT_OK,
            pipe.consumer_handle->BeginReadData(
                &read_buffer, &size, MOJO_BEGIN_READ_DATA_FLAG_NONE));
  EXPECT_EQ("abc", std::string(static_cast<const char*>(read_buffer), size));
  // Only 3 bytes were lent, so claiming 4 is refused. The refusal still ends the read phase and
  // consumes nothing: the next BeginReadData() succeeds, and taking 1 byte then leaves "bc".
  EXPECT_EQ(MOJO_RESULT_INVALID_ARGUMENT, pipe.consumer_handle->EndReadData(4));
  ASSERT_EQ(MOJO_RESULT_OK,
            pipe.consumer_handle->BeginReadData(
                &read_buffer, &size, MOJO_BEGIN_READ_DATA_FLAG_NONE));
  ASSERT_EQ(MOJO_RESULT_OK, pipe.consumer_handle->EndReadData(1));
  EXPECT_EQ("bc", ReadAll(pipe.consumer_handle));
  EXPECT_EQ(MOJO_RESULT_FAILED_PRECONDITION,
            pipe.consumer_handle->EndReadData(0));

  // A closed reader fails writes instead of raising SIGPIPE.
  pipe.consumer_handle.reset();
  size = 4;
  EXPECT_EQ(MOJO_RESULT_FAILED_PRECONDITION,
            pipe.producer_handle->WriteData("more", &size,
                                            MOJO_WRITE_DATA_FLAG_NONE));
  EXPECT_EQ(MOJO_RESULT_FAILED_PRECONDITION,
            pipe.producer_handle->BeginWriteData(
                &write_buffer, &size, MOJO_BEGIN_WRITE_DATA_FLAG_NONE));
}

TEST(MojoDataPipeTest, CreateRejectsBadOptions) {
  ScopedDataPipeProducerHandle producer;
  ScopedDataPipeConsumerHandle consumer;
  MojoCreateDataPipeOptions zero_element = {
      sizeof(MojoCreateDataPipeOptions), MOJO_CREATE_DATA_PIPE_FLAG_NONE, 0, 0};
  EXPECT_EQ(MOJO_RESULT_INVALID_ARGUMENT,
            CreateDataPipe(&zero_element, producer, consumer));
  // A capacity of 10 is not a whole number of 4-byte elements: two elements fill 8 bytes and leave
  // 2 over.
  MojoCreateDataPipeOptions uneven = {sizeof(MojoCreateDataPipeOptions),
                                      MOJO_CREATE_DATA_PIPE_FLAG_NONE, 4, 10};
  EXPECT_EQ(MOJO_RESULT_INVALID_ARGUMENT,
            CreateDataPipe(&uneven, producer, consumer));
  // Neither failed call may leave a handle behind in the output arguments.
  EXPECT_FALSE(producer.is_valid());
  EXPECT_FALSE(consumer.is_valid());

  // Elements of 4 bytes: partial elements are refused.
  MojoCreateDataPipeOptions words = {sizeof(MojoCreateDataPipeOptions),
                                     MOJO_CREATE_DATA_PIPE_FLAG_NONE, 4, 0};
  ASSERT_EQ(MOJO_RESULT_OK, CreateDataPipe(&words, producer, consumer));
  uint32_t size = 3;
  EXPECT_EQ(MOJO_RESULT_INVALID_ARGUMENT,
            producer->WriteData("abc", &size, MOJO_WRITE_DATA_FLAG_NONE));
  size = 8;
  ASSERT_EQ(MOJO_RESULT_OK,
            producer->WriteData("abcdefgh", &size, MOJO_WRITE_DATA_FLAG_NONE));
  char buffer[8];
  // There are 8 bytes waiting, so the refusal is due to 6 not being a multiple of 4, not to a lack
  // of data.
  size = 6;
  EXPECT_EQ(MOJO_RESULT_INVALID_ARGUMENT,
            consumer->ReadData(buffer, &size, MOJO_READ_DATA_FLAG_NONE));
}

TEST(MojoDataPipeTest, SimpleWatcherNotifiesReadableAndPeerClosed) {
  base::test::SingleThreadTaskEnvironment environment;
  DataPipe pipe;
  std::vector<MojoResult> results;
  // The callback gets the address of this pointer, not a loop, so each phase below can put in its
  // own loop, or null when no loop should be quit.
  base::RunLoop* current_loop = nullptr;
  SimpleWatcher watcher(FROM_HERE, SimpleWatcher::ArmingPolicy::MANUAL);
  ASSERT_EQ(
      MOJO_RESULT_OK,
      watcher.Watch(pipe.consumer_handle.get(), MOJO_HANDLE_SIGNAL_READABLE,
                    base::BindRepeating(
                        [](std::vector<MojoResult>* results,
                           base::RunLoop** loop, MojoResult result) {
                          results->push_back(result);
                          if (*loop)
                            (*loop)->Quit();
                        },
                        &results, &current_loop)));
  // The pipe is still empty, so arming succeeds and the notification is left to the write that
  // follows.
  ASSERT_EQ(MOJO_RESULT_OK, watcher.Arm());

  uint32_t size = 1;
  ASSERT_EQ(MOJO_RESULT_OK, pipe.producer_handle->WriteData(
                                "a", &size, MOJO_WRITE_DATA_FLAG_NONE));
  {
    base::RunLoop loop;
    current_loop = &loop;
    ASSERT_TRUE(test::RunWithHangGuard(loop));
  }
  ASSERT_EQ(std::vector<MojoResult>{MOJO_RESULT_OK}, results);

  // Manual arming: no second notification until armed again.
  size = 1;
  ASSERT_EQ(MOJO_RESULT_OK, pipe.producer_handle->WriteData(
                                "b", &size, MOJO_WRITE_DATA_FLAG_NONE));
  // The loop of the block above is gone, so the pointer is cleared before tasks run again; a stray
  // callback would otherwise quit a destroyed loop.
  current_loop = nullptr;
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(1u, results.size());
  MojoResult ready = MOJO_RESULT_UNKNOWN;
  // Arming fails when the watched state already holds, here because "a" and "b" are both unread.
  // The result a notification would have carried comes back through ready instead, and the
  // callback does not run.
  EXPECT_EQ(MOJO_RESULT_FAILED_PRECONDITION, watcher.Arm(&ready));
  EXPECT_EQ(MOJO_RESULT_OK, ready);

  // Once drained and the producer gone, readability can never come.
  EXPECT_EQ("ab", ReadAll(pipe.consumer_handle));
  // With the unread bytes gone and the producer still open there is nothing to report yet, so
  // arming works again.
  ASSERT_EQ(MOJO_RESULT_OK, watcher.Arm());
  pipe.producer_handle.reset();
  {
    base::RunLoop loop;
    current_loop = &loop;
    ASSERT_TRUE(test::RunWithHangGuard(loop));
  }
  EXPECT_EQ((std::vector<MojoResult>{MOJO_RESULT_OK,
                                     MOJO_RESULT_FAILED_PRECONDITION}),
            results);

  // A cancelled watch is silent.
  watcher.Cancel();
  EXPECT_FALSE(watcher.IsWatching());
  EXPECT_EQ(MOJO_RESULT_INVALID_ARGUMENT, watcher.Arm());
}

// Keeps what a drainer hands over; quits a loop when told the end.
class DrainRecorder : public DataPipeDrainer::Client {
 public:
  void OnDataAvailable(const void* data, size_t num_bytes) override {
    // Copies the bytes, so the pieces stay valid after the drainer's buffer is gone.
    pieces.emplace_back(static_cast<const char*>(data), num_bytes);
    // Destroys the drainer from inside its own call to the client. This comes last, so nothing
    // here touches the drainer afterwards.
    if (destroy_on_data)
      drainer.reset();
  }
  void OnDataComplete() override {
    ++completions;
    if (loop)
      loop->Quit();
  }

  std::vector<std::string> pieces;
  int completions = 0;
  bool destroy_on_data = false;
  std::unique_ptr<DataPipeDrainer> drainer;
  // Not owned; stays null until a test wants to wait for the end of the data.
  base::RunLoop* loop = nullptr;
};

// Demands that the pipe takes the whole text in one write. A failed ASSERT leaves only this
// helper, so the calling test carries on with the failure recorded.
void Write(const ScopedDataPipeProducerHandle& producer, const char* text) {
  uint32_t size = static_cast<uint32_t>(strlen(text));
  ASSERT_EQ(MOJO_RESULT_OK,
            producer->WriteData(text, &size, MOJO_WRITE_DATA_FLAG_NONE));
  ASSERT_EQ(strlen(text), size);
}

TEST(MojoDataPipeTest, DrainerReadsPiecesUntilTheProducerCloses) {
  base::test::SingleThreadTaskEnvironment environment;
  DataPipe pipe;
  DrainRecorder recorder;
  recorder.drainer = std::make_unique<DataPipeDrainer>(
      &recorder, std::move(pipe.consumer_handle));
  Write(pipe.producer_handle, "first");
  // Lets the drainer deliver "first" before more is written. Without this both texts could arrive
  // as one piece, and the check for at least two would fail.
  base::RunLoop().RunUntilIdle();
  Write(pipe.producer_handle, " second");
  pipe.producer_handle.reset();
  base::RunLoop loop;
  recorder.loop = &loop;
  ASSERT_TRUE(test::RunWithHangGuard(loop));
  std::string all;
  for (const std::string& piece : recorder.pieces)
    all += piece;
  EXPECT_EQ("first second", all);
  EXPECT_GE(recorder.pieces.size(), 2u);
  EXPECT_EQ(1, recorder.completions);
  // Nothing more comes after the end.
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(1, recorder.completions);
}

TEST(MojoDataPipeTest, DrainerMayBeDestroyedByItsClient) {
  base::test::SingleThreadTaskEnvironment environment;
  DataPipe pipe;
  DrainRecorder recorder;
  recorder.destroy_on_data = true;
  recorder.drainer = std::make_unique<DataPipeDrainer>(
      &recorder, std::move(pipe.consumer_handle));
  Write(pipe.producer_handle, "only this");
  // The data and the close are both pending when the loop runs. The client destroys the drainer at
  // the first piece, so the end must go unreported: one piece, no completions.
  pipe.producer_handle.reset();
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(std::vector<std::string>{"only this"}, recorder.pieces);
  EXPECT_EQ(0, recorder.completions);
}


// Bytes held in memory; with `in_place` the producer writes them from where
// they are, else it reads them out through Read().
class MemorySource : public DataPipeProducer::DataSource {
 public:
  // Borrows the string, which has to outlive the source's use of it.
  MemorySource(const std::string* bytes, bool in_place)
      : bytes_(bytes), in_place_(in_place) {}
  uint64_t GetLength() const override { return bytes_->size(); }
  ReadResult Read(uint64_t offset, base::span<char> buffer) override {
    ReadResult result;
    // An offset at or past the end gives 0 bytes and MOJO_RESULT_OK, and the check keeps the
    // unsigned subtraction from wrapping. With 10 bytes held, offset 8 and a buffer of 4, the
    // minimum of 4 and 2 gives 2.
    if (offset < bytes_->size()) {
      result.bytes_read =
          std::min<size_t>(buffer.size(), bytes_->size() - offset);
      memcpy(buffer.data(), bytes_->data() + offset, result.bytes_read);
    }
    return result;
  }
  base::span<const char> InPlace(uint64_t offset) override {
    if (!in_place_ || offset >= bytes_->size())
      return {};
    return base::span<const char>(bytes_->data() + offset,
                                  bytes_->size() - offset);
  }

 private:
  const std::string* const bytes_;
  const bool in_place_;
};

// Chunks far larger than the pipe, so that every write gets stuck and goes
// on when the reader made room: the bytes arrive whole and in order, and
// the pipe stays open between chunks.
TEST(MojoDataPipeTest, ProducerStreamsChunksLargerThanThePipe) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "read out");
    base::test::SingleThreadTaskEnvironment environment;
    // About a tenth of one chunk fits, so no chunk can go in without the reader draining the pipe
    // meanwhile.
    DataPipe pipe(64 * 1024);
    std::vector<std::string> chunks;
    for (int i = 0; i < 3; ++i) {
      // The sizes differ and only the first is a multiple of 1024: 716800, 720899 and 724998
      // bytes.
      std::string chunk(700 * 1024 + i * 4099, '\0');
      for (size_t j = 0; j < chunk.size(); ++j)
        chunk[j] = static_cast<char>((j * 31 + i * 7) % 251);
      chunks.push_back(std::move(chunk));
    }
    DrainRecorder recorder;
    recorder.drainer = std::make_unique<DataPipeDrainer>(
        &recorder, std::move(pipe.consumer_handle));
    auto producer =
        std::make_unique<DataPipeProducer>(std::move(pipe.producer_handle));
    std::vector<MojoResult> results;
    // The producer takes one chunk at a time, so each round waits for the completion before the
    // next chunk starts. The chunks vector is complete by now, so the pointers to its strings stay
    // valid.
    for (const std::string& chunk : chunks) {
      base::RunLoop loop;
      producer->WriteChunk(std::make_unique<MemorySource>(&chunk, in_place),
                           base::BindOnce(
                               [](std::vector<MojoResult>* results,
                                  base::RunLoop* loop, MojoResult result) {
                                 results->push_back(result);
                                 loop->Quit();
                               },
                               &results, &loop));
      ASSERT_TRUE(test::RunWithHangGuard(loop));
    }
    EXPECT_EQ(std::vector<MojoResult>(3, MOJO_RESULT_OK), results);
    EXPECT_EQ(0, recorder.completions) << "the pipe closed between chunks";
    // A finished chunk is in the pipe but not necessarily read yet. Destroying the producer closes
    // the pipe, and waiting for the drainer to report the end makes sure the last bytes have been
    // recorded.
    producer.reset();
    base::RunLoop loop;
    recorder.loop = &loop;
    ASSERT_TRUE(test::RunWithHangGuard(loop));
    std::string all;
    for (const std::string& piece : recorder.pieces)
      all += piece;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of over 2 MB each;
    // the size is reported instead.
    EXPECT_TRUE(all == chunks[0] + chunks[1] + chunks[2])
        << "got " << all.size() << " bytes";
  }
}

// A reader that goes mid-way fails the write, whichever way the bytes go.
TEST(MojoDataPipeTest, ProducerFailsWhenTheReaderGoes) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "read out");
    base::test::SingleThreadTaskEnvironment environment;
    DataPipe pipe(64 * 1024);
    const std::string bytes(1024 * 1024, 'q');
    DataPipeProducer producer(std::move(pipe.producer_handle));
    // Starts at a value the test does not expect, so the final check passes only if the callback
    // has stored its result.
    MojoResult result = MOJO_RESULT_UNKNOWN;
    base::RunLoop loop;
    producer.Write(std::make_unique<MemorySource>(&bytes, in_place),
                   base::BindOnce(
                       [](MojoResult* out, base::RunLoop* loop, MojoResult r) {
                         *out = r;
                         loop->Quit();
                       },
                       &result, &loop));
    // The pipe is full by now; the reader takes a little, then goes.
    char buffer[1000];
    uint32_t size = sizeof(buffer);
    ASSERT_EQ(MOJO_RESULT_OK, pipe.consumer_handle->ReadData(
                                  buffer, &size, MOJO_READ_DATA_FLAG_NONE));
    // The read may return fewer than 1000 bytes, so the comparison uses the size that came back.
    EXPECT_EQ(std::string(size, 'q'), std::string(buffer, size));
    pipe.consumer_handle.reset();
    ASSERT_TRUE(test::RunWithHangGuard(loop));
    EXPECT_EQ(MOJO_RESULT_FAILED_PRECONDITION, result);
  }
}

}  // namespace
}  // namespace mojo
