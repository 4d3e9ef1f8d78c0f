/*
 * Connects Blink's text checking in each frame to the browser's spell checker. Providers register
 * themselves in a map keyed by frame, through which Of finds them, and all of them share a single
 * Mojo connection that Host opens on demand. Whole texts and suggestions are answered
 * asynchronously, while single words are checked with a call that blocks until the browser
 * replies.
 */
#include "shell/renderer/spellcheck_provider.h"

#include <utility>
#include <vector>

#include "base/no_destructor.h"
#include "blink/public/web/web_local_frame.h"
#include "components/spellcheck/common/spellcheck.mojom.h"
#include "content/public/renderer/render_frame.h"
#include "content/public/renderer/render_thread.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace kestrune {

namespace {

// Longest text the browser takes in one check (UTF-16 code units).
constexpr size_t kMaxTextLength = 4u << 20;

// The pointers are not owning: a provider adds itself in its constructor and erases itself in its
// destructor.
std::map<content::RenderFrame*, SpellCheckProvider*>& Providers() {
  static base::NoDestructor<std::map<content::RenderFrame*, SpellCheckProvider*>>
      providers;
  return *providers;
}

// One connection to the browser's checker for the whole process.
spellcheck::mojom::SpellCheckHost* Host() {
  static base::NoDestructor<mojo::Remote<spellcheck::mojom::SpellCheckHost>> host;
  // Checked on every use, so a lost connection is replaced at the next request. The reset is
  // needed because a remote that is still bound cannot take a new pipe.
  if (!host->is_bound() || !host->is_connected()) {
    host->reset();
    content::RenderThread::Get()->BindHostReceiver(
        mojo::GenericPendingReceiver(host->BindNewPipeAndPassReceiver()));
  }
  return host->get();
}

}  // namespace

// static
void SpellCheckProvider::Create(content::RenderFrame* render_frame) {
  // A second provider would overwrite the first one's map entry, and whichever died first would
  // erase the entry of the other.
  if (Of(render_frame)) return;
  new SpellCheckProvider(render_frame);
}

// static
SpellCheckProvider* SpellCheckProvider::Of(content::RenderFrame* render_frame) {
  auto it = Providers().find(render_frame);
  return it == Providers().end() ? nullptr : it->second;
}

SpellCheckProvider::SpellCheckProvider(content::RenderFrame* render_frame)
    : content::RenderFrameObserver(render_frame), frame_(render_frame) {
  Providers()[render_frame] = this;
  render_frame->GetWebFrame()->SetTextCheckClient(this);
}

SpellCheckProvider::~SpellCheckProvider() {
  // The stored frame pointer serves only as the map key here and is not dereferenced.
  Providers().erase(frame_);
}

void SpellCheckProvider::OnDestruct() {
  delete this;
}

void SpellCheckProvider::RequestCheckingOfText(
    const std::u16string& text,
    std::unique_ptr<blink::WebTextCheckingCompletion> completion) {
  // The limit is inclusive: 4,194,304 code units are sent, one more is cancelled. Cancelling still
  // answers the completion, so Blink is not left waiting.
  if (text.empty() || text.size() > kMaxTextLength) {
    completion->DidCancelCheckingText();
    return;
  }
  Host()->RequestTextCheck(
      text, base::BindOnce(
                [](std::unique_ptr<blink::WebTextCheckingCompletion> completion,
                   std::vector<spellcheck::mojom::SpellCheckResultPtr> results) {
                  std::vector<blink::WebTextCheckingResult> found;
                  found.reserve(results.size());
                  for (const auto& result : results)
                    found.push_back({result->location, result->length, {}});
                  completion->DidFinishCheckingText(found);
                },
                std::move(completion)));
}

bool SpellCheckProvider::IsWordMisspelled(const std::u16string& word,
                                         std::vector<std::u16string>* suggestions) {
  bool misspelled = false;
  std::vector<std::u16string> found;
  // A failed call counts as correctly spelled, and suggestions is then left untouched, as it is
  // for an empty word. After a successful call it is overwritten, even when the word is correct.
  if (word.empty() || !Host()->CheckWord(word, &misspelled, &found)) return false;
  if (suggestions) *suggestions = std::move(found);
  return misspelled;
}

void SpellCheckProvider::GetSuggestions(
    const std::u16string& word,
    base::OnceCallback<void(std::vector<std::u16string>)> done) {
  // The lambda only adapts signatures: the reply arrives by const reference, while done takes its
  // own vector.
  Host()->GetSuggestions(
      word, base::BindOnce(
                [](base::OnceCallback<void(std::vector<std::u16string>)> done,
                   const std::vector<std::u16string>& suggestions) {
                  std::move(done).Run(suggestions);
                },
                std::move(done)));
}

}  // namespace kestrune
