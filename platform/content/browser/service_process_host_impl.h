#ifndef CONTENT_BROWSER_SERVICE_PROCESS_HOST_IMPL_H_
#define CONTENT_BROWSER_SERVICE_PROCESS_HOST_IMPL_H_

namespace content {

// Shutdown of the browser's threads. Closing waits for a launch under way
// and refuses every later one, so that the children GetRunningProcessInfo()
// lists from then on are all there will be: a launch still queued on the IO
// thread would otherwise start a child after the browser has ended the
// ones it knows of. Reopening lets a later browser main loop (tests run
// several) launch again.
void CloseServiceProcessLaunches();
void ReopenServiceProcessLaunches();

}  // namespace content

#endif  // CONTENT_BROWSER_SERVICE_PROCESS_HOST_IMPL_H_
