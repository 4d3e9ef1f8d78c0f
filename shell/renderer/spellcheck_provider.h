#ifndef SHELL_RENDERER_SPELLCHECK_PROVIDER_H_
#define SHELL_RENDERER_SPELLCHECK_PROVIDER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "blink/public/web/web_text_check_client.h"
#include "content/public/renderer/render_frame_observer.h"

namespace kestrune {

// The built-in spelling of a frame's editable text: the browser's spell
// checker for the page's session answers. Made for every frame of a page
// whose preferences have spell checking on; owned by its frame.
class SpellCheckProvider : public content::RenderFrameObserver,
                           public blink::WebTextCheckClient {
 public:
  static void Create(content::RenderFrame* render_frame);
  // The frame's provider, or null (spell checking off for its page).
  static SpellCheckProvider* Of(content::RenderFrame* render_frame);

  // Corrections for `word` from the browser.
  void GetSuggestions(const std::u16string& word,
                      base::OnceCallback<void(std::vector<std::u16string>)> done);

  // Whether the session's checker finds `word` misspelled, with its
  // corrections; asked and answered at once.
  bool IsWordMisspelled(const std::u16string& word,
                        std::vector<std::u16string>* suggestions);

  // blink::WebTextCheckClient:
  bool IsSpellCheckingEnabled() const override { return true; }
  void RequestCheckingOfText(
      const std::u16string& text,
      std::unique_ptr<blink::WebTextCheckingCompletion> completion) override;

  // content::RenderFrameObserver:
  void OnDestruct() override;

 private:
  explicit SpellCheckProvider(content::RenderFrame* render_frame);
  ~SpellCheckProvider() override;

  content::RenderFrame* const frame_;
  base::WeakPtrFactory<SpellCheckProvider> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_SPELLCHECK_PROVIDER_H_
