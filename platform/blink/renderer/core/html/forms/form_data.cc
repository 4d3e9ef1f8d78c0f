/*
 * Collects a form's entries and encodes them as urlencoded, text/plain or multipart bodies. Script
 * fills a list through the append and set methods, or ConstructEntryList fills it from the form's
 * controls, then fires formdata so that listeners can edit the same list before the caller gets
 * it. Entries keep their line breaks as given, and the encoders turn them into CRLF on the way
 * out. A static list of forms in mid-dispatch is shared by all calls and makes a nested request
 * for the same form return null. The event classes at the end hold a reference to what they
 * announce and report it when traced.
 */
#include "blink/renderer/core/html/forms/form_data.h"

#include "base/rand_util.h"
#include "base/time/time.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/url/dom_url.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

// Lone CR and LF become CRLF, as form encodings send line breaks.
std::string NormalizeNewlines(const std::string& s) {
  // For example "a\nb\r\nc\r" becomes "a\r\nb\r\nc\r\n".
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += "\r\n";
      // An LF right after a CR belongs to the same break; without skipping it a CRLF would come
      // out as two breaks.
      if (i + 1 < s.size() && s[i + 1] == '\n')
        ++i;
    } else if (s[i] == '\n') {
      out += "\r\n";
    } else {
      out += s[i];
    }
  }
  return out;
}

// A name or filename inside a quoted header parameter.
std::string EscapeQuoted(const std::string& s) {
  // A raw quote would end the parameter early and a raw line break would end the header line.
  // Other characters, percent signs included, pass through unchanged.
  std::string out;
  for (char c : s) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}

// The pairs the urlencoded and text/plain encodings send: a file by its
// name.
std::vector<std::pair<std::string, std::string>> StringPairs(
    const std::vector<FormData::Entry>& entries) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& e : entries) {
    pairs.emplace_back(NormalizeNewlines(e.name),
                       e.file ? e.file->name() : NormalizeNewlines(e.value));
  }
  return pairs;
}

// Forms building their entry lists now (a formdata listener may not ask
// for another).
std::vector<HTMLFormElement*>& FormsConstructing() {
  // The pointers own nothing. ConstructEntryList adds a form just before it dispatches formdata
  // and removes it right after, so the list is empty outside such a dispatch.
  static std::vector<HTMLFormElement*> forms;
  return forms;
}

// A button element counts whatever its type, an input only with one of the four types below.
// ConstructEntryList uses this to leave out each button but the submitter.
bool IsButtonLike(HTMLElement& e) {
  if (e.HasTagName("button"))
    return true;
  if (!e.HasTagName("input"))
    return false;
  std::string t = static_cast<HTMLInputElement&>(e).type();
  return t == "submit" || t == "reset" || t == "button" || t == "image";
}

// Looks at ancestors at any depth, since controls in a datalist are suggestions and not part of
// what a form sends.
bool InsideDatalist(const Element& e) {
  for (Element* p = e.parentElement(); p; p = p->parentElement()) {
    if (p->HasTagName("datalist"))
      return true;
  }
  return false;
}

}  // namespace

// Checks the submitter before any entry is built, so a bad one fires no formdata event. Each null
// return leaves an exception in es: TypeError for an element that can't submit, NotFoundError for
// another form's button, InvalidStateError for a nested call.
scoped_refptr<FormData> FormData::Create(HTMLFormElement* form,
                                         HTMLElement* submitter,
                                         ExceptionState& es) {
  // Without a form the result is an empty list and the submitter isn't looked at.
  if (!form)
    return Create();
  if (submitter) {
    bool is_submit =
        (submitter->HasTagName("button") &&
         static_cast<HTMLButtonElement*>(submitter)->type() == "submit") ||
        (submitter->HasTagName("input") &&
         (static_cast<HTMLInputElement*>(submitter)->type() == "submit" ||
          static_cast<HTMLInputElement*>(submitter)->type() == "image"));
    if (!is_submit) {
      es.ThrowTypeError("The specified element is not a submit button.");
      return nullptr;
    }
    if (submitter->FormOwner() != form) {
      es.ThrowDOMException(
          DOMExceptionCode::kNotFoundError,
          "The specified element is not owned by this form element.");
      return nullptr;
    }
  }
  scoped_refptr<FormData> data = ConstructEntryList(*form, submitter);
  if (!data) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The form is already building its entry list.");
  }
  return data;
}

// Only file entries hold an object the visitor can follow; string entries are skipped.
void FormData::Trace(ScriptWrappableVisitor& visitor) const {
  for (const auto& e : entries_) {
    if (e.file)
      visitor.Trace(e.file.get());
  }
}

void FormData::Append(std::string name, std::string value) {
  entries_.push_back(Entry{std::move(name), std::move(value), nullptr});
}

