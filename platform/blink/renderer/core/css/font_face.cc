/*
 * Gives script its font faces and the document's set of them, and settles their promises. A face
 * is registered with the document's WebFonts under an id. Whether script or layout starts its
 * load, the end arrives in FontFace::Loaded, which settles the face's promise, runs the waiting
 * callbacks and then informs the set. The set gathers such changes into one posted check, which
 * lays out, fires the loading events and resolves the ready promise. WorldPromise keeps one
 * resolver per script state, so each state gets a promise of its own with the shared outcome.
 */
#include "blink/renderer/core/css/font_face.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/functional/bind.h"
#include "base/strings/string_util.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/web_fonts.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

std::string Trimmed(std::string_view s) {
  while (!s.empty() && g_ascii_isspace(s.front())) s.remove_prefix(1);
  while (!s.empty() && g_ascii_isspace(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string Unquoted(std::string s) {
  s = Trimmed(s);
  // The length check keeps a lone quote character from counting as both ends of a pair. Only one
  // pair is removed, and spaces inside it stay.
  if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0])
    return s.substr(1, s.size() - 2);
  return s;
}

// A descriptor value the face can take: no text that would end it.
bool Plain(const std::string& value) {
  return !value.empty() && value.find_first_of(";{}") == std::string::npos;
}

// What a font shorthand ("bold 16px Roboto, serif") asks for.
struct FontRequest {
  std::vector<std::string> families;
  int weight = 400;
  bool italic = false;
};

// Reads style and weight words up to the first other word, which must be the size, and takes the
// rest as families. "italic bold 16px/1.5 Roboto, serif" gives italic, weight 700 and the families
// Roboto and serif. On false, `out` may be partly filled.
bool ParseFontShorthand(const std::string& font, FontRequest* out) {
  std::vector<std::string_view> parts = SplitCssTopLevel(font, ' ');
  size_t i = 0;
  for (; i < parts.size(); ++i) {
    std::string word = base::ToLowerASCII(std::string(parts[i]));
    if (word == "italic" || word == "oblique") {
      out->italic = true;
    } else if (word == "bold" || word == "bolder") {
      out->weight = 700;
    } else if (word == "lighter") {
      out->weight = 300;
    } else if (!word.empty() && g_ascii_isdigit(word[0]) &&
               word.find_first_not_of("0123456789") == std::string::npos) {
      // Only a word made wholly of digits is a weight, so "700" is one while "16px" ends the loop
      // as the size. The clamp turns 0 into 1 and 5000 into 1000.
      out->weight = std::clamp(std::atoi(word.c_str()), 1, 1000);
    } else if (word == "normal" || word == "small-caps") {
    } else {
      break;
    }
  }
  // Then the size (with a line height after '/'), then the families.
  if (i >= parts.size()) return false;
  std::string size(parts[i]);
  static const char* const kSizeWords[] = {
      "xx-small", "x-small", "small", "medium", "large", "x-large",
      "xx-large", "xxx-large", "smaller", "larger"};
  // A size is recognized by its first character or as a keyword; the number and unit aren't
  // checked further. For keywords the part from '/' on is cut first, so "large/1.2" compares as
  // "large".
  bool is_size = !size.empty() && (g_ascii_isdigit(size[0]) || size[0] == '.');
  for (const char* word : kSizeWords)
    is_size = is_size || base::EqualsCaseInsensitiveASCII(
                             size.substr(0, size.find('/')), word);
  if (!is_size) return false;
  std::string rest;
  // The split at spaces also broke up family names, so they are joined again before the split at
  // commas: "Open", "Sans," and "serif" become "Open Sans" and "serif". Unquoted trims the extra
  // space at the end.
  for (++i; i < parts.size(); ++i) rest += std::string(parts[i]) + " ";
  for (std::string_view family : SplitCssTopLevel(rest, ',')) {
    std::string name = Unquoted(std::string(family));
    if (!name.empty()) out->families.push_back(name);
  }
  return !out->families.empty();
}

// Decodes UTF-8 up to the first invalid or cut-off sequence and returns what came before it, so
// bad text shortens the result and doesn't fail.
std::u32string CodePoints(const std::string& text) {
  std::u32string out;
  const char* end = text.c_str() + text.size();
  for (const char* c = text.c_str(); c < end; c = g_utf8_next_char(c)) {
    gunichar u = g_utf8_get_char_validated(c, end - c);
    if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2))
      break;
    out.push_back(u);
  }
  return out;
}

}  // namespace

