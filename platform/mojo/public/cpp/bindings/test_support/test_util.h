#ifndef MOJO_PUBLIC_CPP_BINDINGS_TEST_SUPPORT_TEST_UTIL_H_
#define MOJO_PUBLIC_CPP_BINDINGS_TEST_SUPPORT_TEST_UTIL_H_

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files/scoped_file.h"
#include "base/functional/callback.h"
#include "base/run_loop.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/bindings/test_support/test_service.h"

namespace mojo {
namespace test {

// Runs `run_loop`; returns false instead of hanging when nothing quits it
// within a generous guard time.
[[nodiscard]] bool RunWithHangGuard(base::RunLoop& run_loop);

// Runs `task` on `runner`'s sequence and waits until it has run.
void RunAndWait(const scoped_refptr<base::SequencedTaskRunner>& runner,
                base::OnceClosure task);

// Echoes a record named `name` and waits for the reply; returns the name
// that came back, or "<disconnected>" when the pipe closed first.
std::string EchoAndWait(Remote<TestService>& remote, std::string name);

// An anonymous in-memory file holding `contents`, positioned at its end.
base::ScopedFD CreateFileWithContents(const std::string& contents);

// Collects the process's bad-message reports while it lives.
class BadMessageObserver {
 public:
  BadMessageObserver();
  BadMessageObserver(const BadMessageObserver&) = delete;
  BadMessageObserver& operator=(const BadMessageObserver&) = delete;
  ~BadMessageObserver();

  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::vector<std::string> errors_;
};

// The value of type T at `offset` of the message's payload.
template <typename T>
T ReadPayloadAt(const Message& message, size_t offset) {
  T value;
  memcpy(&value, message.payload() + offset, sizeof(T));
  return value;
}

// Keeps the messages a proxy hands it instead of sending them, for tests of
// their bytes. Replies never come: responders are dropped.
class MessageRecorder : public MessageReceiverWithResponder {
 public:
  MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;
  ~MessageRecorder() override;

  // MessageReceiverWithResponder:
  bool Accept(Message* message) override;
  bool AcceptWithResponder(Message* message,
                           std::unique_ptr<MessageReceiver> responder) override;

  size_t size() const { return messages_.size(); }
  // The oldest message kept; a null message when there is none.
  Message TakeMessage();

 private:
  std::vector<Message> messages_;
};

// A TestService that records what it gets. Echo replies with `tag_`
// prefixed to the name; ReadFile reads the file from its start; BindReceiver
// binds further receivers to this same object; Quit resets every binding
// with the reason and runs `on_quit`.
class RecordingTestService : public TestService {
 public:
  explicit RecordingTestService(std::string tag = "");
  ~RecordingTestService() override;

  // Binds the main receiver.
  void Bind(PendingReceiver<TestService> receiver);
  Receiver<TestService>& receiver() { return receiver_; }

  const std::vector<int32_t>& notifications() const { return notifications_; }
  const std::vector<std::string>& echoed_names() const { return echoed_names_; }
  void set_on_notify(base::RepeatingClosure closure) {
    on_notify_ = std::move(closure);
  }
  void set_on_quit(base::OnceCallback<void(uint32_t)> closure) {
    on_quit_ = std::move(closure);
  }
  // Run inside EchoSync before it replies.
  void set_before_sync_reply(base::RepeatingClosure closure) {
    before_sync_reply_ = std::move(closure);
  }

  // TestService:
  void Notify(int32_t value) override;
  void Echo(TestRecord record, EchoCallback callback) override;
  using TestService::EchoSync;
  void EchoSync(const std::string& text, EchoSyncCallback callback) override;
  void ReadFile(ScopedHandle file, ReadFileCallback callback) override;
  void BindReceiver(PendingReceiver<TestService> receiver) override;
  void Quit(uint32_t reason) override;

 private:
  const std::string tag_;
  Receiver<TestService> receiver_{this};
  std::vector<std::unique_ptr<Receiver<TestService>>> extra_receivers_;
  std::vector<int32_t> notifications_;
  std::vector<std::string> echoed_names_;
  base::RepeatingClosure on_notify_;
  base::OnceCallback<void(uint32_t)> on_quit_;
  base::RepeatingClosure before_sync_reply_;
};

}  // namespace test
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_TEST_SUPPORT_TEST_UTIL_H_