// Picks the file name in order: the given one, the File's own, then "blob". A File "a.txt" without
// a given name is stored as the same object; with the name "b.txt" it becomes a new File that
// keeps bytes, type and modification time. A plain Blob gets the current time.
FormData::Entry FormData::MakeBlobEntry(
    std::string name, Blob* blob, const std::optional<std::string>& filename) {
  // The wrapper type tells a File from a plain Blob, which makes the downcast valid. blob must not
  // be null, as it is dereferenced here.
  const File* as_file = blob->GetWrapperTypeInfo() == &kFileWrapperTypeInfo
                            ? static_cast<const File*>(blob)
                            : nullptr;
  std::string file_name =
      filename ? *filename : as_file ? as_file->name() : std::string("blob");
  scoped_refptr<File> file;
  // Reusing the object keeps its identity, so script reads back the very File it appended.
  if (as_file && !filename) {
    file = scoped_refptr<File>(const_cast<File*>(as_file));
  } else {
    file = File::Create(std::string(blob->bytes()), std::move(file_name),
                        blob->type(),
                        as_file ? as_file->lastModified()
                                : base::Time::Now().InMillisecondsSinceUnixEpoch());
  }
  return Entry{std::move(name), std::string(), std::move(file)};
}

void FormData::AppendBlob(std::string name, Blob* blob,
                          const std::optional<std::string>& filename) {
  entries_.push_back(MakeBlobEntry(std::move(name), blob, filename));
}

void FormData::Remove(const std::string& name) {
  // Drops each entry of that name; if there is none, the list stays as it is.
  std::erase_if(entries_, [&](const Entry& e) { return e.name == name; });
}

// The pointer leads into entries_, so a later append, set or remove can leave it dangling. Null
// means no entry has the name.
const FormData::Entry* FormData::Get(const std::string& name) const {
  for (const auto& e : entries_) {
    if (e.name == name)
      return &e;
  }
  return nullptr;
}

// Keeps list order and returns pointers into entries_, with the same short lifetime as that of
// Get. No match gives an empty vector.
std::vector<const FormData::Entry*> FormData::GetAll(
    const std::string& name) const {
  std::vector<const Entry*> out;
  for (const auto& e : entries_) {
    if (e.name == name)
      out.push_back(&e);
  }
  return out;
}

// With a=1, b=2, a=3 in the list, setting a=9 leaves a=9, b=2: the first match keeps its place and
// the later ones go.
void FormData::Set(Entry entry) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.name == entry.name; });
  if (it == entries_.end()) {
    entries_.push_back(std::move(entry));
    return;
  }
  // Copied before the move below empties entry.name, because the removal still has to compare
  // against it.
  std::string name = entry.name;
  *it = std::move(entry);
  // The search starts after the replaced entry, which has the same name and would otherwise be
  // removed too.
  auto rest = std::remove_if(it + 1, entries_.end(),
                             [&](const Entry& e) { return e.name == name; });
  entries_.erase(rest, entries_.end());
}

std::string FormData::EncodeUrlencoded() const {
  return URLSearchParams::Serialize(StringPairs(entries_));
}

std::string FormData::EncodeTextPlain() const {
  // Nothing is escaped, so a value that holds a line break or an equals sign can't be told apart
  // from the separators.
  std::string out;
  for (const auto& [name, value] : StringPairs(entries_))
    out += name + "=" + value + "\r\n";
  return out;
}

// Writes one part per entry, each opened by two dashes and the boundary, and then the closing
// delimiter. The caller has to put the returned boundary in the Content-Type header, or the body
// can't be split.
std::string FormData::EncodeMultipart(std::string* boundary) const {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string b = "----KestruneFormBoundary";
  // RandInt includes both ends. The array has 62 characters and a terminating NUL, so its size is
  // 63 and the last usable index is 61.
  for (int i = 0; i < 16; ++i)
    b += kAlphabet[base::RandInt(0, sizeof(kAlphabet) - 2)];
  std::string out;
  for (const auto& e : entries_) {
    out += "--" + b + "\r\n";
    // Line breaks are normalised first and escaped after, so an LF in a name is sent as %0D%0A.
    out += "Content-Disposition: form-data; name=\"" +
           EscapeQuoted(NormalizeNewlines(e.name)) + "\"";
    if (e.file) {
      out += "; filename=\"" + EscapeQuoted(e.file->name()) + "\"\r\n";
      out += "Content-Type: " +
             (e.file->type().empty() ? std::string("application/octet-stream")
                                     : e.file->type()) +
             "\r\n\r\n";
      // File bytes go in untouched, since changing line breaks would corrupt binary content.
      out.append(e.file->bytes());
    } else {
      // The first CRLF ends the header line and the second is the blank line that starts the
      // value.
      out += "\r\n\r\n" + NormalizeNewlines(e.value);
    }
    out += "\r\n";
  }
  // The two trailing dashes mark the end. An empty list encodes to this line alone.
  out += "--" + b + "--\r\n";
  *boundary = b;
  return out;
}