// --- WorldPromise ------------------------------------------------------------

WorldPromise::WorldPromise() = default;
WorldPromise::~WorldPromise() = default;

v8::Local<v8::Promise> WorldPromise::Get(ScriptState* state) {
  v8::Isolate* isolate = state->isolate();
  auto found = resolvers_.find(state);
  // The same state gets the same promise on each call, as script expects of an attribute. If its
  // context is no longer valid, the entry is replaced instead.
  if (found != resolvers_.end() && state->ContextIsValid())
    return found->second.Get(isolate)->GetPromise();
  v8::Local<v8::Context> context = state->context();
  v8::Local<v8::Promise::Resolver> resolver =
      v8::Promise::Resolver::New(context).ToLocalChecked();
  resolvers_[state].Reset(isolate, resolver);
  // A promise first asked for after the outcome is known is settled at once, so a face can be
  // rejected before script has read its promise.
  if (state_ != State::kPending) Settle(state, resolver);
  return resolver->GetPromise();
}

void WorldPromise::Settle(ScriptState* state,
                          v8::Local<v8::Promise::Resolver> resolver) {
  SettleWith(state, resolver, state_ == State::kResolved, value_.get(),
             error_name_, error_message_);
}

// Takes the outcome as arguments and not from the members, because SettleAll must go on with the
// old outcome even if a reaction has renewed this object.
void WorldPromise::SettleWith(ScriptState* state,
                              v8::Local<v8::Promise::Resolver> resolver,
                              bool resolved, ScriptWrappable* value,
                              const std::string& error_name,
                              const std::string& error_message) {
  if (!state->ContextIsValid()) return;
  v8::Isolate* isolate = state->isolate();
  v8::Local<v8::Context> context = state->context();
  RunInContext(context, [&] {
    if (resolved) {
      resolver->Resolve(context, bindings::ToV8(isolate, value)).Check();
    } else {
      v8::Local<v8::Value> error = bindings::CreateDOMException(
          isolate,
          error_name == "SyntaxError" ? DOMExceptionCode::kSyntaxError
                                      : DOMExceptionCode::kNetworkError,
          error_message);
      resolver->Reject(context, error).Check();
      // A face that failed is no unhandled error of the page by itself.
      resolver->GetPromise()->MarkAsHandled();
    }
  });
}

void WorldPromise::SettleAll() {
  // Reactions run as each settles, and may renew this (mends settling
  // through a list they clear).
  const bool resolved = state_ == State::kResolved;
  scoped_refptr<ScriptWrappable> value = value_;
  const std::string name = error_name_, message = error_message_;
  // The resolvers are copied out first, since a reaction may call Get or Renew and change the map
  // during the loop.
  std::vector<std::pair<ScriptState*, v8::Global<v8::Promise::Resolver>>> now;
  for (auto& [state, global] : resolvers_) {
    if (!state->ContextIsValid()) continue;
    v8::HandleScope scope(state->isolate());
    now.emplace_back(state, v8::Global<v8::Promise::Resolver>(
                                state->isolate(), global.Get(state->isolate())));
  }
  for (auto& [state, global] : now) {
    // Checked a second time because a reaction run earlier in this loop may have ended this
    // state's context.
    if (!state->ContextIsValid()) continue;
    v8::HandleScope scope(state->isolate());
    SettleWith(state, global.Get(state->isolate()), resolved, value.get(), name,
               message);
  }
}

void WorldPromise::Resolve(ScriptWrappable* value) {
  // The first outcome stands until Renew. FontFaceSet::CheckReady relies on this when it resolves
  // an already resolved promise again.
  if (state_ != State::kPending) return;
  state_ = State::kResolved;
  value_ = value;
  SettleAll();
}

void WorldPromise::Reject(const std::string& name, const std::string& message) {
  if (state_ != State::kPending) return;
  state_ = State::kRejected;
  error_name_ = name;
  error_message_ = message;
  SettleAll();
}

