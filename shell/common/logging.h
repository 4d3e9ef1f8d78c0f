/*
 * Declares how switches and environment variables choose the log destination, file and minimum
 * level, both early in start-up and again once the user-data directory is known.
 */
#ifndef SHELL_COMMON_LOGGING_H_
#define SHELL_COMMON_LOGGING_H_

#include "base/files/file_path.h"
#include "base/logging.h"

namespace base {
class CommandLine;
}

namespace logging {

base::FilePath GetLogFileName(const base::CommandLine& command_line);
bool HasExplicitLogFile(const base::CommandLine& command_line);
LoggingDestination DetermineLoggingDestination(
    const base::CommandLine& command_line,
    bool is_preinit);
void InitKestruneLogging(const base::CommandLine& command_line,
                         bool is_preinit);

}  // namespace logging

#endif  // SHELL_COMMON_LOGGING_H_
