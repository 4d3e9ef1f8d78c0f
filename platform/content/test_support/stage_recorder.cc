/*
 * Registers an observer that appends each stage call to a locked list, which tests then copy or
 * drain.
 */
#include "content/test_support/stage_recorder.h"

#include <string_view>
#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/browser_stage_services.h"

namespace content {

StageRecorder::StageRecorder() {
  // The observer goes before `this` does (see the destructor).
  SetStageCallObserver(base::BindRepeating(
      [](StageRecorder* recorder, std::string_view call) {
        base::AutoLock lock(recorder->lock_);
        recorder->calls_.emplace_back(call);
      },
      base::Unretained(this)));
}

StageRecorder::~StageRecorder() {
  // An empty callback replaces the one holding the unretained pointer, so later calls do not reach
  // a dead recorder.
  SetStageCallObserver(StageCallObserver());
}

std::vector<std::string> StageRecorder::calls() const {
  base::AutoLock lock(lock_);
  return calls_;
}

std::vector<std::string> StageRecorder::TakeCalls() {
  base::AutoLock lock(lock_);
  // Taking and clearing under one lock means a call from another thread lands either in this
  // result or in the next.
  return std::exchange(calls_, {});
}

}  // namespace content