// Copies the controls, turns each into zero or more entries in collection order, then lets
// formdata listeners edit the result. The tests run from general to specific, so each later branch
// can rely on what the earlier ones ruled out.
scoped_refptr<FormData> ConstructEntryList(HTMLFormElement& form,
                                           HTMLElement* submitter) {
  auto& constructing = FormsConstructing();
  if (std::find(constructing.begin(), constructing.end(), &form) !=
      constructing.end())
    return nullptr;
  scoped_refptr<FormData> data = FormData::Create();
  // Holding references to a copy makes the loop independent of the collection, which follows the
  // tree.
  std::vector<scoped_refptr<Element>> controls;
  scoped_refptr<HTMLCollection> elements = form.elements();
  for (unsigned i = 0, n = elements->length(); i < n; ++i)
    controls.emplace_back(elements->item(i));
  // Image buttons are not in elements(), but one may be the submitter.
  if (submitter && submitter->HasTagName("input") &&
      static_cast<HTMLInputElement*>(submitter)->type() == "image") {
    // A submitter named "map" adds map.x and map.y; one without a name adds plain x and y.
    const std::string* name = submitter->FastGetAttribute("name");
    std::string prefix = name && !name->empty() ? *name + "." : "";
    data->Append(prefix + "x", "0");
    data->Append(prefix + "y", "0");
  }
  for (const auto& element : controls) {
    auto& field = static_cast<HTMLElement&>(*element);
    if (InsideDatalist(field) || field.IsDisabledFormControl())
      continue;
    // Of several submit buttons only the one that was used sends its name and value.
    if (IsButtonLike(field) && &field != submitter)
      continue;
    // These are listed in elements() but have no entry of their own.
    if (field.HasTagName("object") || field.HasTagName("fieldset") ||
        field.HasTagName("output"))
      continue;
    const std::string* name_attr = field.FastGetAttribute("name");
    if (!name_attr || name_attr->empty())
      continue;
    const std::string& name = *name_attr;
    if (field.HasTagName("select")) {
      for (HTMLOptionElement* option :
           static_cast<HTMLSelectElement&>(field).Options()) {
        // A select can add several entries under one name, or none when no enabled option is
        // selected.
        if (option->selected() && !option->IsDisabledFormControl())
          data->Append(name, option->value());
      }
      continue;
    }
    if (field.HasTagName("textarea")) {
      data->Append(name, static_cast<HTMLTextAreaElement&>(field).value());
      continue;
    }
    // Only the submitter gets this far, as the other buttons were skipped above.
    if (field.HasTagName("button")) {
      data->Append(name, static_cast<HTMLButtonElement&>(field).value());
      continue;
    }
    // Every other listed tag has been handled by now, so what is left is an input.
    auto& input = static_cast<HTMLInputElement&>(field);
    const std::string type = input.type();
    if ((type == "checkbox" || type == "radio") && !input.checked())
      continue;
    if (type == "file") {
      FileList* files = input.files();
      // An empty file control still sends one entry, a nameless empty file, so the server sees
      // that the field exists.
      if (!files || !files->length()) {
        data->AppendEntry(FormData::Entry{
            name, std::string(),
            File::Create(std::string(), std::string(),
                         "application/octet-stream",
                         base::Time::Now().InMillisecondsSinceUnixEpoch())});
        continue;
      }
      for (const auto& file : files->files()) {
        data->AppendEntry(
            FormData::Entry{name, std::string(), file});
      }
      continue;
    }
    // A hidden field of this name reports the encoding of the submission in place of its own
    // value.
    if (type == "hidden" && EqualIgnoringAsciiCase(name, "_charset_")) {
      data->Append(name, "UTF-8");
      continue;
    }
    data->Append(name, input.value());
  }
  // Marks the form only for the dispatch, when a listener could ask for its list again. Leaving it
  // marked would refuse every later submission.
  constructing.push_back(&form);
  // The event shares the list returned below, so what listeners append or delete is what gets
  // sent.
  scoped_refptr<FormDataEvent> event =
      FormDataEvent::Create("formdata", EventInit{true, false, false}, data);
  form.DispatchEvent(*event);
  std::erase(constructing, &form);
  return data;
}

}  // namespace blink

namespace blink {

// A null submitter is allowed and means that no button started the submission.
SubmitEvent::SubmitEvent(const std::string& type, const EventInit& init,
                         scoped_refptr<HTMLElement> submitter)
    : Event(type, init), submitter_(std::move(submitter)) {}

scoped_refptr<SubmitEvent> SubmitEvent::Create(
    const std::string& type, const EventInit& init,
    scoped_refptr<HTMLElement> submitter) {
  return scoped_refptr<SubmitEvent>(
      new SubmitEvent(type, init, std::move(submitter)));
}

// The base class reports its own references first; the submitter is added so that it is reached
// through the event too.
void SubmitEvent::Trace(ScriptWrappableVisitor& visitor) const {
  Event::Trace(visitor);
  visitor.Trace(submitter_.get());
}

void FormDataEvent::Trace(ScriptWrappableVisitor& visitor) const {
  Event::Trace(visitor);
  visitor.Trace(data_.get());
}

}  // namespace blink
