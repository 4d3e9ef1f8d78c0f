#ifndef CONTENT_UTILITY_UTILITY_MAIN_H_
#define CONTENT_UTILITY_UTILITY_MAIN_H_

namespace base {
class CommandLine;
}

namespace content {

class ContentUtilityClient;

// The work of a "--type=utility" process: takes the service pipe from the
// descriptor its switch names, runs the service the "kestrune-service"
// switch asks for (a main-thread service of `client` first, else an
// IO-thread one) and the main loop until the service releases the process.
// Returns the exit code: 0 with no service pipe at all (nothing to host),
// 1 when the pipe or the service is missing.
int RunUtilityProcess(ContentUtilityClient* client,
                      const base::CommandLine& command_line);

}  // namespace content

#endif  // CONTENT_UTILITY_UTILITY_MAIN_H_
