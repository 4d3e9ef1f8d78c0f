// The renderer's end of a file input's chooser: the browser runs the
// chooser and then hands over the bytes of exactly the chosen files.

#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "content/renderer/render_frame_impl.h"

namespace content {

namespace {

// Reads the chosen files one after the other, then answers.
class ChosenFilesReader {
 public:
  // The reader has no owner but the callback of the read in progress. Each step passes it on to
  // the next, and it is destroyed after the last.
  static void Start(mojom::FrameHost* host,
                    std::vector<blink::mojom::ChosenFilePtr> chosen,
                    blink::FrameClient::FileChooserCallback done) {
    auto reader = std::unique_ptr<ChosenFilesReader>(
        new ChosenFilesReader(host, std::move(chosen), std::move(done)));
    ReadNext(std::move(reader));
  }

 private:
  ChosenFilesReader(mojom::FrameHost* host,
                    std::vector<blink::mojom::ChosenFilePtr> chosen,
                    blink::FrameClient::FileChooserCallback done)
      : host_(host), chosen_(std::move(chosen)), done_(std::move(done)) {}

  static void ReadNext(std::unique_ptr<ChosenFilesReader> self) {
    // Also true at once for an empty choice, which is answered with an empty list.
    if (self->next_ == self->chosen_.size()) {
      std::move(self->done_).Run(std::move(self->files_));
      return;
    }
    // The path is read through this pointer because `self` is moved away in the same argument
    // list, and the order in which arguments are evaluated is not fixed.
    ChosenFilesReader* raw = self.get();
    raw->host_->ReadChosenFile(
        raw->chosen_[raw->next_]->path,
        base::BindOnce(&ChosenFilesReader::Read, std::move(self)));
  }

  static void Read(std::unique_ptr<ChosenFilesReader> self, bool ok,
                   const std::vector<uint8_t>& bytes) {
    // The index moves on whether or not the read succeeded; otherwise a failed file would be asked
    // for again without end.
    const blink::mojom::ChosenFile& chosen = *self->chosen_[self->next_++];
    // A file that went or changed into something unreadable is left out.
    if (ok) {
      self->files_.push_back(blink::File::Create(
          std::string(bytes.begin(), bytes.end()), chosen.name,
          chosen.mime_type, chosen.last_modified_ms, chosen.relative_path));
    }
    // The next read starts only after this one is answered, so the files keep the order in which
    // they were chosen.
    ReadNext(std::move(self));
  }

  // Not owned; it is the pipe end held by the frame.
  mojom::FrameHost* host_;
  std::vector<blink::mojom::ChosenFilePtr> chosen_;
  size_t next_ = 0;
  std::vector<scoped_refptr<blink::File>> files_;
  blink::FrameClient::FileChooserCallback done_;
};

}  // namespace

void RenderFrameImpl::RunFileChooser(blink::mojom::FileChooserParamsPtr params,
                                     FileChooserCallback done) {
  // The user may take long to choose and the frame may be gone by then, so the answer holds it
  // weakly.
  base::WeakPtr<RenderFrameImpl> self = weak_factory_.GetWeakPtr();
  frame_host_->RunFileChooser(
      std::move(params),
      base::BindOnce(
          [](base::WeakPtr<RenderFrameImpl> self, FileChooserCallback done,
             std::optional<std::vector<blink::mojom::ChosenFilePtr>> files) {
            if (!self)
              return;
            // A missing list is passed on as nullopt, which keeps it apart from a list with no
            // files.
            if (!files) {
              std::move(done).Run(std::nullopt);
              return;
            }
            ChosenFilesReader::Start(self->frame_host_.get(), std::move(*files),
                                     std::move(done));
          },
          self, std::move(done)));
}

}  // namespace content
