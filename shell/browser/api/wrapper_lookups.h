#ifndef SHELL_BROWSER_API_WRAPPER_LOOKUPS_H_
#define SHELL_BROWSER_API_WRAPPER_LOOKUPS_H_

namespace kestrune::api {

// Tells the shared converters how the browser's script objects are found
// and read back: pages (WebContents), frames (WebFrameMain), native windows
// (BaseWindow) and the blob holders of upload bodies. Done when the
// browser process starts, before any script runs; may be repeated.
void RegisterWrapperLookups();

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_WRAPPER_LOOKUPS_H_
