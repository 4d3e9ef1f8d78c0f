#ifndef CHROME_BROWSER_SPELLCHECKER_SPELL_CHECK_HOST_IMPL_H_
#define CHROME_BROWSER_SPELLCHECKER_SPELL_CHECK_HOST_IMPL_H_

#include "components/spellcheck/common/spellcheck.mojom.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"

namespace spellcheck {

// A renderer's spell checks, answered by the spell checker of the
// renderer's browser context (none when the context has none).
class SpellCheckHostImpl : public mojom::SpellCheckHost {
 public:
  // Longest text a renderer may send in one check (UTF-16 code units);
  // the renderer cuts what it sends to this.
  static constexpr size_t kMaxTextLength = 4u << 20;

  static void Create(int render_process_id,
                     mojo::PendingReceiver<mojom::SpellCheckHost> receiver);

  explicit SpellCheckHostImpl(int render_process_id)
      : render_process_id_(render_process_id) {}

  void RequestTextCheck(const std::u16string& text,
                        RequestTextCheckCallback callback) override;
  void GetSuggestions(const std::u16string& word,
                      GetSuggestionsCallback callback) override;
  void CheckWord(const std::u16string& word, CheckWordCallback callback) override;

 private:
  const int render_process_id_;
};

}  // namespace spellcheck

#endif  // CHROME_BROWSER_SPELLCHECKER_SPELL_CHECK_HOST_IMPL_H_