// A pending promise is kept, so those already handed out will still settle. After an outcome the
// resolvers are dropped: old promises keep their result, and the next Get makes a new one.
void WorldPromise::Renew() {
  if (state_ == State::kPending) return;
  state_ = State::kPending;
  resolvers_.clear();
  value_ = nullptr;
}

// --- FontFace ------------------------------------------------------------------

scoped_refptr<FontFace> FontFace::Create(
    Document* document, const std::string& family, const std::string& source,
    std::optional<std::string> data, const FontFaceDescriptors& descriptors) {
  // A face is returned in every case. Unreadable descriptors show as status "error" and a rejected
  // loaded promise, not as an exception.
  scoped_refptr<FontFace> face(new FontFace(document, family, descriptors));
  FontFaceDescriptors& d = face->descriptors_;
  FontFaceRule rule;
  rule.family = Unquoted(family);
  bool ok = !rule.family.empty() && rule.family.find_first_of(";{}\"") ==
                                        std::string::npos;
  ok = ok && Plain(d.weight) &&
       ParseFontWeightRange(d.weight, &rule.weight_min, &rule.weight_max);
  std::string style = base::ToLowerASCII(Trimmed(d.style));
  // "oblique" is matched as a prefix so that an angle may follow, as in "oblique 10deg"; the rule
  // records only that the style is oblique. Anything else but "normal" fails the face.
  if (style == "italic")
    rule.style = FontFaceRule::Style::kItalic;
  else if (style.rfind("oblique", 0) == 0 && Plain(style))
    rule.style = FontFaceRule::Style::kOblique;
  else
    ok = ok && style == "normal";
  ok = ok && Plain(d.stretch) && Plain(d.unicode_range) &&
       ParseUnicodeRange(d.unicode_range, &rule.unicode_ranges);
  std::string display = base::ToLowerASCII(Trimmed(d.display));
  ok = ok && (display == "auto" || display == "block" || display == "swap" ||
              display == "fallback" || display == "optional");
  rule.display = display;
  // Kept on the face as well, because the rule is moved into the registry below and Matches needs
  // the ranges later.
  face->ranges_ = rule.unicode_ranges;
  // Given data takes the place of the source, which is then not parsed. Otherwise the source is
  // read inside a made-up rule, and exactly one rule with at least one source must come out.
  if (ok && !data) {
    // The source as a src descriptor reads it.
    std::vector<FontFaceRule> parsed = ParseFontFaceRules(
        "@font-face{font-family:x;src:" + source + "}");
    ok = parsed.size() == 1 && !parsed[0].sources.empty();
    if (ok) rule.sources = parsed[0].sources;
  }
  if (!ok) {
    face->status_ = Status::kError;
    face->loaded_.Reject("SyntaxError", "The font face could not be read.");
    return face;
  }
  if (WebFonts* fonts = face->Fonts()) {
    // The registry is stored with the id, as an id means something only to the WebFonts that
    // issued it. The end of the load is watched through a weak pointer, so a face destroyed
    // earlier is simply not called.
    face->registry_ = fonts;
    face->face_id_ = fonts->CreateScriptFace(
        std::move(rule), std::move(data), document ? document->url().spec() : "");
    // Layout may start the load of an added face: hear of its end too.
    fonts->WatchScriptFace(face->face_id_,
                           base::BindOnce(&FontFace::Loaded,
                                          face->weak_factory_.GetWeakPtr()));
    // A face of bytes is loaded at once.
    if (face->status_ == Status::kUnloaded &&
        fonts->ScriptFaceStatus(face->face_id_) ==
            WebFonts::FaceStatus::kUnloaded &&
        fonts->ScriptFaceHasData(face->face_id_))
      face->Load();
  } else {
    face->status_ = Status::kError;
    face->loaded_.Reject("NetworkError", "The document shows no fonts.");
  }
  return face;
}

FontFace::FontFace(Document* document, const std::string& family,
                   const FontFaceDescriptors& descriptors)
    : document_(document), family_(family), descriptors_(descriptors) {}

FontFace::~FontFace() {
  // The stored registry is used only if it is still the document's current one. After a layout is
  // gone or replaced, the pointer may be stale and is compared but not followed.
  if (face_id_ && registry_ == Fonts()) registry_->ReleaseScriptFace(face_id_);
}

