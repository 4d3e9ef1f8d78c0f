#ifndef CONTENT_RENDERER_WEB_SOCKET_CHANNEL_IMPL_H_
#define CONTENT_RENDERER_WEB_SOCKET_CHANNEL_IMPL_H_

#include <memory>
#include <string>
#include <vector>

#include "blink/renderer/platform/network/web_socket_channel.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"

namespace content {

// A page's WebSocket through `factory` (the frame's, which gives the
// service the frame's origin). With no factory the connection fails, from
// a task of its own.
std::unique_ptr<blink::WebSocketChannel> CreateWebSocketChannel(
    network::mojom::URLLoaderFactory* factory,
    const GURL& url,
    const std::vector<std::string>& protocols,
    blink::WebSocketChannelClient* client);

}  // namespace content

#endif  // CONTENT_RENDERER_WEB_SOCKET_CHANNEL_IMPL_H_
