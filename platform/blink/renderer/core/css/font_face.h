#ifndef BLINK_RENDERER_CORE_CSS_FONT_FACE_H_
#define BLINK_RENDERER_CORE_CSS_FONT_FACE_H_

// Fonts made and loaded by script: FontFace, and the document's set of
// them (document.fonts), which the page's text uses while they are in it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/events/event_target.h"
#include "v8.h"

namespace blink {

class Document;
class FontFaceSet;
class ScriptState;
class WebFonts;

// A promise of each world of script that asks, settled once for all.
class WorldPromise {
 public:
  WorldPromise();
  ~WorldPromise();
  v8::Local<v8::Promise> Get(ScriptState* state);
  // Resolves with `value`'s wrapper in each world.
  void Resolve(ScriptWrappable* value);
  // Rejects with a DOMException `name`.
  void Reject(const std::string& name, const std::string& message);
  // A pending promise again (the old one stays as it was settled).
  void Renew();
  bool pending() const { return state_ == State::kPending; }

 private:
  enum class State { kPending, kResolved, kRejected };
  void SettleAll();
  void Settle(ScriptState* state, v8::Local<v8::Promise::Resolver> resolver);
  static void SettleWith(ScriptState* state,
                         v8::Local<v8::Promise::Resolver> resolver,
                         bool resolved, ScriptWrappable* value,
                         const std::string& error_name,
                         const std::string& error_message);
  State state_ = State::kPending;
  std::map<ScriptState*, v8::Global<v8::Promise::Resolver>> resolvers_;
  scoped_refptr<ScriptWrappable> value_;
  std::string error_name_, error_message_;
};

struct FontFaceDescriptors {
  std::string style = "normal";
  std::string weight = "normal";
  std::string stretch = "normal";
  std::string unicode_range = "U+0-10FFFF";
  std::string display = "auto";
  std::string feature_settings = "normal";
};

class FontFace final : public ScriptWrappable {
 public:
  // `source` is a src descriptor's text when `data` is null; a bad one
  // or a bad descriptor makes a face whose status is "error".
  static scoped_refptr<FontFace> Create(Document* document,
                                        const std::string& family,
                                        const std::string& source,
                                        std::optional<std::string> data,
                                        const FontFaceDescriptors& descriptors);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  const std::string& family() const { return family_; }
  const std::string& style() const { return descriptors_.style; }
  const std::string& weight() const { return descriptors_.weight; }
  const std::string& stretch() const { return descriptors_.stretch; }
  const std::string& unicodeRange() const { return descriptors_.unicode_range; }
  const std::string& display() const { return descriptors_.display; }
  const std::string& featureSettings() const {
    return descriptors_.feature_settings;
  }
  // "unloaded", "loading", "loaded" or "error".
  std::string status() const;
  v8::Local<v8::Promise> LoadedPromise(ScriptState* state);
  // Starts loading (once); `done` runs when it settled (now if it has).
  void Load(base::OnceClosure done = base::OnceClosure());
  bool loading() const { return status_ == Status::kLoading; }
  bool failed() const { return status_ == Status::kError; }

  // Whether its family is `family` and it has a character of `text`
  // (any, when `text` is empty).
  bool Matches(const std::string& family, const std::u32string& text) const;
  // While in the document's set (not null), layout uses it.
  void SetAddedTo(FontFaceSet* set);

 private:
  enum class Status { kUnloaded, kLoading, kLoaded, kError };
  FontFace(Document* document, const std::string& family,
           const FontFaceDescriptors& descriptors);
  ~FontFace() override;
  WebFonts* Fonts() const;
  void Loaded(bool ok);

  scoped_refptr<Document> document_;
  std::string family_;
  FontFaceDescriptors descriptors_;
  std::vector<std::pair<uint32_t, uint32_t>> ranges_;
  Status status_ = Status::kUnloaded;
  // The face in the page's font registry, 0 when it has none; the
  // registry it is in.
  int face_id_ = 0;
  WebFonts* registry_ = nullptr;
  FontFaceSet* set_ = nullptr;
  WorldPromise loaded_;
  std::vector<base::OnceClosure> waiting_;
  base::WeakPtrFactory<FontFace> weak_factory_{this};
};

// document.fonts.
class FontFaceSet final : public EventTarget {
 public:
  static scoped_refptr<FontFaceSet> Create(Document& document);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  void add(FontFace* face);
  bool deleteForBindings(FontFace* face);
  bool has(FontFace* face) const;
  void clear();
  uint32_t size() const { return static_cast<uint32_t>(faces_.size()); }
  const std::vector<scoped_refptr<FontFace>>& faces() const { return faces_; }
  // "loading" or "loaded".
  std::string status() const;
  v8::Local<v8::Promise> ReadyPromise(ScriptState* state);
  // The faces of the set that `font` (a font shorthand) names and that
  // have a character of `text`; `bad` when `font` cannot be read. The
  // page's own faces of those families start loading.
  std::vector<scoped_refptr<FontFace>> Matching(const std::string& font,
                                                const std::string& text,
                                                bool* bad, bool start_loads);
  // Whether those faces are all loaded.
  bool check(const std::string& font, const std::string& text, bool* bad);
  // Loads those faces; `done` gets them once all settled, or null for a
  // bad `font`.
  void Load(const std::string& font, const std::string& text,
            base::OnceCallback<void(std::optional<std::vector<scoped_refptr<FontFace>>>)> done);
  // A face of the set, or the page's own fonts, changed.
  void FontsChanged();
  // A face of the set started loading; it loaded or failed.
  void FaceLoading();
  void FaceSettled(FontFace* face, bool loaded);
  // Its document goes: the faces are let go (they hold the document).
  void DocumentGone();

 private:
  explicit FontFaceSet(Document& document);
  ~FontFaceSet() override;
  bool AnyLoading() const;
  void CheckReady();
  void Dispatch(const std::string& type,
                std::vector<scoped_refptr<FontFace>> faces);

  Document* document_;
  std::vector<scoped_refptr<FontFace>> faces_;
  WorldPromise ready_;
  bool loading_ = false;
  bool loading_event_due_ = false;
  bool check_posted_ = false;
  // Since the last loadingdone: what loaded and what failed.
  std::vector<scoped_refptr<FontFace>> loaded_, failed_;
};

class FontFaceSetLoadEvent final : public Event {
 public:
  static scoped_refptr<FontFaceSetLoadEvent> Create(
      const std::string& type, std::vector<scoped_refptr<FontFace>> faces) {
    return scoped_refptr<FontFaceSetLoadEvent>(
        new FontFaceSetLoadEvent(type, std::move(faces)));
  }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  const std::vector<scoped_refptr<FontFace>>& fontfaces() const {
    return faces_;
  }

 private:
  FontFaceSetLoadEvent(const std::string& type,
                       std::vector<scoped_refptr<FontFace>> faces)
      : Event(type, EventInit{}), faces_(std::move(faces)) {}
  std::vector<scoped_refptr<FontFace>> faces_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_FONT_FACE_H_
