#ifndef SHELL_COMMON_GIN_HELPER_CLEANED_UP_AT_EXIT_H_
#define SHELL_COMMON_GIN_HELPER_CLEANED_UP_AT_EXIT_H_

namespace gin_helper {

// Base of native objects that must not outlive the JavaScript environment:
// each registers itself on construction, and RunCleanup() deletes whatever
// is still registered before the browser's Node environment stops. UI
// thread only.
class CleanedUpAtExit {
 public:
  CleanedUpAtExit();
  CleanedUpAtExit(const CleanedUpAtExit&) = delete;
  CleanedUpAtExit& operator=(const CleanedUpAtExit&) = delete;
  // Takes the object off the list.
  virtual ~CleanedUpAtExit();

  // Deletes the registered objects, the last registered first, until none
  // is left; objects registered by destructors during the walk are deleted
  // too.
  static void RunCleanup();
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_CLEANED_UP_AT_EXIT_H_
