#ifndef CONTENT_PUBLIC_BROWSER_FILE_URL_LOADER_H_
#define CONTENT_PUBLIC_BROWSER_FILE_URL_LOADER_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "base/files/file.h"
#include "base/files/file_path.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"

// Loading local files as URL responses: the platform's file: loader, and
// the streaming core that loaders of other file-backed sources (archives)
// use for the bytes of one file range.

namespace content {

using HttpHeaderList = std::vector<network::mojom::HttpHeaderPtr>;

// The sequence file loaders live on: a thread of its own that may block on
// reads (the bodies go into their pipes without blocking it). Loaders'
// interface ends are bound there.
scoped_refptr<base::SequencedTaskRunner> GetFileLoaderTaskRunner();

// Serves the file: URL of `request` from the file system: a single byte
// range when the request asks for one, the MIME type by extension or, when
// the extension says nothing, by sniffing the first bytes, the body
// streamed through a 64 KiB data pipe. Failures complete the client with a
// net error: a URL that is not a local path FAILED, a missing file or a
// directory FILE_NOT_FOUND (no directory listings here), an unreadable one
// by its cause, a range the file cannot satisfy
// REQUEST_RANGE_NOT_SATISFIABLE. `extra_response_headers`, when given,
// become the response's header set (with "Content-Type" added). Does the
// work on GetFileLoaderTaskRunner(); returns at once.
void CreateFileURLLoaderBypassingSecurityChecks(
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    std::optional<HttpHeaderList> extra_response_headers);

// A factory of such loaders, bound on the calling sequence. Dropping the
// pending remote's other end closes it.
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateFileURLLoaderFactory();

// What a file-backed loader hands the core: the open file and the part of
// it that is the resource, and the path whose extension gives the type.
struct FileRange {
  FileRange();
  FileRange(FileRange&&);
  FileRange& operator=(FileRange&&);
  ~FileRange();

  base::File file;
  uint64_t offset = 0;
  uint64_t size = 0;
  base::FilePath path;
};

// On GetFileLoaderTaskRunner(): answers `request` with the bytes of `range`
// (the steps after the resource is found: pipe, sniffing read, byte range,
// MIME type, response, streaming, completion). `head` comes with its times
// and header set filled in. The loader owns itself until both its ends are
// closed.
void ServeFileRange(network::mojom::URLRequestPtr request,
                    FileRange range,
                    network::mojom::URLResponseHeadPtr head,
                    mojo::PendingReceiver<network::mojom::URLLoader> loader,
                    mojo::PendingRemote<network::mojom::URLLoaderClient> client);

// A response head as loaders start it: both times now, the header set
// given (or none), nothing else known yet.
network::mojom::URLResponseHeadPtr NewResponseHead(
    std::optional<HttpHeaderList> headers);

// Answers `client` with `head` and then `body` through a 64 KiB data pipe
// and completes it once the body is in the pipe (ERR_FAILED when the reader
// went first, ERR_INSUFFICIENT_RESOURCES and no response when no pipe can
// be had). Returns at once.
void SendResponseWithBody(
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    network::mojom::URLResponseHeadPtr head,
    std::string body);

// Completes `client` with `net_error` at once (no response).
void CompleteWithError(
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    int net_error);

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_FILE_URL_LOADER_H_
