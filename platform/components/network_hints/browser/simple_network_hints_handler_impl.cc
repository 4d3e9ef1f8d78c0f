/*
 * Checks the network hints of a frame and starts DNS lookups through GLib's default resolver.
 * PrefetchDNS passes each text through HintOrigin and starts lookups only when the whole list has
 * passed, while Preconnect does no more than check its origin. The lookups end later in LookedUp,
 * which uses nothing of the handler.
 */
#include "components/network_hints/browser/simple_network_hints_handler_impl.h"

#include <gio/gio.h>

#include "mojo/public/cpp/bindings/message.h"
#include "url/origin.h"

namespace network_hints {

namespace {

// Collects the answer of one lookup only to free it. A failed lookup gives an empty list, and its
// cause is dropped because no error pointer is passed.
void LookedUp(GObject* resolver, GAsyncResult* result, gpointer) {
  GList* addresses = g_resolver_lookup_by_name_finish(G_RESOLVER(resolver),
                                                      result, nullptr);
  g_resolver_free_addresses(addresses);
}

}  // namespace

SimpleNetworkHintsHandlerImpl::SimpleNetworkHintsHandlerImpl(
    int render_process_id,
    int render_frame_id)
    : render_process_id_(render_process_id),
      render_frame_id_(render_frame_id) {}

SimpleNetworkHintsHandlerImpl::~SimpleNetworkHintsHandlerImpl() = default;

// static
GURL SimpleNetworkHintsHandlerImpl::HintOrigin(const std::string& text) {
  GURL url(text);
  if (!url.is_valid() || !url.SchemeIsHTTPOrHTTPS() || url.host().empty())
    return GURL();
  return url::Origin::Create(url).GetURL();
}

void SimpleNetworkHintsHandlerImpl::PrefetchDNS(
    const std::vector<std::string>& origins) {
  if (origins.size() > kMaxHosts) {
    mojo::ReportBadMessage("too many hosts to resolve");
    return;
  }
  std::vector<GURL> urls;
  for (const std::string& text : origins) {
    GURL origin = HintOrigin(text);
    if (!origin.is_valid()) {
      mojo::ReportBadMessage("a host to resolve that is no web origin");
      return;
    }
    urls.push_back(std::move(origin));
  }
  GResolver* resolver = g_resolver_get_default();
  for (const GURL& url : urls) {
    g_resolver_lookup_by_name_async(resolver, url.host().c_str(), nullptr,
                                    &LookedUp, nullptr);
  }
  // Gives back the reference from g_resolver_get_default; a pending lookup holds its own.
  g_object_unref(resolver);
}

void SimpleNetworkHintsHandlerImpl::Preconnect(const std::string& origin,
                                               bool allow_credentials) {
  if (!HintOrigin(origin).is_valid())
    mojo::ReportBadMessage("a preconnect hint that is no web origin");
}

}  // namespace network_hints
