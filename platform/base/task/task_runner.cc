#include "base/task/task_runner.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/task/sequenced_task_runner.h"

namespace base {

namespace {

// Carries a task and its reply across the two hops. Whoever destroys a relay
// that still holds the reply (the task was dropped, or the reply could not
// be posted back) sends the reply home so it is destroyed there.
class PostTaskAndReplyRelay {
 public:
  PostTaskAndReplyRelay(const Location& from_here,
                        OnceClosure task,
                        OnceClosure reply,
                        scoped_refptr<SequencedTaskRunner> reply_task_runner)
      : from_here_(from_here),
        task_(std::move(task)),
        reply_(std::move(reply)),
        reply_task_runner_(std::move(reply_task_runner)) {}

  PostTaskAndReplyRelay(PostTaskAndReplyRelay&&) = default;
  PostTaskAndReplyRelay& operator=(PostTaskAndReplyRelay&&) = delete;

  ~PostTaskAndReplyRelay() {
    if (reply_.is_null() || !reply_task_runner_ ||
        reply_task_runner_->RunsTasksInCurrentSequence()) {
      return;
    }
    // If this fails too, the reply is destroyed right here; nothing better
    // is possible.
    reply_task_runner_->PostTask(
        from_here_, BindOnce([](OnceClosure) {}, std::move(reply_)));
  }

  static void RunTaskAndPostReply(PostTaskAndReplyRelay relay) {
    std::move(relay.task_).Run();
    scoped_refptr<SequencedTaskRunner> reply_task_runner =
        relay.reply_task_runner_;
    const Location from_here = relay.from_here_;
    reply_task_runner->PostTask(
        from_here,
        BindOnce(&PostTaskAndReplyRelay::RunReply, std::move(relay)));
  }

 private:
  static void RunReply(PostTaskAndReplyRelay relay) {
    std::move(relay.reply_).Run();
  }

  Location from_here_;
  OnceClosure task_;
  OnceClosure reply_;
  scoped_refptr<SequencedTaskRunner> reply_task_runner_;
};

}  // namespace

TaskRunner::TaskRunner() = default;
TaskRunner::~TaskRunner() = default;

bool TaskRunner::PostTask(const Location& from_here, OnceClosure task) {
  return PostDelayedTask(from_here, std::move(task), TimeDelta());
}

bool TaskRunner::PostTaskAndReply(const Location& from_here,
                                  OnceClosure task,
                                  OnceClosure reply) {
  if (task.is_null() || reply.is_null()) {
    LOG(ERROR) << "PostTaskAndReply from " << from_here.ToString()
               << " with a null task or reply";
    return false;
  }
  if (!SequencedTaskRunner::HasCurrentDefault()) {
    LOG(ERROR) << "PostTaskAndReply from " << from_here.ToString()
               << " outside a sequence: the reply has nowhere to run";
    return false;
  }
  return PostTask(from_here,
                  BindOnce(&PostTaskAndReplyRelay::RunTaskAndPostReply,
                           PostTaskAndReplyRelay(
                               from_here, std::move(task), std::move(reply),
                               SequencedTaskRunner::GetCurrentDefault())));
}

}  // namespace base
