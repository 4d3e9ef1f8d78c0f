#ifndef SHELL_COMMON_GIN_CONVERTERS_TEST_SUPPORT_IMAGE_FILES_H_
#define SHELL_COMMON_GIN_CONVERTERS_TEST_SUPPORT_IMAGE_FILES_H_

#include "base/files/file_path.h"

namespace kestrune::test {

// Writes a transparent PNG of `width` x `height` pixels; false on failure.
bool WritePng(const base::FilePath& path, int width, int height);

}  // namespace kestrune::test

#endif  // SHELL_COMMON_GIN_CONVERTERS_TEST_SUPPORT_IMAGE_FILES_H_