WebFonts* FontFace::Fonts() const {
  DocumentLayout* layout = document_ ? document_->Layout() : nullptr;
  return layout ? layout->Fonts() : nullptr;
}

std::string FontFace::status() const {
  // A load started by layout isn't recorded in status_, so it is looked up in the registry and
  // reported without being stored. A later Load() thus still sees kUnloaded and takes its normal
  // path.
  Status status = status_;
  // Layout starts the loads of the faces it uses.
  if (status == Status::kUnloaded && face_id_ && registry_ == Fonts() &&
      registry_->ScriptFaceStatus(face_id_) == WebFonts::FaceStatus::kLoading)
    status = Status::kLoading;
  switch (status) {
    case Status::kUnloaded: return "unloaded";
    case Status::kLoading: return "loading";
    case Status::kLoaded: return "loaded";
    case Status::kError: return "error";
  }
  return "error";
}

v8::Local<v8::Promise> FontFace::LoadedPromise(ScriptState* state) {
  return loaded_.Get(state);
}

// `done` runs once the face is settled, whether it loaded or failed: at once if that has already
// happened, otherwise from Loaded. Calls made during a load only join the queue.
void FontFace::Load(base::OnceClosure done) {
  if (status_ == Status::kLoaded || status_ == Status::kError) {
    if (done) std::move(done).Run();
    return;
  }
  // Queued before the registry check, so that the Loaded(false) below also runs this callback.
  if (done) waiting_.push_back(std::move(done));
  if (status_ == Status::kLoading) return;
  if (!face_id_ || registry_ != Fonts()) {
    Loaded(false);
    return;
  }
  // Set before the calls that follow, so a Load() reached from them only waits and doesn't start a
  // second load.
  status_ = Status::kLoading;
  if (set_) set_->FaceLoading();
  // The callback is empty because the result comes through the watch set up in Create, which also
  // covers loads started by layout.
  registry_->LoadScriptFace(face_id_, base::BindOnce([](bool) {}));
}

void FontFace::Loaded(bool ok) {
  // The first result wins; a later report finds the face settled and must not settle it or inform
  // the set again.
  if (status_ == Status::kLoaded || status_ == Status::kError) return;
  status_ = ok ? Status::kLoaded : Status::kError;
  if (ok)
    loaded_.Resolve(this);
  else
    loaded_.Reject("NetworkError", "The font face could not be loaded.");
  // Moved to a local first, so that a callback which reaches this face again can't change the list
  // being walked.
  auto waiting = std::move(waiting_);
  for (auto& done : waiting) std::move(done).Run();
  if (set_) set_->FaceSettled(this, ok);
}

bool FontFace::Matches(const std::string& family,
                       const std::u32string& text) const {
  if (!base::EqualsCaseInsensitiveASCII(Unquoted(family_), family))
    return false;
  // Empty text or a face without ranges matches on family alone. Otherwise one covered character
  // is enough: with the range 41 to 5A, "aB" matches through B (42), while "a" (61) doesn't.
  if (text.empty() || ranges_.empty()) return true;
  for (char32_t c : text) {
    for (const auto& [first, last] : ranges_)
      if (c >= first && c <= last) return true;
  }
  return false;
}

void FontFace::SetAddedTo(FontFaceSet* set) {
  // A plain back pointer that holds no reference; the set resets it when the face is removed and
  // in its own destructor.
  set_ = set;
  if (face_id_ && registry_ == Fonts())
    registry_->SetScriptFaceAdded(face_id_, set != nullptr);
}

// --- FontFaceSet ---------------------------------------------------------------

scoped_refptr<FontFaceSet> FontFaceSet::Create(Document& document) {
  scoped_refptr<FontFaceSet> set(new FontFaceSet(document));
  // Posts a first check, so the ready promise resolves even if no face is ever added. FontsChanged
  // takes a reference to the set, so `set` must hold one already.
  set->FontsChanged();
  return set;
}

FontFaceSet::FontFaceSet(Document& document) : document_(&document) {}

FontFaceSet::~FontFaceSet() {
  for (const auto& face : faces_) face->SetAddedTo(nullptr);
}

