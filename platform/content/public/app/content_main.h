#ifndef CONTENT_PUBLIC_APP_CONTENT_MAIN_H_
#define CONTENT_PUBLIC_APP_CONTENT_MAIN_H_

namespace content {

class ContentMainDelegate;

struct ContentMainParams {
  explicit ContentMainParams(ContentMainDelegate* delegate)
      : delegate(delegate) {}
  ContentMainParams(const ContentMainParams&) = delete;
  ContentMainParams& operator=(const ContentMainParams&) = delete;
  ContentMainParams(ContentMainParams&&) = default;
  ContentMainParams& operator=(ContentMainParams&&) = default;
  ~ContentMainParams() = default;

  // Not owned; must outlive ContentMain().
  ContentMainDelegate* delegate = nullptr;
  int argc = 0;
  const char** argv = nullptr;
};

// Runs one process of any kind, chosen by the "type" switch (none for the
// browser, "renderer", "utility", "gpu-process", "zygote", "ppapi"), through
// the hooks of `params.delegate` (see ContentMainDelegate for their order).
// Sets up the process command line from argc/argv unless it already exists.
// Returns the process's exit code: 1 for a missing delegate or an unknown
// process type.
int ContentMain(ContentMainParams params);

}  // namespace content

#endif  // CONTENT_PUBLIC_APP_CONTENT_MAIN_H_
