#ifndef BLINK_RENDERER_CORE_HTML_FORMS_FORM_SUBMISSION_H_
#define BLINK_RENDERER_CORE_HTML_FORMS_FORM_SUBMISSION_H_

#include <optional>
#include <string>

#include "url/gurl.h"

namespace blink {

class HTMLElement;
class HTMLFormElement;

// Where a form's submission goes and what it sends, from the form's (or
// the submitter's) action, method, enctype and target and its entry list.
struct FormSubmission {
  GURL url;
  // "get" or "post".
  std::string method;
  // The request body's type and bytes (POST only).
  std::string content_type;
  std::string body;
  std::string target;

  // Null when nothing is to load: a dialog method, an invalid action, or
  // an entry list already being built.
  static std::optional<FormSubmission> Create(HTMLFormElement& form,
                                              HTMLElement* submitter);
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_FORMS_FORM_SUBMISSION_H_
