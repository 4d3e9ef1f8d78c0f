#ifndef BLINK_RENDERER_CORE_HTML_FORMS_FORM_DATA_H_
#define BLINK_RENDERER_CORE_HTML_FORMS_FORM_DATA_H_

#include <string>
#include <utility>
#include <vector>

#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/fileapi/file.h"

namespace blink {

class ExceptionState;
class HTMLElement;
class HTMLFormElement;

// A form's entries: names with strings or files. Names and string values
// are scalar-value strings as script gave them; the encodings normalise
// line breaks.
class FormData final : public ScriptWrappable {
 public:
  struct Entry {
    std::string name;
    std::string value;          // when no file
    scoped_refptr<File> file;   // null for a string entry
  };

  static scoped_refptr<FormData> Create() {
    return scoped_refptr<FormData>(new FormData());
  }
  // new FormData(form, submitter): the form's entry list, after its
  // formdata event.
  static scoped_refptr<FormData> Create(HTMLFormElement* form,
                                        HTMLElement* submitter,
                                        ExceptionState& es);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  void Append(std::string name, std::string value);
  // A blob becomes a File named `filename`, else its own name or "blob".
  void AppendBlob(std::string name, Blob* blob,
                  const std::optional<std::string>& filename);
  void AppendEntry(Entry entry) { entries_.push_back(std::move(entry)); }
  void Remove(const std::string& name);
  const Entry* Get(const std::string& name) const;
  std::vector<const Entry*> GetAll(const std::string& name) const;
  bool has(const std::string& name) const { return Get(name) != nullptr; }
  // Replaces the first entry of `name` and drops the others (or appends).
  void Set(Entry entry);
  const std::vector<Entry>& entries() const { return entries_; }

  static Entry MakeBlobEntry(std::string name, Blob* blob,
                             const std::optional<std::string>& filename);

  // The encodings of a form submission and of a request body.
  std::string EncodeUrlencoded() const;
  std::string EncodeTextPlain() const;
  // Returns the body; `boundary` gets the boundary it used.
  std::string EncodeMultipart(std::string* boundary) const;

 private:
  FormData() = default;
  std::vector<Entry> entries_;
};

// The entry list a form submits with `submitter` (may be null); null
// while the form is already building one (a formdata listener asking
// again). Fires formdata at the form.
scoped_refptr<FormData> ConstructEntryList(HTMLFormElement& form,
                                           HTMLElement* submitter);

class FormDataEvent final : public Event {
 public:
  static scoped_refptr<FormDataEvent> Create(const std::string& type,
                                             const EventInit& init,
                                             scoped_refptr<FormData> data) {
    return scoped_refptr<FormDataEvent>(
        new FormDataEvent(type, init, std::move(data)));
  }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  FormData* formData() const { return data_.get(); }

 private:
  FormDataEvent(const std::string& type, const EventInit& init,
                scoped_refptr<FormData> data)
      : Event(type, init), data_(std::move(data)) {}
  scoped_refptr<FormData> data_;
};

// The submit event, naming the button that submitted (null for none).
class SubmitEvent final : public Event {
 public:
  static scoped_refptr<SubmitEvent> Create(const std::string& type,
                                           const EventInit& init,
                                           scoped_refptr<HTMLElement> submitter);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  HTMLElement* submitter() const { return submitter_.get(); }

 private:
  SubmitEvent(const std::string& type, const EventInit& init,
              scoped_refptr<HTMLElement> submitter);
  scoped_refptr<HTMLElement> submitter_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_FORMS_FORM_DATA_H_
