/*
 * Answers the content layer's path key through base::PathService, by default with the running
 * executable, and lets tests substitute another program.
 */
#include "content/public/common/content_paths.h"

#include <mutex>

#include "base/base_paths.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/path_service.h"

namespace content {

namespace {

bool PathProvider(int key, base::FilePath* result) {
  if (key != CHILD_PROCESS_EXE)
    return false;
  return base::PathService::Get(base::FILE_EXE, result);
}

}  // namespace

void RegisterPathProvider() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    base::PathService::RegisterProvider(PathProvider, PATH_START, PATH_END);
  });
}

void SetChildProcessExeForTesting(const base::FilePath& program) {
  if (program.empty()) {
    // Dropping the override lets PathProvider() answer again.
    base::PathService::RemoveOverrideForTests(CHILD_PROCESS_EXE);
    return;
  }
  // The result is empty when the path cannot be resolved, for instance because no such file
  // exists; the path is then stored as given.
  const base::FilePath resolved = base::MakeAbsoluteFilePath(program);
  base::PathService::Override(CHILD_PROCESS_EXE,
                              resolved.empty() ? program : resolved);
}

}  // namespace content
