/*
 * Passes the start, response and end of each load on to the registered listeners. The start call
 * makes the id that the load hands back with the two later calls, and an empty id turns those into
 * no-ops. The listener list and the id counter have no lock, so callers must share one thread.
 */
#include "content/renderer/devtools/network_instrumentation.h"

#include <algorithm>
#include <vector>

#include "base/no_destructor.h"
#include "base/strings/string_number_conversions.h"

namespace content::devtools_network {

namespace {

std::vector<Listener*>& Listeners() {
  static base::NoDestructor<std::vector<Listener*>> listeners;
  return *listeners;
}

// A copy: a listener may go while being told.
std::vector<Listener*> Snapshot() {
  return Listeners();
}

}  // namespace

// Adding a listener again changes nothing, so one RemoveListener call undoes it.
void AddListener(Listener* listener) {
  if (std::find(Listeners().begin(), Listeners().end(), listener) ==
      Listeners().end())
    Listeners().push_back(listener);
}

void RemoveListener(Listener* listener) {
  auto& all = Listeners();
  all.erase(std::remove(all.begin(), all.end(), listener), all.end());
}

std::string RequestWillBeSent(const blink::ResourceRequest& request) {
  // A load that starts while nobody listens stays silent to its end, even if a listener is added
  // halfway.
  if (Listeners().empty())
    return std::string();
  static int next_id = 1;
  std::string id = "R" + base::NumberToString(next_id++);
  for (Listener* listener : Snapshot())
    listener->RequestWillBeSent(id, request);
  return id;
}

void ResponseReceived(const std::string& request_id,
                      const blink::ResourceResponse& response) {
  if (request_id.empty())
    return;
  for (Listener* listener : Snapshot())
    listener->ResponseReceived(request_id, response);
}

void LoadingFinished(const std::string& request_id, int net_error,
                     size_t body_bytes) {
  if (request_id.empty())
    return;
  for (Listener* listener : Snapshot())
    listener->LoadingFinished(request_id, net_error, body_bytes);
}

}  // namespace content::devtools_network
