/*
 * Works out where a form submission goes and what it carries. Each setting is read from the
 * submitter first and from the form second, then ConstructEntryList gathers the entries and fires
 * formdata. For GET the entries go into the URL's query, for an HTTP POST into a body encoded by
 * the enctype. The result is empty when there is nothing to load.
 */
#include "blink/renderer/core/html/forms/form_submission.h"

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/html/forms/form_data.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"

namespace blink {

namespace {

// The submitter's override of a form attribute, else the form's own.
std::string SubmissionAttribute(HTMLFormElement& form, HTMLElement* submitter,
                      const char* form_name, const char* submitter_name) {
  // An attribute that is present on the submitter wins even when empty: formaction="" hides the
  // form's action and so leads to the document's own URL.
  if (submitter) {
    if (const std::string* v = submitter->FastGetAttribute(submitter_name))
      return *v;
  }
  const std::string* v = form.FastGetAttribute(form_name);
  return v ? *v : std::string();
}

// A missing or unknown value falls back to urlencoded.
std::string NormalizeEnctype(const std::string& value) {
  if (EqualIgnoringAsciiCase(value, "multipart/form-data"))
    return "multipart/form-data";
  if (EqualIgnoringAsciiCase(value, "text/plain"))
    return "text/plain";
  return "application/x-www-form-urlencoded";
}

// `url` with its query replaced by `query` (its fragment kept).
GURL WithQuery(const GURL& url, const std::string& query) {
  // Takes the fragment off before looking for the query, so a question mark inside the fragment
  // isn't mistaken for its start. "/p?x=1#f" with the query "q=2" gives "/p?q=2#f".
  std::string text = url.spec();
  std::string fragment;
  if (size_t hash = text.find('#'); hash != std::string::npos) {
    fragment = text.substr(hash);
    text.resize(hash);
  }
  if (size_t question = text.find('?'); question != std::string::npos)
    text.resize(question);
  return GURL(text + "?" + query + fragment);
}

}  // namespace

std::optional<FormSubmission> FormSubmission::Create(HTMLFormElement& form,
                                                     HTMLElement* submitter) {
  FormSubmission submission;
  std::string method = SubmissionAttribute(form, submitter, "method", "formmethod");
  // Leaves before the entry list is built, so a dialog form fires no formdata event here; an
  // invalid URL below does the same.
  if (EqualIgnoringAsciiCase(method, "dialog"))
    return std::nullopt;
  submission.method = EqualIgnoringAsciiCase(method, "post") ? "post" : "get";
  std::string action = SubmissionAttribute(form, submitter, "action", "formaction");
  Document& document = form.GetDocument();
  submission.url = action.empty() ? GURL(document.URL())
                                  : document.CompleteURL(action);
  if (!submission.url.is_valid())
    return std::nullopt;
  submission.target = SubmissionAttribute(form, submitter, "target", "formtarget");
  // This runs page listeners. Method, URL and target are already settled, so a listener can change
  // the entries but not those.
  scoped_refptr<FormData> data = ConstructEntryList(form, submitter);
  if (!data)
    return std::nullopt;
  const std::string enctype =
      NormalizeEnctype(SubmissionAttribute(form, submitter, "enctype", "formenctype"));
  const bool http = submission.url.SchemeIsHTTPOrHTTPS();
  if (submission.method == "get" || !http) {
    // Only GET carries the entries, in the query; a POST to a scheme with
    // no body just goes there.
    if (submission.method == "get" &&
        (http || submission.url.SchemeIsFile() ||
         submission.url.SchemeIs("data"))) {
      submission.url = WithQuery(submission.url, data->EncodeUrlencoded());
    }
    // Reached by a POST to another scheme too, which ends as a plain load without entries or body.
    submission.method = "get";
    return submission;
  }
  if (enctype == "multipart/form-data") {
    std::string boundary;
    // The header must name the very boundary used in the body, so both come from this one call.
    submission.body = data->EncodeMultipart(&boundary);
    submission.content_type = "multipart/form-data; boundary=" + boundary;
  } else if (enctype == "text/plain") {
    submission.body = data->EncodeTextPlain();
    submission.content_type = "text/plain";
  } else {
    submission.body = data->EncodeUrlencoded();
    submission.content_type = enctype;
  }
  return submission;
}

}  // namespace blink
