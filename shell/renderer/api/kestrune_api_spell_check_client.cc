/*
 * Turns a text check request from blink into one call of the page's script function, and the
 * script's answer into marked ranges. A request is kept in pending_ while a posted task cuts its
 * text into words and sends the distinct ones to the provider with a callback. pending_ also tells
 * the stages apart: null means idle, an empty word list means the task has yet to run, and a
 * filled list means the provider was asked. A newer request cancels the one before it, so one at
 * most is open.
 */
#include "shell/renderer/api/kestrune_api_spell_check_client.h"

#include <limits>
#include <unordered_set>
#include <utility>

#include "base/functional/bind.h"
#include "base/task/sequenced_task_runner.h"
#include "gin/converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/microtasks_scope.h"

namespace kestrune::api {

namespace {

// Offsets come as size_t but a result stores them as int, so CheckPendingText tests them here
// before it casts.
bool Fits(size_t value) {
  return value <= static_cast<size_t>(std::numeric_limits<int32_t>::max());
}

}  // namespace

// The function is looked up once, so a spellCheck assigned to the provider later is not seen. If
// the property is missing or not callable, check_function_ stays empty and CheckPendingText
// cancels each request.
JsSpellCheckClient::JsSpellCheckClient(const std::string& language,
                                       v8::Isolate* isolate,
                                       v8::Local<v8::Object> provider)
    : language_(language), isolate_(isolate) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  context_.Reset(isolate, context);
  provider_.Reset(isolate, provider);
  v8::Local<v8::Value> check;
  if (provider->Get(context, gin::StringToV8(isolate, "spellCheck")).ToLocal(&check) &&
      check->IsFunction())
    check_function_.Reset(isolate, check.As<v8::Function>());
}

JsSpellCheckClient::~JsSpellCheckClient() = default;

void JsSpellCheckClient::RequestCheckingOfText(
    const std::u16string& text,
    std::unique_ptr<blink::WebTextCheckingCompletion> completion) {
  // This return comes before pending_ is touched, so a text with nothing to check leaves an
  // earlier request running.
  if (text.empty() || !spellcheck::ContainsScriptCharacter(text)) {
    completion->DidCancelCheckingText();
    return;
  }
  if (pending_) pending_->completion->DidCancelCheckingText();
  pending_ = std::make_unique<PendingTextCheck>();
  pending_->text = text;
  pending_->completion = std::move(completion);
  // Two quick requests post two tasks: the first checks the newer text, and the second finds its
  // words filled in, or pending_ null, and returns. The weak pointer drops the task if the client
  // is gone.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&JsSpellCheckClient::CheckPendingText,
                                weak_factory_.GetWeakPtr()));
}

void JsSpellCheckClient::CheckPendingText() {
  // A task for a request already given to the provider does nothing.
  if (!pending_ || !pending_->words.empty()) return;
  if (pending_->text.empty() || check_function_.IsEmpty()) {
    pending_->completion->DidCancelCheckingText();
    pending_.reset();
    return;
  }
  text_iterator_.SetText(pending_->text);
  std::set<std::u16string> words;
  std::u16string word;
  size_t start, length;
  for (;;) {
    const auto status = text_iterator_.GetNextWord(&word, &start, &length);
    if (status == spellcheck::SpellcheckWordIterator::WordIteratorStatus::kEnd)
      break;
    if (status != spellcheck::SpellcheckWordIterator::WordIteratorStatus::kWord)
      continue;
    // An offset beyond int ends the walk; the words collected before it are still checked.
    if (!Fits(start) || !Fits(length)) break;
    CheckedWord checked;
    checked.result.location = static_cast<int>(start);
    checked.result.length = static_cast<int>(length);
    checked.text = word;
    std::vector<std::u16string> parts = SplitContraction(word);
    // A word with two parts puts three strings into the set: the whole and both parts.
    if (parts.size() >= 2) checked.contraction_parts = std::move(parts);
    words.insert(word);
    for (const auto& part : checked.contraction_parts) words.insert(part);
    pending_->words.push_back(std::move(checked));
  }
  if (pending_->words.empty()) {
    pending_->completion->DidFinishCheckingText({});
    pending_.reset();
    return;
  }
  // The provider may answer inside this call, which clears pending_, so nothing may use it
  // afterwards.
  AskProvider(words);
}

// Needs its own iterator: SetText on text_iterator_ would lose the caller's place in the text.
std::vector<std::u16string> JsSpellCheckClient::SplitContraction(
    const std::u16string& word) {
  std::vector<std::u16string> parts;
  contraction_iterator_.SetText(word);
  std::u16string part;
  size_t start, length;
  for (;;) {
    const auto status = contraction_iterator_.GetNextWord(&part, &start, &length);
    if (status == spellcheck::SpellcheckWordIterator::WordIteratorStatus::kEnd)
      break;
    if (status == spellcheck::SpellcheckWordIterator::WordIteratorStatus::kWord)
      parts.push_back(part);
  }
  return parts;
}

void JsSpellCheckClient::AskProvider(const std::set<std::u16string>& words) {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Context> context = context_.Get(isolate_);
  v8::Context::Scope context_scope(context);
  gin_helper::MicrotasksScope microtasks(isolate_, context->GetMicrotaskQueue(),
                                         false, v8::MicrotasksScope::kRunMicrotasks);
  // Script can keep this callback and call it late or twice. The weak pointer covers a destroyed
  // client, the check at the top of OnProviderAnswer a request already settled.
  v8::Local<v8::Value> callback = gin_helper::CallbackToV8Leaked(
      isolate_, base::BindRepeating(&JsSpellCheckClient::OnProviderAnswer,
                                    weak_factory_.GetWeakPtr()));
  std::vector<std::u16string> list(words.begin(), words.end());
  v8::Local<v8::Value> argv[] = {gin::ConvertToV8(isolate_, list), callback};
  // What the provider throws is its own; the request waits for an answer.
  v8::Local<v8::Value> ignored;
  if (!check_function_.Get(isolate_)
           ->Call(context, provider_.Get(isolate_), 2, argv)
           .ToLocal(&ignored))
    return;
}

void JsSpellCheckClient::OnProviderAnswer(
    const std::vector<std::u16string>& misspelled) {
  // An answer with nothing asked (already answered, or replaced by a
  // request still waiting for its task) changes nothing.
  if (!pending_ || pending_->words.empty()) return;
  std::unordered_set<std::u16string> set(misspelled.begin(), misspelled.end());
  std::vector<blink::WebTextCheckingResult> results;
  for (const CheckedWord& word : pending_->words) {
    if (!set.count(word.text)) continue;
    // A contraction is marked only if the answer lists the whole and at least one part: the whole
    // alone gives no marker.
    if (!word.contraction_parts.empty()) {
      bool part_misspelled = false;
      for (const auto& part : word.contraction_parts)
        part_misspelled = part_misspelled || set.count(part);
      if (!part_misspelled) continue;
    }
    results.push_back(word.result);
  }
  // Taken out of pending_ first, so a request made during the completion finds the client idle and
  // does not cancel this one.
  std::unique_ptr<PendingTextCheck> done = std::move(pending_);
  done->completion->DidFinishCheckingText(results);
}

}  // namespace kestrune::api
