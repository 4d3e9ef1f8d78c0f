#ifndef BLINK_PUBLIC_WEB_WEB_TEXT_CHECK_CLIENT_H_
#define BLINK_PUBLIC_WEB_WEB_TEXT_CHECK_CLIENT_H_

#include <memory>
#include <string>
#include <vector>

namespace blink {

// A misspelled word of a checked text (UTF-16 code units).
struct WebTextCheckingResult {
  int location = 0;
  int length = 0;
  std::vector<std::u16string> replacements;
};

// Told once how a check ended.
class WebTextCheckingCompletion {
 public:
  virtual ~WebTextCheckingCompletion() = default;
  virtual void DidFinishCheckingText(
      const std::vector<WebTextCheckingResult>& results) = 0;
  virtual void DidCancelCheckingText() = 0;
};

// Who checks the spelling of a frame's editable text.
class WebTextCheckClient {
 public:
  virtual ~WebTextCheckClient() = default;
  virtual bool IsSpellCheckingEnabled() const = 0;
  // The synchronous check of one word; nothing by default.
  virtual void CheckSpelling(const std::u16string& text, size_t& misspelling_start,
                             size_t& misspelling_length,
                             std::vector<std::u16string>* suggestions) {}
  virtual void RequestCheckingOfText(
      const std::u16string& text,
      std::unique_ptr<WebTextCheckingCompletion> completion) = 0;
};

// The spelling panel of a frame (there is none on this platform: kept so
// a script checker can stand for it).
class WebSpellCheckPanelHostClient {
 public:
  virtual ~WebSpellCheckPanelHostClient() = default;
  virtual void ShowSpellingUI(bool show) = 0;
  virtual bool IsShowingSpellingUI() = 0;
  virtual void UpdateSpellingUIWithMisspelledWord(const std::u16string& word) = 0;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_TEXT_CHECK_CLIENT_H_
