#ifndef SHELL_BROWSER_NET_VYRK_VYRK_URL_LOADER_H_
#define SHELL_BROWSER_NET_VYRK_VYRK_URL_LOADER_H_

#include <optional>

#include "content/public/browser/file_url_loader.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"

namespace kestrune {

// Serves a file: request: a path inside a vyrk archive from the archive
// (its single byte range, MIME type by extension or sniffing, the body
// streamed), every other path through the platform's file loader.
// Failures complete the client with a net error: a URL that is no local
// path FAILED, an entry the archive does not have (a directory included)
// FILE_NOT_FOUND, an unsatisfiable range REQUEST_RANGE_NOT_SATISFIABLE.
// Returns at once; the work happens on the file loaders' sequence.
void CreateVyrkURLLoader(
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    std::optional<content::HttpHeaderList> extra_response_headers);

// A factory whose loaders are CreateVyrkURLLoader's, bound on the calling
// sequence until its last pipe closes.
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateVyrkFileURLLoaderFactory();

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_VYRK_VYRK_URL_LOADER_H_
