/*
 * Creates network contexts on request, owns them until they disconnect, and keeps one list of
 * allowed HTTP authentication schemes in force on all of them. A new context gets the current list
 * at creation; a later change is stored first and then pushed to the contexts already there. A
 * disconnected context comes back through RemoveContext, which gives up ownership and leaves the
 * deletion to a later task.
 */
#include "services/network/network_service_impl.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_util.h"
#include "base/task/sequenced_task_runner.h"

namespace network {

namespace {

// Adds or removes each of the four schemes, so a second call with a shorter list also switches
// schemes off. Names are compared exactly: `allowed` must be lower case, and a name outside the
// table has no effect.
void ApplyAuthSchemes(SoupSession* session,
                      const std::vector<std::string>& allowed) {
  const std::pair<const char*, GType> kSchemes[] = {
      {"basic", SOUP_TYPE_AUTH_BASIC},
      {"digest", SOUP_TYPE_AUTH_DIGEST},
      {"ntlm", SOUP_TYPE_AUTH_NTLM},
      {"negotiate", SOUP_TYPE_AUTH_NEGOTIATE}};
  for (const auto& [name, type] : kSchemes) {
    const bool on = std::find(allowed.begin(), allowed.end(), name) !=
                    allowed.end();
    if (on)
      soup_session_add_feature_by_type(session, type);
    else
      soup_session_remove_feature_by_type(session, type);
  }
}

}  // namespace

NetworkServiceImpl::NetworkServiceImpl(
    mojo::PendingReceiver<mojom::NetworkService> receiver,
    base::OnceClosure on_disconnect)
    : receiver_(this, std::move(receiver)) {
  receiver_.set_disconnect_handler(std::move(on_disconnect));
  // The TLS library keeps one resumption cache for the whole process, keyed
  // by server alone: a context would resume another's session, with the
  // client certificate another partition chose, and never be asked. No
  // tickets, then (read once, before the first TLS connection).
  const char* priority = g_getenv("G_TLS_GNUTLS_PRIORITY");
  // A value already set is extended, not replaced; unset or empty gives "NORMAL:%NO_TICKETS".
  const std::string wanted =
      std::string(priority && *priority ? priority : "NORMAL") + ":%NO_TICKETS";
  if (!priority || !strstr(priority, "%NO_TICKETS"))
    g_setenv("G_TLS_GNUTLS_PRIORITY", wanted.c_str(), TRUE);
}

NetworkServiceImpl::~NetworkServiceImpl() = default;

void NetworkServiceImpl::CreateNetworkContext(
    mojo::PendingReceiver<mojom::NetworkContext> context,
    mojom::NetworkContextParamsPtr params) {
  auto created =
      std::make_unique<NetworkContext>(std::move(context), std::move(params));
  ApplyAuthSchemes(created->session(), allowed_schemes_);
  // The raw pointer is the key by which RemoveContext finds the owning entry.
  created->set_disconnect_handler(base::BindOnce(
      &NetworkServiceImpl::RemoveContext, base::Unretained(this),
      created.get()));
  contexts_.push_back(std::move(created));
}

void NetworkServiceImpl::ConfigureHttpAuthPrefs(
    const std::vector<std::string>& allowed_schemes,
    const std::string& server_allowlist) {
  // Stored in lower case for ApplyAuthSchemes: "NTLM" becomes "ntlm". An empty list turns all four
  // schemes off.
  allowed_schemes_.clear();
  for (const std::string& scheme : allowed_schemes)
    allowed_schemes_.push_back(base::ToLowerASCII(scheme));
  for (const auto& context : contexts_)
    ApplyAuthSchemes(context->session(), allowed_schemes_);
}

void NetworkServiceImpl::RemoveContext(NetworkContext* context) {
  auto it = std::find_if(contexts_.begin(), contexts_.end(),
                         [&](const std::unique_ptr<NetworkContext>& owned) {
                           return owned.get() == context;
                         });
  if (it == contexts_.end())
    return;
  // Not from inside its own receiver's dispatch.
  base::SequencedTaskRunner::GetCurrentDefault()->DeleteSoon(FROM_HERE,
                                                             std::move(*it));
  // The slot holds null after the move; erasing it keeps the rest in creation order.
  contexts_.erase(it);
}

}  // namespace network
