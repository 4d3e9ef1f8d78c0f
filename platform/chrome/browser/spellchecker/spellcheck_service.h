#ifndef CHROME_BROWSER_SPELLCHECKER_SPELLCHECK_SERVICE_H_
#define CHROME_BROWSER_SPELLCHECKER_SPELLCHECK_SERVICE_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/supports_user_data.h"
#include "components/prefs/pref_change_registrar.h"
#include "url/gurl.h"

class PrefService;

namespace base {
class SequencedTaskRunner;
}

namespace content {
class BrowserContext;
class WholeBodyLoad;
}

namespace spellcheck {

// The user's own words, kept sorted in "Custom Dictionary.txt" of the
// context's directory (none for in-memory contexts).
class SpellcheckCustomDictionary {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void OnCustomDictionaryLoaded() {}
    virtual void OnCustomDictionaryChanged() {}
  };

  enum class Change { kAdd, kRemove };

  explicit SpellcheckCustomDictionary(base::FilePath path);
  ~SpellcheckCustomDictionary();

  bool IsLoaded() const { return loaded_; }
  // Reads the file off the main thread; observers hear when it is in.
  void Load();
  const std::set<std::string>& GetWords() const { return words_; }
  // Checks a one-word change against the words (a word must be valid
  // UTF-8 of at most 99 bytes without surrounding spaces, new when added,
  // present when removed), applies it when valid and saves the file.
  bool ApplyChange(Change change, const std::string& word);

  void AddObserver(Observer* observer) { observers_.AddObserver(observer); }
  void RemoveObserver(Observer* observer) { observers_.RemoveObserver(observer); }

 private:
  void OnLoaded(std::set<std::string> words);
  void Save();

  const base::FilePath path_;
  std::set<std::string> words_;
  bool loaded_ = false;
  bool loading_ = false;
  // Changes made before the file was read, applied over what it held.
  std::vector<std::pair<Change, std::string>> early_changes_;
  scoped_refptr<base::SequencedTaskRunner> file_runner_;
  base::ObserverList<Observer> observers_;
  base::WeakPtrFactory<SpellcheckCustomDictionary> weak_factory_{this};
};

// The spell checker of one browser context: the dictionaries of the
// languages its preferences name (found on the system, in the context's
// "Dictionaries" directory, or downloaded there), the custom dictionary,
// and the checks of its renderers' text, run off the main thread.
class SpellcheckService : public base::SupportsUserData::Data,
                          public SpellcheckCustomDictionary::Observer {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void OnDictionaryInitialized(const std::string& language) {}
    virtual void OnDictionaryDownloadBegin(const std::string& language) {}
    virtual void OnDictionaryDownloadSuccess(const std::string& language) {}
    virtual void OnDictionaryDownloadFailure(const std::string& language) {}
  };

  struct Misspelling {
    size_t location;
    size_t length;
  };
  using CheckCallback = base::OnceCallback<void(std::vector<Misspelling>)>;
  using SuggestCallback = base::OnceCallback<void(std::vector<std::u16string>)>;

  // The context's service, made on first use.
  static SpellcheckService* Get(content::BrowserContext* context,
                                PrefService* prefs);
  static SpellcheckService* Find(content::BrowserContext* context);

  // Where missing dictionaries come from, for every context.
  static void SetDictionaryDownloadURL(const GURL& url);
  // The directories searched for a language's "xx_YY.aff"/"xx_YY.dic".
  static std::vector<base::FilePath> SystemDictionaryDirectories();

  SpellcheckService(content::BrowserContext* context, PrefService* prefs);
  ~SpellcheckService() override;

  SpellcheckCustomDictionary* custom_dictionary() { return custom_dictionary_.get(); }
  base::WeakPtr<SpellcheckService> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }
  bool enabled() const;

  // The misspelled words of `text` (UTF-16 offsets), against every
  // dictionary of the context's languages and the custom words.
  void CheckText(std::u16string text, CheckCallback callback);
  void GetSuggestions(std::u16string word, SuggestCallback callback);

  void AddObserver(Observer* observer) { observers_.AddObserver(observer); }
  void RemoveObserver(Observer* observer) { observers_.RemoveObserver(observer); }

  // SpellcheckCustomDictionary::Observer:
  void OnCustomDictionaryLoaded() override;
  void OnCustomDictionaryChanged() override;

 private:
  class Engine;

  void LanguagesChanged();
  void LoadLanguage(const std::string& language);
  void OnLanguageLoaded(const std::string& language, bool found);
  void Download(const std::string& language);
  void OnDownloaded(const std::string& language, int part, bool ok,
                    std::string body);
  void PushCustomWords();

  content::BrowserContext* const context_;
  PrefService* const prefs_;
  PrefChangeRegistrar registrar_;
  std::unique_ptr<SpellcheckCustomDictionary> custom_dictionary_;
  scoped_refptr<base::SequencedTaskRunner> runner_;
  scoped_refptr<Engine> engine_;
  // Languages asked for, and those being downloaded (their parts so far).
  std::set<std::string> requested_;
  std::map<std::string, std::vector<std::string>> downloads_;
  std::vector<std::unique_ptr<content::WholeBodyLoad>> loads_;
  base::ObserverList<Observer> observers_;
  base::WeakPtrFactory<SpellcheckService> weak_factory_{this};
};

// The file name of a language's dictionary ("en-US" -> "en_US").
std::string DictionaryBaseName(const std::string& language);

}  // namespace spellcheck

#endif  // CHROME_BROWSER_SPELLCHECKER_SPELLCHECK_SERVICE_H_
