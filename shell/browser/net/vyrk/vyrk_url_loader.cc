/*
 * Answers file: requests by finding out whether the path lies inside an archive and serving either
 * a slice of the archive or an ordinary file. A request reaching the factory passes through
 * StartVyrkFileLoad to CreateVyrkURLLoader, which posts StartVyrkLoad to the file loader task
 * runner, where paths are resolved and files opened. Each exit of StartVyrkLoad hands the client
 * on exactly once, to an error completion, the platform loader or ServeFileRange.
 */
#include "shell/browser/net/vyrk/vyrk_url_loader.h"

#include <memory>
#include <utility>

#include "base/files/file.h"
#include "base/files/file_path.h"
#include "base/functional/bind.h"
#include "content/public/browser/self_deleting_url_loader_factory.h"
#include "net/base/filename_util.h"
#include "net/base/net_errors.h"
#include "shell/common/vyrk/archive.h"
#include "shell/common/vyrk/vyrk_util.h"

namespace kestrune {

namespace {

// Archives here carry no integrity records (the reader never fills one), so
// the bytes are streamed as they are; with a record the entry would be
// checked block by block while it streams.
void StartVyrkLoad(
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    std::optional<content::HttpHeaderList> extra_response_headers) {
  base::FilePath path;
  if (!net::FileURLToFilePath(GURL(request->url), &path)) {
    content::CompleteWithError(std::move(client), net::ERR_FAILED);
    return;
  }
  base::FilePath archive_path;
  base::FilePath relative_path;
  // With allow_root false, the path of the archive itself does not count as inside it, so the
  // archive file is served whole by the platform loader.
  if (!vyrk::GetVyrkArchivePath(path, &archive_path, &relative_path,
                                /*allow_root=*/false)) {
    content::CreateFileURLLoaderBypassingSecurityChecks(
        std::move(request), std::move(loader), std::move(client),
        std::move(extra_response_headers));
    return;
  }
  // Built only after the platform branch, since both move the same extra headers.
  network::mojom::URLResponseHeadPtr head =
      content::NewResponseHead(std::move(extra_response_headers));

  std::shared_ptr<vyrk::Archive> archive =
      vyrk::GetOrCreateVyrkArchive(archive_path);
  vyrk::Archive::FileInfo info;
  // A null archive, one that could not be opened, is reported just like a missing entry.
  if (!archive || !archive->GetFileInfo(relative_path, &info)) {
    content::CompleteWithError(std::move(client), net::ERR_FILE_NOT_FOUND);
    return;
  }
  // The path stays the requested one even when the bytes come from another file, while the size is
  // that of the entry, not of the archive.
  content::FileRange range;
  range.path = path;
  range.size = info.size;
  base::FilePath source = archive_path;
  // An unpacked entry has a file of its own, which CopyFileOut names in source, so no offset is
  // set. A packed entry of 10 bytes at offset 4096 keeps source on the archive, and its bytes 2-4
  // are the archive's bytes 4098-4100.
  if (info.unpacked) {
    if (!archive->CopyFileOut(relative_path, &source)) {
      content::CompleteWithError(std::move(client), net::ERR_FILE_NOT_FOUND);
      return;
    }
  } else {
    range.offset = info.offset;
  }
  // A handle of the request's own, so loads of one archive never share a
  // file position.
  range.file = base::File(source, base::File::FLAG_OPEN | base::File::FLAG_READ);
  // The archive's index may have been read earlier, so the open can still fail here although the
  // entry was found.
  if (!range.file.IsValid()) {
    content::CompleteWithError(std::move(client), net::ERR_FAILED);
    return;
  }
  content::ServeFileRange(std::move(request), std::move(range), std::move(head),
                          std::move(loader), std::move(client));
}

// Adapts to the three-argument form the factory calls; loads made this way carry no extra headers.
void StartVyrkFileLoad(
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client) {
  CreateVyrkURLLoader(std::move(request), std::move(loader), std::move(client),
                      std::nullopt);
}

}  // namespace

void CreateVyrkURLLoader(
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    std::optional<content::HttpHeaderList> extra_response_headers) {
  // The arguments are move-only pipes and a request, so the task takes them over and the caller
  // keeps nothing.
  content::GetFileLoaderTaskRunner()->PostTask(
      FROM_HERE,
      base::BindOnce(&StartVyrkLoad, std::move(request), std::move(loader),
                     std::move(client), std::move(extra_response_headers)));
}

mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateVyrkFileURLLoaderFactory() {
  return content::CreateURLLoaderFactoryForFunction(&StartVyrkFileLoad);
}

}  // namespace kestrune
