#ifndef SHELL_BROWSER_DEVICE_CHOOSER_HELPERS_H_
#define SHELL_BROWSER_DEVICE_CHOOSER_HELPERS_H_

// What the device choosers share in asking the application to choose.

#include <string>

#include "base/functional/callback.h"
#include "v8.h"

namespace content {
class WebContents;
}

namespace gin_helper {
class Arguments;
}

namespace kestrune {

namespace api {
class Session;
}

// The session the application hears a tab's device requests on, or null.
api::Session* SessionOfContents(content::WebContents* contents);

// What a choice function makes of a call without an id string.
enum class MissingChoice {
  // The same as "": the request ends with nothing chosen.
  kCancels,
  // It throws and chooses nothing; the choice stays open, since a request
  // used up by a bad call would stay open with nobody able to end it.
  kThrows,
};

// The function the application answers one device request with: its first
// call runs `chosen` with the id ("" cancels); later calls throw TypeError
// "One-time callback was called more than once".
v8::Local<v8::Value> CreateChoiceFunction(
    v8::Isolate* isolate, MissingChoice missing,
    base::RepeatingCallback<void(gin_helper::Arguments*, std::string)> chosen);

}  // namespace kestrune

#endif  // SHELL_BROWSER_DEVICE_CHOOSER_HELPERS_H_
