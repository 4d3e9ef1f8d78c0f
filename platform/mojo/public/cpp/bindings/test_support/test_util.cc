/*
 * Helpers that let binding tests wait for work to finish and inspect what happened. The waiting
 * functions block a thread or spin a run loop, the latter under a time limit. The recorders sit
 * where a real receiver, error handler or service would be and keep what they are given. They take
 * no lock, so read their lists on the sequence that fills them, or after RunAndWait has
 * synchronized with it.
 */
#include "mojo/public/cpp/bindings/test_support/test_util.h"

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "base/synchronization/waitable_event.h"
#include "base/task/sequenced_task_runner.h"
#include "base/time/time.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/system/platform_handle.h"

namespace mojo {
namespace test {

namespace {

// Only a guard against hangs; no test depends on how long anything takes.
constexpr base::TimeDelta kHangGuard = base::Seconds(60);

}  // namespace

// Blocks the calling thread, so runner must not be the caller's own sequence: the task could then
// never start. The wait also keeps done alive while the task holds a pointer to it.
void RunAndWait(const scoped_refptr<base::SequencedTaskRunner>& runner,
                base::OnceClosure task) {
  base::WaitableEvent done;
  runner->PostTask(FROM_HERE,
                   base::BindOnce(
                       [](base::OnceClosure task, base::WaitableEvent* done) {
                         std::move(task).Run();
                         done->Signal();
                       },
                       std::move(task), &done));
  done.Wait();
}

// Returns false if the guard ended the loop. The flag is shared rather than a local because the
// delayed task stays queued after a normal finish and may run once this function has returned.
bool RunWithHangGuard(base::RunLoop& run_loop) {
  auto timed_out = std::make_shared<bool>(false);
  base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(
          [](std::shared_ptr<bool> flag, base::RepeatingClosure quit) {
            *flag = true;
            quit.Run();
          },
          timed_out, run_loop.QuitClosure()),
      kHangGuard);
  run_loop.Run();
  return !*timed_out;
}

std::string EchoAndWait(Remote<TestService>& remote, std::string name) {
  base::RunLoop loop;
  // Only the echo callback overwrites this text, so it is what the caller gets when the disconnect
  // handler ends the loop first.
  std::string reply = "<disconnected>";
  TestRecord record;
  record.name = std::move(name);
  remote->Echo(
      std::move(record),
      base::BindOnce(
          [](std::string* reply, base::OnceClosure quit, TestRecord record) {
            *reply = record.name;
            std::move(quit).Run();
          },
          &reply, loop.QuitClosure()));
  remote.set_disconnect_handler(loop.QuitClosure());
  if (!RunWithHangGuard(loop))
    return "<timed out>";
  return reply;
}

// The file lives in memory, so there is nothing to delete. A failed or short write gives an
// invalid descriptor rather than a partial file. The file position is left at the end of the data.
base::ScopedFD CreateFileWithContents(const std::string& contents) {
  base::ScopedFD fd(memfd_create("mojo-test-file", MFD_CLOEXEC));
  if (fd.is_valid() && write(fd.get(), contents.data(), contents.size()) !=
                           static_cast<ssize_t>(contents.size())) {
    fd.reset();
  }
  return fd;
}

MessageRecorder::MessageRecorder() = default;
MessageRecorder::~MessageRecorder() = default;

// Moves the message out of the caller's object, so the caller must not use its contents
// afterwards.
bool MessageRecorder::Accept(Message* message) {
  messages_.push_back(std::move(*message));
  return true;
}

// The responder is destroyed on return, so a recorded request gets no reply.
bool MessageRecorder::AcceptWithResponder(
    Message* message,
    std::unique_ptr<MessageReceiver> responder) {
  return Accept(message);
}

// Hands messages out oldest first, and a default Message when none are left.
Message MessageRecorder::TakeMessage() {
  if (messages_.empty())
    return Message();
  Message message = std::move(messages_.front());
  messages_.erase(messages_.begin());
  return message;
}

// The handler is set for the whole process and holds an unowned pointer to errors_, so the
// destructor has to remove it before that vector goes away.
BadMessageObserver::BadMessageObserver() {
  SetDefaultProcessErrorHandler(base::BindRepeating(
      [](std::vector<std::string>* errors, const std::string& error) {
        errors->push_back(error);
      },
      base::Unretained(&errors_)));
}

BadMessageObserver::~BadMessageObserver() {
  SetDefaultProcessErrorHandler(
      base::RepeatingCallback<void(const std::string&)>());
}

RecordingTestService::RecordingTestService(std::string tag)
    : tag_(std::move(tag)) {}

RecordingTestService::~RecordingTestService() = default;

void RecordingTestService::Bind(PendingReceiver<TestService> receiver) {
  receiver_.Bind(std::move(receiver));
}

void RecordingTestService::Notify(int32_t value) {
  notifications_.push_back(value);
  if (on_notify_)
    on_notify_.Run();
}

void RecordingTestService::Echo(TestRecord record, EchoCallback callback) {
  // The name is noted before tagging: with tag "a:" and name "x", the list gets "x" and the reply
  // says "a:x".
  echoed_names_.push_back(record.name);
  record.name = tag_ + record.name;
  std::move(callback).Run(std::move(record));
}

void RecordingTestService::EchoSync(const std::string& text,
                                    EchoSyncCallback callback) {
  // The hook runs while the caller is still waiting for its reply.
  if (before_sync_reply_)
    before_sync_reply_.Run();
  std::move(callback).Run(tag_ + text);
}

void RecordingTestService::ReadFile(ScopedHandle file,
                                    ReadFileCallback callback) {
  base::ScopedFD fd;
  if (UnwrapPlatformFile(std::move(file), &fd) != MOJO_RESULT_OK) {
    std::move(callback).Run(false, "");
    return;
  }
  std::string contents;
  char buffer[256];
  off_t offset = 0;
  for (;;) {
    // Reads at an explicit offset, so the position left by whoever wrote the file does not matter.
    // A 300-byte file takes reads of 256 and 44, then a 0 that ends the loop.
    const ssize_t got = pread(fd.get(), buffer, sizeof(buffer), offset);
    if (got <= 0)
      break;
    contents.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
  std::move(callback).Run(true, contents);
}

void RecordingTestService::BindReceiver(PendingReceiver<TestService> receiver) {
  // Extra receivers serve this same object, so their calls land in the same lists. They are stored
  // because destroying a Receiver closes its pipe.
  auto extra = std::make_unique<Receiver<TestService>>(this);
  extra->Bind(std::move(receiver));
  extra_receivers_.push_back(std::move(extra));
}

// Closes every pipe with the given reason before on_quit_ runs, so that callback sees the service
// already disconnected. Moving on_quit_ means it fires for the first Quit only, unless set again.
void RecordingTestService::Quit(uint32_t reason) {
  for (auto& extra : extra_receivers_)
    extra->ResetWithReason(reason, "quit");
  extra_receivers_.clear();
  receiver_.ResetWithReason(reason, "quit");
  if (on_quit_)
    std::move(on_quit_).Run(reason);
}

}  // namespace test
}  // namespace mojo
