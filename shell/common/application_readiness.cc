/*
 * Keeps one process-wide callback that answers whether the application is ready; while none is set
 * the callback is null and the answer is false.
 */
#include "shell/common/application_readiness.h"

#include "base/no_destructor.h"

namespace kestrune {

namespace {

base::RepeatingCallback<bool()>& ReadyCheck() {
  static base::NoDestructor<base::RepeatingCallback<bool()>> check;
  return *check;
}

}  // namespace

bool IsApplicationReady() {
  return ReadyCheck() && ReadyCheck().Run();
}

void SetApplicationReadyCheck(base::RepeatingCallback<bool()> check) {
  ReadyCheck() = std::move(check);
}

}  // namespace kestrune
