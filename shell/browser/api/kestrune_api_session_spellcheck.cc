// The session's spelling settings, custom dictionary and dictionary events.

#include <string>
#include <utility>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "chrome/browser/spellchecker/spellcheck_service.h"
#include "components/prefs/pref_service.h"
#include "components/spellcheck/spellcheck_languages.h"
#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/partition_prefs.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/promise.h"

namespace kestrune::api {

namespace {

constexpr char kUnexpectedState[] =
    "Spellcheck in unexpected state: failed to load custom dictionary.";

// The words are copied in the order in which GetWords() yields them; no sorting is done here. The
// copy lets the result outlive later changes to the dictionary.
std::vector<std::string> SortedWords(spellcheck::SpellcheckCustomDictionary* dictionary) {
  const auto& words = dictionary->GetWords();
  return std::vector<std::string>(words.begin(), words.end());
}

// Holds a listing promise until the custom dictionary has loaded.
class CustomDictionaryWaiter
    : public spellcheck::SpellcheckCustomDictionary::Observer {
 public:
  CustomDictionaryWaiter(gin_helper::Promise<std::vector<std::string>> promise,
                         base::WeakPtr<spellcheck::SpellcheckService> service)
      : promise_(std::move(promise)), service_(std::move(service)) {
    // The observer is added before loading starts, so the notification cannot be missed. The
    // service must be alive at this point, as the weak pointer is used without a test.
    service_->custom_dictionary()->AddObserver(this);
    service_->custom_dictionary()->Load();
  }

  // This runs once: it settles the promise and ends the waiter. If the service has gone in the
  // meantime, the promise is rejected and the dictionary is not touched. Otherwise the waiter must
  // take itself off the observer list, which would be left with a dangling pointer after the
  // delete.
  void OnCustomDictionaryLoaded() override {
    if (service_) {
      promise_.Resolve(SortedWords(service_->custom_dictionary()));
      service_->custom_dictionary()->RemoveObserver(this);
    } else {
      promise_.RejectWithErrorMessage(kUnexpectedState);
    }
    // Nothing else owns the waiter, so it frees itself here. No member may be used after this
    // line.
    delete this;
  }

 private:
  gin_helper::Promise<std::vector<std::string>> promise_;
  base::WeakPtr<spellcheck::SpellcheckService> service_;
};

}  // namespace

spellcheck::SpellcheckService* Session::SpellcheckServiceOf() {
  // Null stands for both a lost context and a context without a service, so callers need just one
  // test.
  return context_ ? spellcheck::SpellcheckService::Find(context_) : nullptr;
}

void Session::InstallSpellcheckObserver() {
  // Get is used here and its result is not tested, while the removal below goes through the lookup
  // that may return null and so also works once the context is gone.
  spellcheck::SpellcheckService::Get(context_, context_->prefs())->AddObserver(this);
}

void Session::RemoveSpellcheckObserver() {
  if (spellcheck::SpellcheckService* service = SpellcheckServiceOf())
    service->RemoveObserver(this);
}

// static
std::vector<std::string> Session::AvailableSpellCheckerLanguages() {
  return spellcheck::SpellCheckLanguages();
}

void Session::SetSpellCheckerLanguages(gin_helper::ErrorThrower thrower,
                                       const std::vector<std::string>& languages) {
  // The codes are collected in full before any preference is written. With one valid and one
  // unknown language the call throws and the previous settings stay in force.
  base::Value::List codes;
  for (const std::string& language : languages) {
    // What gets stored is the matching dictionary code, which may differ from the spelling the
    // script passed.
    const std::string code = spellcheck::GetCorrespondingSpellCheckLanguage(language);
    if (code.empty()) {
      thrower.ThrowError("Invalid language code provided: \"" + language +
                         "\" is not a valid language code");
      return;
    }
    codes.Append(code);
  }
  context_->prefs()->SetList(PartitionPrefs::kSpellCheckDictionaries, std::move(codes));
  // An empty list is valid and turns spell checking off; any other list turns it on, even if it
  // was off before.
  context_->prefs()->SetBoolean(PartitionPrefs::kEnableSpellChecking,
                                !languages.empty());
}

// static
void Session::SetSpellCheckerDictionaryDownloadURL(gin_helper::ErrorThrower thrower,
                                                   const GURL& url) {
  if (!url.is_valid()) {
    thrower.ThrowError(
        "The URL you provided to setSpellCheckerDictionaryDownloadURL is not a "
        "valid URL");
    return;
  }
  // The URL is set through a static call on the service class, so it is not bound to one session.
  spellcheck::SpellcheckService::SetDictionaryDownloadURL(url);
}

v8::Local<v8::Promise> Session::ListWordsInSpellCheckerDictionary(
    v8::Isolate* isolate) {
  gin_helper::Promise<std::vector<std::string>> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  spellcheck::SpellcheckService* service = SpellcheckServiceOf();
  if (!service) {
    promise.RejectWithErrorMessage(kUnexpectedState);
    return handle;
  }
  // A dictionary that is already loaded answers at once. Only otherwise is a waiter needed, since
  // asking for the words too early would give an incomplete list.
  if (service->custom_dictionary()->IsLoaded()) {
    promise.Resolve(SortedWords(service->custom_dictionary()));
    return handle;
  }
  // The waiter takes over the promise and deletes itself after the load notification, which is why
  // the pointer is not kept.
  new CustomDictionaryWaiter(std::move(promise), service->GetWeakPtr());
  return handle;
}

bool Session::AddWordToSpellCheckerDictionary(const std::string& word) {
  spellcheck::SpellcheckService* service = SpellcheckServiceOf();
  // The order matters: a null context_ gives a null service, so context_ is only dereferenced when
  // it is set. Temporary sessions return false and change nothing.
  if (!service || context_->IsOffTheRecord()) return false;
  return service->custom_dictionary()->ApplyChange(
      spellcheck::SpellcheckCustomDictionary::Change::kAdd, word);
}

bool Session::RemoveWordFromSpellCheckerDictionary(const std::string& word) {
  spellcheck::SpellcheckService* service = SpellcheckServiceOf();
  // The same two tests in the same order as for adding a word, so false can also mean that the
  // removal was not attempted.
  if (!service || context_->IsOffTheRecord()) return false;
  return service->custom_dictionary()->ApplyChange(
      spellcheck::SpellcheckCustomDictionary::Change::kRemove, word);
}

// This and the three handlers below run only while the session is registered as an observer,
// between InstallSpellcheckObserver and RemoveSpellcheckObserver. Each passes the language on as
// the event's single argument.
void Session::OnDictionaryInitialized(const std::string& language) {
  Emit("spellcheck-dictionary-initialized", language);
}

void Session::OnDictionaryDownloadBegin(const std::string& language) {
  Emit("spellcheck-dictionary-download-begin", language);
}

void Session::OnDictionaryDownloadSuccess(const std::string& language) {
  Emit("spellcheck-dictionary-download-success", language);
}

void Session::OnDictionaryDownloadFailure(const std::string& language) {
  Emit("spellcheck-dictionary-download-failure", language);
}

}  // namespace kestrune::api