void FontFaceSet::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  for (const auto& face : faces_) visitor.Trace(face.get());
}

void FontFaceSet::add(FontFace* face) {
  // The list holds no null and no face twice, so removing the one entry found is enough to take a
  // face out.
  if (!face || has(face)) return;
  faces_.push_back(face);
  face->SetAddedTo(this);
  FontsChanged();
}

bool FontFaceSet::deleteForBindings(FontFace* face) {
  auto at = std::find(faces_.begin(), faces_.end(), face);
  if (at == faces_.end()) return false;
  (*at)->SetAddedTo(nullptr);
  // The face is detached before this, since erasing may drop the last reference to it.
  faces_.erase(at);
  FontsChanged();
  return true;
}

bool FontFaceSet::has(FontFace* face) const {
  return std::find(faces_.begin(), faces_.end(), face) != faces_.end();
}

void FontFaceSet::clear() {
  for (const auto& face : faces_) face->SetAddedTo(nullptr);
  faces_.clear();
  FontsChanged();
}

void FontFaceSet::DocumentGone() {
  for (const auto& face : faces_) face->SetAddedTo(nullptr);
  faces_.clear();
  loaded_.clear();
  failed_.clear();
  // A check that is still posted finds no document and returns, so no events are fired after this
  // point.
  document_ = nullptr;
}

bool FontFaceSet::AnyLoading() const {
  for (const auto& face : faces_)
    if (face->status() == "loading") return true;
  // Faces from the page's own @font-face rules aren't in faces_, so the registry's count of
  // running loads is asked as well.
  DocumentLayout* layout = document_ ? document_->Layout() : nullptr;
  WebFonts* fonts = layout ? layout->Fonts() : nullptr;
  return fonts && fonts->loading_count() > 0;
}

std::string FontFaceSet::status() const {
  // loading_ stays set from the start of a load until the check is about to fire the final events,
  // so script sees "loading" for a while after the last face has settled.
  return loading_ || AnyLoading() ? "loading" : "loaded";
}

void FontFaceSet::FaceLoading() {
  // Only the first face of a loading period renews the promise and makes a "loading" event due.
  // The event itself waits for the posted check, so no listener runs inside the call that started
  // the load.
  if (!loading_) {
    loading_ = true;
    loading_event_due_ = true;
    ready_.Renew();
  }
  FontsChanged();
}

void FontFaceSet::FaceSettled(FontFace* face, bool loaded) {
  // A load started by layout ends without FaceLoading having been called, so the period is opened
  // here and still gets its "loading" event before the final ones.
  if (!loading_) FaceLoading();
  (loaded ? loaded_ : failed_).push_back(face);
  FontsChanged();
}

v8::Local<v8::Promise> FontFaceSet::ReadyPromise(ScriptState* state) {
  return ready_.Get(state);
}

void FontFaceSet::FontsChanged() {
  // Several changes before the task runs share one check. The task holds a reference to the set
  // and clears the flag first, so a change made during the check posts another.
  if (check_posted_) return;
  check_posted_ = true;
  scoped_refptr<FontFaceSet> self(this);
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce([](scoped_refptr<FontFaceSet> set) {
        set->check_posted_ = false;
        set->CheckReady();
      }, self));
}

void FontFaceSet::CheckReady() {
  if (!document_) return;
  // The text laid out now asks for the faces it uses.
  if (DocumentLayout* layout = document_->Layout()) layout->LayOutNow();
  // Covers loads that the layout just above has started, which didn't pass through FaceLoading.
  if (AnyLoading() && !loading_) {
    loading_ = true;
    loading_event_due_ = true;
    ready_.Renew();
  }
  if (loading_event_due_) {
    loading_event_due_ = false;
    Dispatch("loading", {});
  }
  // The period isn't over while anything loads; the check runs again on a later FontsChanged.
  if (AnyLoading()) return;
  if (loading_) {
    // Loaded: the events, then the promise (whose reactions may run as
    // soon as it is settled).
    loading_ = false;
    // Taken out before dispatching, so faces that settle while listeners run are kept for the next
    // period. With one face loaded and one failed, loadingdone and loadingerror carry one face
    // each; loadingdone is sent even when its list is empty.
    std::vector<scoped_refptr<FontFace>> loaded = std::move(loaded_);
    std::vector<scoped_refptr<FontFace>> failed = std::move(failed_);
    loaded_.clear();
    failed_.clear();
    Dispatch("loadingdone", std::move(loaded));
    if (!failed.empty()) Dispatch("loadingerror", std::move(failed));
    // A listener may have started another load.
    if (loading_) return;
  }
  // Also reached when nothing was loading, which is how the promise of a page without font loads
  // resolves.
  ready_.Resolve(this);
}

