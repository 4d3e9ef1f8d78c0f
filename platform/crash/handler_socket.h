#ifndef CRASH_HANDLER_SOCKET_H_
#define CRASH_HANDLER_SOCKET_H_

// The crash handler's signal socket: how child processes join the
// browser's crash handling.
//
// The browser owns a SOCK_SEQPACKET socket pair. One end stays with a
// handler thread of the browser; the other ("the handler socket") is handed
// to the children that join the crash handling (both ends are close-on-exec,
// so a child gets it only when its launcher passes it on), which send
// one-byte messages into it:
//   'D' + one descriptor (the child's private reply socket): the browser
//       answers on that socket with a descriptor open on its pending dump
//       directory, which the child writes its dumps into;
//   'C' (sent by a crash handler after writing a dump): the browser's
//       handler thread starts an upload pass for the new dump.
// Children share the handed-over end, so every answer goes through the
// requester's own reply socket, never through the shared one.
namespace crash_reporter::internal {

inline constexpr char kRequestDumpDirectory = 'D';
inline constexpr char kDumpWritten = 'C';

// Called on the handler thread for every 'C'.
using DumpWrittenCallback = void (*)();

// Starts the handler thread serving `dump_dir_fd` (not owned; it must stay
// open). Returns the end for children (close-on-exec), or -1 with a log
// line.
int StartHandlerSocket(int dump_dir_fd, DumpWrittenCallback on_dump_written);

// Asks the handler behind `handler_socket` for its dump directory. Returns
// a new (close-on-exec) descriptor open on it, or -1 when the handler does
// not answer in time or answers with anything but a directory.
int RequestDumpDirectory(int handler_socket);

// Tells the handler that a dump was written. Signal-safe; never blocks.
void NotifyDumpWritten(int handler_socket);

bool IsSocketDescriptor(int fd);
bool IsDirectoryDescriptor(int fd);

}  // namespace crash_reporter::internal

#endif  // CRASH_HANDLER_SOCKET_H_
