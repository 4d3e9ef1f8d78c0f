/*
 * Declares the client that holds one text check at a time for blink, from the request until the
 * page's script has answered through a callback.
 */
#ifndef SHELL_RENDERER_API_KESTRUNE_API_SPELL_CHECK_CLIENT_H_
#define SHELL_RENDERER_API_KESTRUNE_API_SPELL_CHECK_CLIENT_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "blink/public/web/web_text_check_client.h"
#include "components/spellcheck/spellcheck_word_iterator.h"
#include "v8.h"

namespace kestrune::api {

// A page's own spell checker: the engine's checks of a frame's page go to
// the "spellCheck" function of a script object, with the distinct words
// of the text, and its answer (the misspelled ones) becomes the markers.
class JsSpellCheckClient : public blink::WebSpellCheckPanelHostClient,
                           public blink::WebTextCheckClient {
 public:
  JsSpellCheckClient(const std::string& language, v8::Isolate* isolate,
                     v8::Local<v8::Object> provider);
  ~JsSpellCheckClient() override;

  // blink::WebSpellCheckPanelHostClient:
  void ShowSpellingUI(bool show) override {}
  bool IsShowingSpellingUI() override { return false; }
  void UpdateSpellingUIWithMisspelledWord(const std::u16string& word) override {}

  // blink::WebTextCheckClient:
  bool IsSpellCheckingEnabled() const override { return true; }
  void RequestCheckingOfText(
      const std::u16string& text,
      std::unique_ptr<blink::WebTextCheckingCompletion> completion) override;

 private:
  // One occurrence in the text: a word that stands there twice has two entries with their own
  // positions, though the provider gets the string once.
  struct CheckedWord {
    blink::WebTextCheckingResult result;
    std::u16string text;
    // Empty unless the word splits into two parts or more.
    std::vector<std::u16string> contraction_parts;
  };
  struct PendingTextCheck {
    std::u16string text;
    // Stays empty until CheckPendingText has run; both that method and OnProviderAnswer rely on
    // this to know the stage.
    std::vector<CheckedWord> words;
    std::unique_ptr<blink::WebTextCheckingCompletion> completion;
  };

  void CheckPendingText();
  std::vector<std::u16string> SplitContraction(const std::u16string& word);
  void AskProvider(const std::set<std::u16string>& words);
  void OnProviderAnswer(const std::vector<std::u16string>& misspelled);

  const std::string language_;
  // The two differ in their flag: this one keeps a contraction as one word, the next one splits
  // it.
  spellcheck::SpellcheckWordIterator text_iterator_{true};
  spellcheck::SpellcheckWordIterator contraction_iterator_{false};
  std::unique_ptr<PendingTextCheck> pending_;
  v8::Isolate* const isolate_;
  // Requests reach the provider from a posted task, where no script context is entered, so
  // AskProvider enters this one.
  v8::Global<v8::Context> context_;
  v8::Global<v8::Object> provider_;
  v8::Global<v8::Function> check_function_;
  // Declared last so that it is destroyed first: tasks and callbacks are cut off before the other
  // members go.
  base::WeakPtrFactory<JsSpellCheckClient> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_RENDERER_API_KESTRUNE_API_SPELL_CHECK_CLIENT_H_
