/*
 * Implements a browsing profile's lazily made parts and the network side of its storage partition.
 * The partition builds its network context on first use and builds it anew when the pipe breaks or
 * the network service is replaced; the cookie manager and the browser's own loader factory are
 * then bound again to the new context. Questions from the network side, on certificate errors,
 * logins and client certificates, arrive at NetworkClient, which finds the page concerned and
 * passes them to the browser client.
 */
#include "content/public/browser/browser_context.h"

#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/strings/utf_string_conversions.h"
#include "content/browser/indexed_db/indexed_db_context.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/network_service_instance.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/service_worker_context.h"
#include "content/public/browser/web_contents.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "net/base/auth.h"
#include "url/gurl.h"
#include "url/scheme_host_port.h"

#include "base/files/file_util.h"
#include "base/threading/thread_restrictions.h"
#include "content/browser/download/download_manager_impl.h"
#include "content/browser/storage/dom_storage_context.h"
#include "content/browser/worker/shared_worker_service.h"

namespace content {

BrowserContext::BrowserContext() = default;

// The subclass is already destroyed here, so its overrides can no longer be reached. A subclass
// whose delegates are needed during shutdown must call ShutdownStoragePartitions from its own
// destructor; the call here then repeats it, so each step has to bear being run twice.
BrowserContext::~BrowserContext() {
  ShutdownStoragePartitions();
}

std::unique_ptr<ZoomLevelDelegate> BrowserContext::CreateZoomLevelDelegate(
    const base::FilePath& partition_path) {
  return nullptr;
}

PermissionControllerDelegate*
BrowserContext::GetPermissionControllerDelegate() {
  return nullptr;
}

SpecialStoragePolicy* BrowserContext::GetSpecialStoragePolicy() {
  return nullptr;
}

// The partition's constructor asks this context for IsOffTheRecord and GetPath, so the first call
// must wait until the context can answer both.
StoragePartition* BrowserContext::GetDefaultStoragePartition() {
  if (!storage_partition_)
    storage_partition_ = std::make_unique<StoragePartition>(this);
  return storage_partition_.get();
}

DownloadManager* BrowserContext::GetDownloadManager() {
  if (!download_manager_) {
    download_manager_ = std::make_unique<DownloadManagerImpl>(this);
    // The member is set before the delegate is asked for, so a delegate getter that calls
    // GetDownloadManager finds this manager instead of making a second one.
    download_manager_->SetDelegate(GetDownloadManagerDelegate());
  }
  return download_manager_.get();
}

DownloadManagerDelegate* BrowserContext::GetDownloadManagerDelegate() {
  return nullptr;
}

void BrowserContext::ShutdownStoragePartitions() {
  // Downloads first: they write into the context's directories and ask its
  // delegate.
  download_manager_.reset();
  if (host_zoom_map_) host_zoom_map_->SetZoomLevelDelegate(nullptr);
  // Shut down but not deleted: pointers handed out by GetDefaultStoragePartition stay valid until
  // the context's members are destroyed.
  if (storage_partition_) storage_partition_->ShutdownStorage();
}

namespace {

// The page a load belongs to: the navigating frame's, else the frame's.
WebContents* FindWebContents(int process_id, int routing_id,
                             int frame_tree_node_id) {
  // Zero is a valid node id; a negative one means no navigation. When a node id is given its
  // answer is final, even if null, and the frame ids are not tried.
  if (frame_tree_node_id >= 0)
    return WebContents::FromFrameTreeNodeId(frame_tree_node_id);
  // The browser's own requests carry 0, -1, -1, so they fail both tests and belong to no page.
  // Callers must accept null.
  if (process_id > 0 && routing_id >= 0) {
    if (RenderFrameHost* frame = RenderFrameHost::FromID(process_id, routing_id))
      return WebContents::FromRenderFrameHost(frame);
  }
  return nullptr;
}

}  // namespace

// The partition's answers to its network context, from the browser client.
class StoragePartition::NetworkClient
    : public network::mojom::NetworkContextClient {
 public:
  explicit NetworkClient(BrowserContext* context) : context_(context) {}

  mojo::PendingRemote<network::mojom::NetworkContextClient> Bind() {
    mojo::PendingRemote<network::mojom::NetworkContextClient> remote;
    // Each call adds a pipe to the set, so one client object serves every network context the
    // partition builds in turn.
    receivers_.Add(this, remote.InitWithNewPipeAndPassReceiver());
    return remote;
  }

  void OnSSLCertificateError(int32_t process_id, int32_t routing_id,
                             int32_t frame_tree_node_id,
                             const std::string& url, int32_t net_error,
                             const std::vector<uint8_t>& certificate_der,
                             OnSSLCertificateErrorCallback callback) override {
    WebContents* page =
        FindWebContents(process_id, routing_id, frame_tree_node_id);
    // The callback is the reply to the network side, so the request waits until the browser client
    // runs it. A node id of 0 or more marks the load as a navigation.
    GetBrowserClient()->AllowCertificateError(
        page, net_error, GURL(url), certificate_der, frame_tree_node_id >= 0,
        std::move(callback));
  }

  void OnAuthRequired(int32_t process_id, int32_t routing_id,
                      int32_t frame_tree_node_id, const std::string& url,
                      bool first_auth_attempt,
                      network::mojom::AuthChallengeInfoPtr info,
                      std::vector<network::mojom::HttpHeaderPtr> headers,
                      OnAuthRequiredCallback callback) override {
    net::AuthChallengeInfo challenge;
    challenge.is_proxy = info->is_proxy;
    challenge.scheme = info->scheme;
    challenge.realm = info->realm;
    const GURL challenger(info->challenger);
    // The effective port fills in the scheme's default: an https challenger written without a port
    // gets 443 and so equals one that spells it out.
    challenge.challenger = url::SchemeHostPort(
        challenger.scheme(), challenger.host(),
        static_cast<uint16_t>(challenger.EffectiveIntPort()));
    // A list of pairs rather than a map, so repeated header names survive in their order.
    std::vector<std::pair<std::string, std::string>> response_headers;
    for (const auto& header : headers)
      response_headers.emplace_back(header->name, header->value);
    WebContents* page =
        FindWebContents(process_id, routing_id, frame_tree_node_id);
    GetBrowserClient()->CreateLoginDelegate(
        challenge, page, frame_tree_node_id >= 0, GURL(url), response_headers,
        first_auth_attempt,
        base::BindOnce(
            [](OnAuthRequiredCallback callback, bool has_credentials,
               const std::u16string& username,
               const std::u16string& password) {
              // The login side speaks UTF-16 and the network interface UTF-8, hence the conversion
              // before the reply.
              std::move(callback).Run(has_credentials,
                                      base::UTF16ToUTF8(username),
                                      base::UTF16ToUTF8(password));
            },
            std::move(callback)));
  }

  void OnCertificateRequested(int32_t process_id, int32_t routing_id,
                              int32_t frame_tree_node_id,
                              const std::string& host_and_port,
                              OnCertificateRequestedCallback callback) override {
    WebContents* page =
        FindWebContents(process_id, routing_id, frame_tree_node_id);
    GetBrowserClient()->SelectClientCertificate(
        context_, page, host_and_port,
        base::BindOnce(
            [](OnCertificateRequestedCallback callback,
               std::optional<std::pair<std::vector<uint8_t>,
                                       std::vector<uint8_t>>> identity) {
              // Null says that there is no identity; an object with empty fields would claim that
              // there is one.
              if (!identity) {
                std::move(callback).Run(nullptr);
                return;
              }
              auto answer = std::make_unique<network::mojom::ClientIdentity>();
              answer->certificate_der = std::move(identity->first);
              answer->private_key_der = std::move(identity->second);
              std::move(callback).Run(std::move(answer));
            },
            std::move(callback)));
  }

 private:
  // Not owned. The context owns the partition, which owns this client, so the pointer outlives
  // both.
  BrowserContext* const context_;
  mojo::ReceiverSet<network::mojom::NetworkContextClient> receivers_;
};

StoragePartition::StoragePartition(BrowserContext* context)
    : context_(context),
      in_memory_(context->IsOffTheRecord()),
      path_(in_memory_ ? base::FilePath() : context->GetPath()) {}

StoragePartition::~StoragePartition() { ShutdownStorage(); }

network::mojom::CookieManager*
StoragePartition::GetCookieManagerForBrowserProcess() {
  // Called first for its side effect: it may replace the context and raise the serial that the
  // test below compares.
  GetNetworkContext();
  // The old pipe can still look connected after its context was replaced, which the serial
  // catches. A manager bound at serial 1 is bound again once the context has moved to 2.
  if (!cookie_manager_.is_bound() || !cookie_manager_.is_connected() ||
      cookie_manager_serial_ != network_context_serial_) {
    cookie_manager_.reset();
    cookie_manager_serial_ = network_context_serial_;
    network_context_->GetCookieManager(
        cookie_manager_.BindNewPipeAndPassReceiver());
  }
  return cookie_manager_.get();
}

network::mojom::NetworkContext* StoragePartition::GetNetworkContext() {
  // Fetched before the generation is read, so that the two belong together if fetching it starts a
  // new service.
  network::mojom::NetworkService* service = GetNetworkServiceConnection();
  // A lost pipe is noticed only when its disconnection has been handled; the generation also
  // catches a service that was replaced before that. The returned pointer should not be kept, as a
  // later call may rebind it.
  if (network_context_.is_bound() && network_context_.is_connected() &&
      network_generation_ == GetNetworkServiceGeneration()) {
    return network_context_.get();
  }
  network_context_.reset();
  // This factory belongs to the old context, so it goes too. The cookie manager is left to notice
  // the new serial on its next use.
  browser_factory_.reset();
  network_generation_ = GetNetworkServiceGeneration();
  ++network_context_serial_;
  auto params = std::make_unique<network::mojom::NetworkContextParams>();
  params->user_agent = GetBrowserClient()->GetUserAgent();
  params->http_cache_enabled = true;
  if (!in_memory_) {
    // Under a partition path P the cache goes to P/Cache and the cookies to P/Network/Cookies.
    params->http_cache_directory = path_.Append("Cache").value();
    params->cookie_database_path =
        path_.Append("Network").Append("Cookies").value();
  }
  // Runs after the defaults are filled in, so the browser client can override them.
  GetBrowserClient()->ConfigureNetworkContextParams(
      context_, in_memory_, base::FilePath(), params.get());
  if (in_memory_) {
    // Nothing of a partition in memory goes to disk, whatever was asked.
    params->http_cache_directory.clear();
    params->cookie_database_path.clear();
  }
  if (!network_client_)
    network_client_ = std::make_unique<NetworkClient>(context_);
  params->client = network_client_->Bind();
  service->CreateNetworkContext(network_context_.BindNewPipeAndPassReceiver(),
                                std::move(params));
  // The verifier setting is lost with the old context, so each new one needs a fresh client from
  // the stored factory.
  if (cert_verifier_factory_)
    network_context_->SetCertVerifierClient(cert_verifier_factory_.Run());
  return network_context_.get();
}

void StoragePartition::SetCertVerifierClientFactory(
    CertVerifierClientFactory make_client) {
  // Stored before GetNetworkContext. If that call has to build the context, the factory runs once
  // inside it and again below, so it must be able to make several clients. An empty factory sends
  // an empty remote instead.
  cert_verifier_factory_ = std::move(make_client);
  GetNetworkContext()->SetCertVerifierClient(
      cert_verifier_factory_
          ? cert_verifier_factory_.Run()
          : mojo::PendingRemote<network::mojom::CertVerifierClient>());
}

network::mojom::URLLoaderFactory*
StoragePartition::GetURLLoaderFactoryForBrowserProcess() {
  // Must come before the factory is tested, since building a new context resets browser_factory_.
  network::mojom::NetworkContext* context = GetNetworkContext();
  if (!browser_factory_.is_bound() || !browser_factory_.is_connected()) {
    browser_factory_.reset();
    auto params = std::make_unique<network::mojom::URLLoaderFactoryParams>();
    // These values stand for no frame, so FindWebContents yields no page for questions these loads
    // raise.
    params->process_id = 0;
    params->routing_id = -1;
    params->frame_tree_node_id = -1;
    mojo::PendingReceiver<network::mojom::URLLoaderFactory> receiver =
        browser_factory_.BindNewPipeAndPassReceiver();
    // The receiver is passed by pointer, so the browser client can take it and put another in its
    // place. That works only before it is moved into the context below.
    GetBrowserClient()->WillCreateURLLoaderFactory(context_, params.get(), &receiver);
    context->CreateURLLoaderFactory(std::move(receiver), std::move(params));
  }
  return browser_factory_.get();
}

mojo::PendingRemote<network::mojom::URLLoaderFactory>
StoragePartition::CreateURLLoaderFactory(
    network::mojom::URLLoaderFactoryParamsPtr params) {
  // A new pipe for each call, owned by the caller. The partition keeps no hold on it, so the
  // caller must ask again once it disconnects.
  mojo::PendingRemote<network::mojom::URLLoaderFactory> remote;
  mojo::PendingReceiver<network::mojom::URLLoaderFactory> receiver =
      remote.InitWithNewPipeAndPassReceiver();
  network::mojom::NetworkContext* network_context = GetNetworkContext();
  GetBrowserClient()->WillCreateURLLoaderFactory(context_, params.get(), &receiver);
  network_context->CreateURLLoaderFactory(std::move(receiver),
                                          std::move(params));
  return remote;
}

}  // namespace content
