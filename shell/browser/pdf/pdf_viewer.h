#ifndef SHELL_BROWSER_PDF_PDF_VIEWER_H_
#define SHELL_BROWSER_PDF_PDF_VIEWER_H_

#include <string>

#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"

namespace kestrune {

// The built-in PDF viewer: a component page (chrome-extension://<id>/)
// present in every session, whose documents are the PDF responses that
// navigations handed to it. Pages are drawn with poppler in the browser,
// on a background sequence, and served to the viewer as PNG images.
extern const char kPdfViewerExtensionId[];

// Keeps `body` (a PDF navigated to at `url`) and answers the viewer page
// that shows it. UI thread.
GURL AddPdfStream(const GURL& url, std::string body);

// Serves a request for chrome-extension://<viewer id>/...: the viewer's
// files, "_doc/<stream>/info" (page count and sizes as JSON, or the
// error that the document gave), "_doc/<stream>/<page>.png?scale=<s>" and
// "_doc/<stream>/<page>.json" (the page's words with their boxes).
void ServePdfViewerRequest(
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client);

}  // namespace kestrune

#endif  // SHELL_BROWSER_PDF_PDF_VIEWER_H_
