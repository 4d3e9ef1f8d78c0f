/*
 * Works out from switches and environment variables whether to log, where to and from which level,
 * then passes the result to InitLogging. For both the on/off choice and the file name the command
 * line is asked before the environment. Initialisation takes a flag for the early call, made
 * before the default log directory is known; the destination and the treatment of an old file both
 * depend on it.
 */
#include "shell/common/logging.h"

#include <string>

#include "base/command_line.h"
#include "base/environment.h"
#include "base/path_service.h"
#include "base/strings/string_number_conversions.h"
#include "content/public/common/content_switches.h"
#include "shell/common/kestrune_switches.h"

namespace logging {
namespace {

constexpr char kDefaultLogFileName[] = "kestrune_debug.log";
// The platform's log directory key; it resolves to the user-data directory.
constexpr int kDirLogs = 1000;

// An unset variable and an empty one look the same to the callers: no file named.
std::string LogFileFromEnvironment() {
  std::string value;
  base::Environment::Create()->GetVar("KESTRUNE_LOG_FILE", &value);
  return value;
}

// A path, not text: any bytes the file system takes are a valid name.
std::string LogFileFromSwitch(const base::CommandLine& command_line) {
  return command_line.GetSwitchValueNative(switches::kLogFile);
}

}  // namespace

base::FilePath GetLogFileName(const base::CommandLine& command_line) {
  std::string filename = LogFileFromSwitch(command_line);
  if (filename.empty())
    filename = LogFileFromEnvironment();
  if (!filename.empty())
    return base::FilePath(filename);

  base::FilePath log_dir;
  if (base::PathService::Get(kDirLogs, &log_dir))
    return log_dir.Append(kDefaultLogFileName);
  // With no log directory the name stays relative, so the file lands in the current directory.
  return base::FilePath(kDefaultLogFileName);
}

// Must consult the same sources as GetLogFileName(), or the destination and the file name would
// disagree.
bool HasExplicitLogFile(const base::CommandLine& command_line) {
  if (!LogFileFromSwitch(command_line).empty())
    return true;
  return !LogFileFromEnvironment().empty();
}

LoggingDestination DetermineLoggingDestination(
    const base::CommandLine& command_line,
    bool is_preinit) {
  std::string logging_value;
  // Presence decides, not the value: "--enable-logging=" still hides KESTRUNE_ENABLE_LOGGING.
  if (command_line.HasSwitch(switches::kEnableLogging)) {
    logging_value = command_line.GetSwitchValueASCII(switches::kEnableLogging);
  } else if (!base::Environment::Create()->GetVar("KESTRUNE_ENABLE_LOGGING",
                                                  &logging_value)) {
    return LOG_NONE;
  }

  // Tested before the value, so a named file wins even over "--enable-logging=stderr".
  if (HasExplicitLogFile(command_line))
    return LOG_TO_FILE;
  if (logging_value != "file")
    return static_cast<LoggingDestination>(LOG_TO_SYSTEM_DEBUG_LOG |
                                           LOG_TO_STDERR);
  // Until the browser knows its user-data directory there is no place for
  // the default file, so the first initialisation goes to stderr.
  return is_preinit ? static_cast<LoggingDestination>(LOG_TO_SYSTEM_DEBUG_LOG |
                                                      LOG_TO_STDERR)
                    : LOG_TO_FILE;
}

void InitKestruneLogging(const base::CommandLine& command_line,
                         bool is_preinit) {
  const std::string process_type =
      command_line.GetSwitchValueASCII(switches::kProcessType);
  LoggingDestination destination =
      DetermineLoggingDestination(command_line, is_preinit);

  // A negative level means verbose logging is already on, and the switch must not reduce it.
  if (command_line.HasSwitch(switches::kLogLevel) && GetMinLogLevel() >= 0) {
    int level = 0;
    // Text that is not a number, or a number out of range, leaves the level as it was.
    if (base::StringToInt(command_line.GetSwitchValueASCII(switches::kLogLevel),
                          &level) &&
        level >= 0 && level < LOGGING_NUM_SEVERITIES) {
      SetMinLogLevel(level);
    }
  }

  LoggingSettings settings;
  settings.logging_dest = destination;
  if (destination & LOG_TO_FILE)
    settings.log_file_path = GetLogFileName(command_line).value();
  // Several processes can write to the same file, so writes to it are locked.
  settings.lock_log =
      (destination & LOG_TO_FILE) ? LOCK_LOG_FILE : DONT_LOCK_LOG_FILE;
  // A process with a type is a child of the browser; deleting the file would lose what the browser
  // has already written.
  if (!process_type.empty()) {
    settings.delete_old = APPEND_TO_OLD_LOG_FILE;
  } else if (is_preinit) {
    settings.delete_old = DELETE_OLD_LOG_FILE;
  } else {
    // A named file was already in use from the early call, so it is continued. The default file is
    // first opened now, and one left by an earlier run is replaced.
    settings.delete_old = HasExplicitLogFile(command_line)
                              ? APPEND_TO_OLD_LOG_FILE
                              : DELETE_OLD_LOG_FILE;
  }

  if (!InitLogging(settings))
    LOG(ERROR) << "Failed to init logging";

  SetLogItems(true /* pid */, false /* tid */, true /* timestamp */,
              false /* tick count */);
}

}  // namespace logging
