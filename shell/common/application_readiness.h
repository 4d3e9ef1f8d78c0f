#ifndef SHELL_COMMON_APPLICATION_READINESS_H_
#define SHELL_COMMON_APPLICATION_READINESS_H_

#include "base/functional/callback.h"

namespace kestrune {

// Whether the application has become ready (`ready` is about to be or has
// been emitted), for code that every process kind shares and that works
// only then in the browser process. The browser sets the check; without
// one (other processes, or before the browser starts) nothing is ready.
// UI thread only.
bool IsApplicationReady();
void SetApplicationReadyCheck(base::RepeatingCallback<bool()> check);

}  // namespace kestrune

#endif  // SHELL_COMMON_APPLICATION_READINESS_H_