void FontFaceSet::Dispatch(const std::string& type,
                           std::vector<scoped_refptr<FontFace>> faces) {
  // Checks run from a posted task, where no handle scope of a script call is open.
  v8::HandleScope scope(v8::Isolate::GetCurrent());
  scoped_refptr<FontFaceSetLoadEvent> event =
      FontFaceSetLoadEvent::Create(type, std::move(faces));
  event->SetTrusted(true);
  DispatchEvent(*event);
}

// Collects the set's faces family by family, in the order the shorthand names them. A family named
// twice lists its faces twice. If the shorthand can't be read, `bad` is set and the result is
// empty.
std::vector<scoped_refptr<FontFace>> FontFaceSet::Matching(
    const std::string& font, const std::string& text, bool* bad,
    bool start_loads) {
  FontRequest request;
  *bad = !ParseFontShorthand(font, &request);
  std::vector<scoped_refptr<FontFace>> out;
  if (*bad) return out;
  std::u32string chars = CodePoints(text);
  for (const std::string& family : request.families) {
    for (const auto& face : faces_)
      if (face->Matches(family, chars)) out.push_back(face);
    if (!start_loads) continue;
    // The page's own @font-face rules of the family start loading too.
    DocumentLayout* layout = document_ ? document_->Layout() : nullptr;
    // Called only for its effect of starting the load. These faces aren't in the result, so
    // FontFaceSet::Load doesn't wait for them.
    if (WebFonts* fonts = layout ? layout->Fonts() : nullptr)
      fonts->Resolve(family, request.weight, request.italic);
  }
  return out;
}

bool FontFaceSet::check(const std::string& font, const std::string& text,
                        bool* bad) {
  // A face that failed also gives false, as only "loaded" counts. With no matching face the loop
  // does nothing, and the answer is true for a readable shorthand.
  for (const auto& face : Matching(font, text, bad, false))
    if (face->status() != "loaded") return false;
  return !*bad;
}

void FontFaceSet::Load(
    const std::string& font, const std::string& text,
    base::OnceCallback<void(std::optional<std::vector<scoped_refptr<FontFace>>>)>
        done) {
  bool bad = false;
  std::vector<scoped_refptr<FontFace>> faces = Matching(font, text, &bad, true);
  if (bad) {
    std::move(done).Run(std::nullopt);
    return;
  }
  // Shared by the callbacks of all faces; the last one to finish runs `done`. Three faces count 3,
  // 2, 1, 0. Failed faces count down too, so the list handed over may contain some.
  struct Waiting {
    std::vector<scoped_refptr<FontFace>> faces;
    size_t left;
    base::OnceCallback<void(std::optional<std::vector<scoped_refptr<FontFace>>>)>
        done;
  };
  // The count is complete before the first Load call, because a face that is already settled runs
  // its callback at once, and a count built up along the way would reach zero too early.
  auto waiting = std::make_shared<Waiting>(
      Waiting{faces, faces.size(), std::move(done)});
  auto one_done = [](std::shared_ptr<Waiting> w) {
    if (--w->left) return;
    std::move(w->done).Run(w->faces);
  };
  // With no faces no callback would ever run, so the empty list is delivered here.
  if (faces.empty()) {
    std::move(waiting->done).Run(std::move(faces));
    return;
  }
  for (const auto& face : faces)
    face->Load(base::BindOnce(one_done, waiting));
}

void FontFaceSetLoadEvent::Trace(ScriptWrappableVisitor& visitor) const {
  Event::Trace(visitor);
  for (const auto& face : faces_) visitor.Trace(face.get());
}

}  // namespace blink
