#ifndef CONTENT_BROWSER_BROWSER_MAIN_H_
#define CONTENT_BROWSER_BROWSER_MAIN_H_

#include "content/public/common/main_function_params.h"

namespace content {

// The main of the browser process: start-up stages, main loop, teardown
// (see BrowserMainParts). Returns the process's exit code.
int BrowserMain(MainFunctionParams parameters);

}  // namespace content

#endif  // CONTENT_BROWSER_BROWSER_MAIN_H_
