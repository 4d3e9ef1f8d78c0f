/*
 * Checks text against Hunspell dictionaries and the user's own words, separately for each browser
 * context. SpellcheckService posts the work to an Engine on a background sequence and gets the
 * answers as replies. A language named in the preferences is looked for on disk, downloaded if
 * missing, and used once the engine has loaded it. SpellcheckCustomDictionary keeps the user's
 * words, with file access on another sequence, and the service sends the whole set to the engine
 * after a change. Engine tasks run in posting order, so a check sees the languages and words
 * posted before it.
 */
#include "chrome/browser/spellchecker/spellcheck_service.h"

#include <hunspell/hunspell.h>

#include <algorithm>
#include <utility>

#include "base/files/file_util.h"
#include "base/files/important_file_writer.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/synchronization/lock.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/sequenced_task_runner.h"
#include "base/task/thread_pool.h"
#include "components/prefs/pref_service.h"
#include "components/spellcheck/spellcheck_languages.h"
#include "components/spellcheck/spellcheck_pref_names.h"
#include "components/spellcheck/spellcheck_word_iterator.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/whole_body_load.h"

namespace spellcheck {

namespace {

// Only the address matters: it is the key under which a context stores its service.
const char kServiceKey = 0;
constexpr char kCustomDictionaryFile[] = "Custom Dictionary.txt";
constexpr char kDictionariesDirectory[] = "Dictionaries";
// Counted in UTF-8 bytes, so at most 49 two-byte letters fit.
constexpr size_t kMaxWordBytes = 99;
constexpr size_t kMaxSuggestions = 5;
// A dictionary file larger than this is no dictionary.
constexpr size_t kMaxDictionaryBytes = 64u << 20;

// One URL for all contexts of the process. Until SetDictionaryDownloadURL sets it, it is invalid
// and Download gives up.
GURL& DownloadURL() {
  static GURL url;
  return url;
}

// Accepts what can be stored as one line of the file and read back unchanged. A line break would
// make two words of it, and outer blanks would be trimmed at the next load, so " cat" is refused.
bool IsValidWord(const std::string& word) {
  if (word.empty() || word.size() > kMaxWordBytes) return false;
  if (!base::IsStringUTF8(word)) return false;
  return base::TrimWhitespaceASCII(word, base::TRIM_ALL) == word &&
         word.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

// Dictionary files are named with an underscore: en-US gives en_US.aff and en_US.dic.
std::string DictionaryBaseName(const std::string& language) {
  std::string name = language;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// --- custom dictionary ------------------------------------------------------

SpellcheckCustomDictionary::SpellcheckCustomDictionary(base::FilePath path)
    : path_(std::move(path)),
      file_runner_(base::ThreadPool::CreateSequencedTaskRunner(
          {base::MayBlock(), base::TaskPriority::USER_VISIBLE})) {}

SpellcheckCustomDictionary::~SpellcheckCustomDictionary() = default;

// Starts at most one read of the file. OnLoaded follows on the calling sequence, or not at all if
// this object is gone by then.
void SpellcheckCustomDictionary::Load() {
  if (loaded_ || loading_) return;
  loading_ = true;
  file_runner_->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(
          [](const base::FilePath& path) {
            std::set<std::string> words;
            std::string contents;
            if (path.empty() || !base::ReadFileToString(path, &contents))
              return words;
            for (const std::string& line :
                 base::SplitString(contents, "\n", base::TRIM_WHITESPACE,
                                   base::SPLIT_WANT_NONEMPTY)) {
              if (IsValidWord(line)) words.insert(line);
            }
            return words;
          },
          path_),
      base::BindOnce(&SpellcheckCustomDictionary::OnLoaded,
                     weak_factory_.GetWeakPtr()));
}

void SpellcheckCustomDictionary::OnLoaded(std::set<std::string> words) {
  words_ = std::move(words);
  // Replays, in order, what was added and removed while the file was being read. With cat in the
  // file, adding dog and removing cat leaves dog alone.
  for (const auto& [change, word] : early_changes_) {
    if (change == Change::kAdd)
      words_.insert(word);
    else
      words_.erase(word);
  }
  const bool changed = !early_changes_.empty();
  early_changes_.clear();
  // Set before the observers run, so that a change made by one of them is applied directly and not
  // queued.
  loaded_ = true;
  loading_ = false;
  if (changed) Save();
  for (Observer& observer : observers_) observer.OnCustomDictionaryLoaded();
}

// Returns whether the change was taken up. Adding a present word or removing an absent one gives
// false, with no save and no notice. Until the file is loaded this cannot be known, so a valid
// change is queued and reported as true.
bool SpellcheckCustomDictionary::ApplyChange(Change change,
                                             const std::string& word) {
  if (!IsValidWord(word)) return false;
  if (!loaded_) {
    // Checked against what is known; the file's words come in over it.
    Load();
    early_changes_.emplace_back(change, word);
    for (Observer& observer : observers_) observer.OnCustomDictionaryChanged();
    return true;
  }
  const bool present = words_.count(word) > 0;
  if (change == Change::kAdd ? present : !present) return false;
  if (change == Change::kAdd)
    words_.insert(word);
  else
    words_.erase(word);
  Save();
  for (Observer& observer : observers_) observer.OnCustomDictionaryChanged();
  return true;
}

// Writes the whole set, sorted, one word per line. Saves share a sequence with the load, so they
// cannot overtake one another and the last one wins. Without a path, as off the record, the words
// stay in memory.
void SpellcheckCustomDictionary::Save() {
  if (path_.empty()) return;
  std::string contents;
  for (const std::string& word : words_) contents += word + "\n";
  file_runner_->PostTask(
      FROM_HERE, base::BindOnce(
                     [](const base::FilePath& path, std::string contents) {
                       base::CreateDirectory(path.DirName());
                       if (!base::ImportantFileWriter::WriteFileAtomically(
                               path, contents))
                         LOG(ERROR) << "could not save the custom dictionary";
                     },
                     path_, std::move(contents)));
}

// --- dictionaries shared by every context ------------------------------------

// A loaded dictionary takes megabytes and never changes: the contexts that
// use the same files share one. Hunspell is not thread-safe and each
// context checks on a sequence of its own, so every use holds its lock.
namespace {

// Each Acquire that returns a dictionary has to be matched by one Release, after which the caller
// must not use the pointer. RegistryLock guards the registry and users_, while lock_ guards the
// calls that check words and ask for suggestions.
class SharedDictionary {
 public:
  static SharedDictionary* Acquire(const base::FilePath& aff,
                                   const base::FilePath& dic) {
    const std::string key = aff.value() + '\n' + dic.value();
    base::AutoLock hold(RegistryLock());
    auto& registry = Registry();
    auto it = registry.find(key);
    if (it != registry.end()) {
      it->second->users_++;
      return it->second;
    }
    // Created with the registry locked, so two contexts asking at once cannot load the same files
    // twice.
    Hunhandle* handle = Hunspell_create(aff.value().c_str(), dic.value().c_str());
    if (!handle) return nullptr;
    auto* shared = new SharedDictionary(key, handle);
    registry[key] = shared;
    return shared;
  }

  void Release() {
    {
      base::AutoLock hold(RegistryLock());
      if (--users_ > 0) return;
      // Erased under the same lock that brought the count to zero, so no Acquire can pick up an
      // object about to be deleted.
      Registry().erase(key_);
    }
    // The registry lock is released by now, so other contexts need not wait while Hunspell frees
    // its memory.
    delete this;
  }

  bool Spell(const std::string& word) {
    base::AutoLock hold(lock_);
    return Hunspell_spell(handle_, word.c_str()) != 0;
  }

  // Calls each with lock_ held, so it must not call back into the same dictionary: the lock is not
  // recursive. The strings are freed before this returns, so each has to copy what it keeps.
  template <typename Each>
  void Suggest(const std::string& word, Each each) {
    base::AutoLock hold(lock_);
    char** list = nullptr;
    const int count = Hunspell_suggest(handle_, &list, word.c_str());
    for (int i = 0; i < count; ++i) each(list[i]);
    if (list) Hunspell_free_list(handle_, &list, count);
  }

 private:
  SharedDictionary(std::string key, Hunhandle* handle)
      : key_(std::move(key)), handle_(handle) {}
  ~SharedDictionary() { Hunspell_destroy(handle_); }

  static base::Lock& RegistryLock() {
    static base::NoDestructor<base::Lock> lock;
    return *lock;
  }
  static std::map<std::string, SharedDictionary*>& Registry() {
    static base::NoDestructor<std::map<std::string, SharedDictionary*>> registry;
    return *registry;
  }

  const std::string key_;
  Hunhandle* const handle_;
  // Starts at one, for the caller whose Acquire created the object.
  int users_ = 1;
  base::Lock lock_;
};

}  // namespace

// --- the checker, on its own sequence ---------------------------------------

class SpellcheckService::Engine : public base::RefCountedThreadSafe<Engine> {
 public:
  // Opens the language's dictionary from the first directory holding
  // both of its files; false when none does.
  bool Load(const std::string& language, const std::vector<base::FilePath>& dirs) {
    // A second Acquire would raise the count without a matching Release, since the destructor
    // releases once per language.
    if (dictionaries_.count(language)) return true;
    const std::string name = DictionaryBaseName(language);
    for (const base::FilePath& dir : dirs) {
      const base::FilePath aff = dir.Append(name + ".aff");
      const base::FilePath dic = dir.Append(name + ".dic");
      if (!base::PathExists(aff) || !base::PathExists(dic)) continue;
      SharedDictionary* dictionary = SharedDictionary::Acquire(aff, dic);
      if (!dictionary) continue;
      dictionaries_[language] = dictionary;
      return true;
    }
    return false;
  }

  // A language may be set before its dictionary is loaded; Active leaves it out until then. The
  // dictionary of a language no longer listed stays loaded but unused.
  void SetLanguages(std::vector<std::string> languages) {
    languages_ = std::move(languages);
  }
  void SetCustomWords(std::set<std::string> words) { custom_ = std::move(words); }

  std::vector<Misspelling> Check(const std::u16string& text) {
    std::vector<Misspelling> result;
    std::vector<SharedDictionary*> active = Active();
    // Without a dictionary, every word outside the custom list would count as misspelled, so
    // nothing is reported instead.
    if (active.empty()) return result;
    SpellcheckWordIterator iterator(true);
    iterator.SetText(text);
    std::u16string word;
    size_t start, length;
    for (;;) {
      const auto status = iterator.GetNextWord(&word, &start, &length);
      if (status == SpellcheckWordIterator::WordIteratorStatus::kEnd) break;
      if (status != SpellcheckWordIterator::WordIteratorStatus::kWord) continue;
      // Only the word is converted to UTF-8; the start and length reported remain those the
      // iterator gave for the UTF-16 text.
      if (!IsCorrect(active, base::UTF16ToUTF8(word)))
        result.push_back({start, length});
    }
    return result;
  }

  // Collects up to five distinct suggestions, in the order of the languages. If the first
  // dictionary gives four, the second can add only one.
  std::vector<std::u16string> Suggest(const std::u16string& word16) {
    std::vector<std::u16string> result;
    const std::string word = base::UTF16ToUTF8(word16);
    if (word.empty() || word.size() > kMaxWordBytes) return result;
    for (SharedDictionary* dictionary : Active()) {
      dictionary->Suggest(word, [&result](const char* entry) {
        // This leaves only the lambda; the dictionary still walks and frees the rest of Hunspell's
        // list.
        if (result.size() >= kMaxSuggestions) return;
        std::u16string suggestion = base::UTF8ToUTF16(entry);
        if (std::find(result.begin(), result.end(), suggestion) == result.end())
          result.push_back(std::move(suggestion));
      });
    }
    return result;
  }

 private:
  friend class base::RefCountedThreadSafe<Engine>;
  // A dictionary is freed here only if no other engine still uses it.
  ~Engine() {
    for (auto& [language, dictionary] : dictionaries_) dictionary->Release();
  }

  // Keeps the order of languages_, on which the order of suggestions depends. The pointers stay
  // valid because the engine holds its dictionaries until it is destroyed.
  std::vector<SharedDictionary*> Active() const {
    std::vector<SharedDictionary*> active;
    for (const std::string& language : languages_) {
      auto it = dictionaries_.find(language);
      if (it != dictionaries_.end()) active.push_back(it->second);
    }
    return active;
  }

  // One accepting dictionary is enough: with en-US and en-GB active, both color and colour pass.
  // Custom words are compared exactly, so an entry cat does not cover Cat.
  bool IsCorrect(const std::vector<SharedDictionary*>& active,
                 const std::string& word) {
    if (custom_.count(word)) return true;
    for (SharedDictionary* dictionary : active) {
      if (dictionary->Spell(word)) return true;
    }
    return false;
  }

  std::map<std::string, SharedDictionary*> dictionaries_;
  std::vector<std::string> languages_;
  std::set<std::string> custom_;
};

// --- the service -------------------------------------------------------------

// static
SpellcheckService* SpellcheckService::Get(content::BrowserContext* context,
                                          PrefService* prefs) {
  // prefs matters only when the service is made here. The context owns the service, and callers
  // get a plain pointer.
  if (SpellcheckService* service = Find(context)) return service;
  auto service = std::make_unique<SpellcheckService>(context, prefs);
  SpellcheckService* raw = service.get();
  context->SetUserData(&kServiceKey, std::move(service));
  return raw;
}

// static
SpellcheckService* SpellcheckService::Find(content::BrowserContext* context) {
  return static_cast<SpellcheckService*>(context->GetUserData(&kServiceKey));
}

// static
void SpellcheckService::SetDictionaryDownloadURL(const GURL& url) {
  DownloadURL() = url;
}

// static
std::vector<base::FilePath> SpellcheckService::SystemDictionaryDirectories() {
  return {base::FilePath("/usr/share/hunspell"),
          base::FilePath("/usr/share/myspell"),
          base::FilePath("/usr/share/myspell/dicts")};
}

SpellcheckService::SpellcheckService(content::BrowserContext* context,
                                     PrefService* prefs)
    : context_(context),
      prefs_(prefs),
      custom_dictionary_(std::make_unique<SpellcheckCustomDictionary>(
          context->IsOffTheRecord()
              ? base::FilePath()
              : context->GetPath().Append(kCustomDictionaryFile))),
      runner_(base::ThreadPool::CreateSequencedTaskRunner(
          {base::MayBlock(), base::TaskPriority::USER_VISIBLE})),
      engine_(base::MakeRefCounted<Engine>()) {
  custom_dictionary_->AddObserver(this);
  registrar_.Init(prefs_);
  // Unretained is enough because registrar_ is a member and ends its subscriptions when it is
  // destroyed.
  registrar_.Add(prefs::kSpellCheckDictionaries,
                 base::BindRepeating(&SpellcheckService::LanguagesChanged,
                                     base::Unretained(this)));
  // The registrar reports only later changes, so the current languages are read here.
  LanguagesChanged();
  custom_dictionary_->Load();
}

SpellcheckService::~SpellcheckService() {
  custom_dictionary_->RemoveObserver(this);
  // The engine goes on its own sequence, after the checks posted to it.
  runner_->PostTask(FROM_HERE,
                    base::BindOnce([](scoped_refptr<Engine>) {}, std::move(engine_)));
}

bool SpellcheckService::enabled() const {
  return prefs_->GetBoolean(prefs::kSpellCheckEnable);
}

void SpellcheckService::LanguagesChanged() {
  std::vector<std::string> languages;
  for (const base::Value& value : prefs_->GetList(prefs::kSpellCheckDictionaries)) {
    if (value.is_string()) languages.push_back(value.GetString());
  }
  // Posted before the loads, so the engine knows the languages and their order when the first
  // dictionary arrives.
  runner_->PostTask(FROM_HERE,
                    base::BindOnce(&Engine::SetLanguages, engine_, languages));
  for (const std::string& language : languages) LoadLanguage(language);
}

void SpellcheckService::LoadLanguage(const std::string& language) {
  // requested_ holds the languages that are loading, downloading or loaded. A failure takes the
  // language out again, so that a later call can start over.
  if (!requested_.insert(language).second) return;
  std::vector<base::FilePath> dirs = SystemDictionaryDirectories();
  // The context's own directory, where downloads are stored, comes first and so wins over a system
  // copy. Off the record it is not searched.
  if (!context_->IsOffTheRecord())
    dirs.insert(dirs.begin(), context_->GetPath().Append(kDictionariesDirectory));
  runner_->PostTaskAndReplyWithResult(
      FROM_HERE, base::BindOnce(&Engine::Load, engine_, language, dirs),
      base::BindOnce(&SpellcheckService::OnLanguageLoaded,
                     weak_factory_.GetWeakPtr(), language));
}

void SpellcheckService::OnLanguageLoaded(const std::string& language, bool found) {
  if (found) {
    for (Observer& observer : observers_) observer.OnDictionaryInitialized(language);
    return;
  }
  Download(language);
}

void SpellcheckService::Download(const std::string& language) {
  const GURL& base = DownloadURL();
  // Without a place to download from the language stays unchecked; a
  // later change of the languages tries again.
  if (!base.is_valid() || !base.SchemeIsHTTPOrHTTPS() ||
      context_->IsOffTheRecord()) {
    requested_.erase(language);
    LOG(WARNING) << "no dictionary for spell-check language " << language;
    return;
  }
  for (Observer& observer : observers_) observer.OnDictionaryDownloadBegin(language);
  // The entry marks a download under way; OnDownloaded drops a result that finds none.
  downloads_[language].clear();
  const std::string name = DictionaryBaseName(language);
  network::mojom::URLLoaderFactory* factory =
      context_->GetDefaultStoragePartition()->GetURLLoaderFactoryForBrowserProcess();
  std::string prefix = base.spec();
  // Without the slash the file name would be glued to the last part of the path.
  if (!base::EndsWith(prefix, "/")) prefix += "/";
  int part = 0;
  // part is 0 for .aff and 1 for .dic. OnDownloaded stores the bodies by it, since they may arrive
  // in either order.
  for (const char* extension : {".aff", ".dic"}) {
    loads_.push_back(std::make_unique<content::WholeBodyLoad>(
        factory, GURL(prefix + name + extension), kMaxDictionaryBytes,
        base::BindOnce(
            [](base::WeakPtr<SpellcheckService> self, std::string language,
               int part, bool ok, std::string body, std::string) {
              if (self) self->OnDownloaded(language, part, ok, std::move(body));
            },
            weak_factory_.GetWeakPtr(), language, part++)));
  }
}

void SpellcheckService::OnDownloaded(const std::string& language, int part,
                                     bool ok, std::string body) {
  auto it = downloads_.find(language);
  // If the other file has failed, it has removed the entry, so observers hear of one failure and
  // not two.
  if (it == downloads_.end()) return;
  std::vector<std::string>& parts = it->second;
  // An empty body counts as a failure, which lets an empty string below stand for a file that has
  // not arrived yet.
  if (!ok || body.empty()) {
    downloads_.erase(it);
    requested_.erase(language);
    for (Observer& observer : observers_) observer.OnDictionaryDownloadFailure(language);
    return;
  }
  parts.resize(2);
  parts[part] = std::move(body);
  if (parts[0].empty() || parts[1].empty()) return;
  // Moved out before the erase, since parts refers into the entry that goes away.
  std::vector<std::string> files = std::move(parts);
  downloads_.erase(it);
  const base::FilePath dir = context_->GetPath().Append(kDictionariesDirectory);
  const std::string name = DictionaryBaseName(language);
  runner_->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(
          [](scoped_refptr<Engine> engine, base::FilePath dir, std::string name,
             std::string language, std::vector<std::string> files) {
            base::CreateDirectory(dir);
            // Written whole or not at all: a torn file would load as a
            // broken dictionary on every later start.
            if (!base::ImportantFileWriter::WriteFileAtomically(
                    dir.Append(name + ".aff"), files[0]) ||
                !base::ImportantFileWriter::WriteFileAtomically(
                    dir.Append(name + ".dic"), files[1]))
              return false;
            return engine->Load(language, {dir});
          },
          engine_, dir, name, language, std::move(files)),
      base::BindOnce(
          [](base::WeakPtr<SpellcheckService> self, std::string language,
             bool loaded) {
            if (!self) return;
            // False covers both a failed write and files that Load could not open. Dropping the
            // language from requested_ lets a later change of the languages try again.
            if (!loaded) {
              self->requested_.erase(language);
              for (Observer& observer : self->observers_)
                observer.OnDictionaryDownloadFailure(language);
              return;
            }
            for (Observer& observer : self->observers_)
              observer.OnDictionaryDownloadSuccess(language);
            // A second pass, so that every observer has heard of the finished download before any
            // is told that the language is ready.
            for (Observer& observer : self->observers_)
              observer.OnDictionaryInitialized(language);
          },
          weak_factory_.GetWeakPtr(), language));
}

void SpellcheckService::OnCustomDictionaryLoaded() { PushCustomWords(); }
void SpellcheckService::OnCustomDictionaryChanged() { PushCustomWords(); }

// Sends a full copy and not the single change, so the engine's set cannot drift from the list.
// Checks posted earlier still use the old words.
void SpellcheckService::PushCustomWords() {
  std::set<std::string> words = custom_dictionary_->GetWords();
  runner_->PostTask(FROM_HERE, base::BindOnce(&Engine::SetCustomWords, engine_,
                                              std::move(words)));
}

// With checking off or no text, the callback runs before this returns; otherwise it runs later, on
// the calling sequence. Callers have to cope with both.
void SpellcheckService::CheckText(std::u16string text, CheckCallback callback) {
  if (!enabled() || text.empty()) {
    std::move(callback).Run({});
    return;
  }
  // The task holds a reference to the engine, so a check already posted does not need the service
  // to stay alive.
  runner_->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(
          [](scoped_refptr<Engine> engine, std::u16string text) {
            return engine->Check(text);
          },
          engine_, std::move(text)),
      std::move(callback));
}

// Does not consult enabled(). An empty word or one above kMaxWordBytes also goes to the engine,
// which answers with an empty list.
void SpellcheckService::GetSuggestions(std::u16string word,
                                       SuggestCallback callback) {
  runner_->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(
          [](scoped_refptr<Engine> engine, std::u16string word) {
            return engine->Suggest(word);
          },
          engine_, std::move(word)),
      std::move(callback));
}

}  // namespace spellcheck
