#include "shell/common/gin_helper/cleaned_up_at_exit.h"

#include <algorithm>
#include <vector>

#include "base/no_destructor.h"

namespace gin_helper {

namespace {

std::vector<CleanedUpAtExit*>& GetDoomed() {
  static base::NoDestructor<std::vector<CleanedUpAtExit*>> doomed;
  return *doomed;
}

}  // namespace

CleanedUpAtExit::CleanedUpAtExit() {
  GetDoomed().push_back(this);
}

CleanedUpAtExit::~CleanedUpAtExit() {
  std::erase(GetDoomed(), this);
}

// static
void CleanedUpAtExit::RunCleanup() {
  std::vector<CleanedUpAtExit*>& doomed = GetDoomed();
  // The destructor takes the object off the list; the back is read afresh
  // each time because destructors may delete or register others.
  while (!doomed.empty())
    delete doomed.back();
}

}  // namespace gin_helper
