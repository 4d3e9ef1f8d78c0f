#ifndef CONTENT_PUBLIC_COMMON_MAIN_FUNCTION_PARAMS_H_
#define CONTENT_PUBLIC_COMMON_MAIN_FUNCTION_PARAMS_H_

namespace base {
class CommandLine;
}

namespace content {

// What the main function of one process kind receives. Move-only, so that a
// delegate that declines to run a process hands the very same parameters
// back to the content main.
struct MainFunctionParams {
  explicit MainFunctionParams(const base::CommandLine* cl) : command_line(cl) {}
  MainFunctionParams(const MainFunctionParams&) = delete;
  MainFunctionParams& operator=(const MainFunctionParams&) = delete;
  MainFunctionParams(MainFunctionParams&&) = default;
  MainFunctionParams& operator=(MainFunctionParams&&) = default;
  ~MainFunctionParams() = default;

  // The process command line; not owned.
  const base::CommandLine* command_line = nullptr;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_MAIN_FUNCTION_PARAMS_H_
