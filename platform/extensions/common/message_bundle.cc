/*
 * Loads the translated texts of an extension and puts them into strings and JSON-like values.
 * LoadMessageBundle reads messages files from the most specific locale to the default one into a
 * single map with lower-case keys, where the first text stored for a name wins. ReplaceMessages
 * lower-cases the names it meets before looking them up in that map, and LocalizeValue runs it
 * over the strings nested in a value. Filling "$1" to "$9" is a separate step, done by
 * FillSubstitutions on a single message.
 */
#include "extensions/common/message_bundle.h"

#include <cstdlib>

#include "base/files/file_util.h"
#include "base/json/json_reader.h"
#include "base/strings/string_util.h"

namespace extensions {

namespace {

// Reads one messages file into `messages`, keeping entries already there
// (a more specific locale was read first).
bool ReadMessagesFile(const base::FilePath& file, MessageMap* messages,
                      std::string* error) {
  std::string text;
  // A file that cannot be read counts as having no messages, not as an error, so LoadMessageBundle
  // can try locales for which the extension ships no folder.
  if (!base::ReadFileToString(file, &text)) return true;
  std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(text);
  if (!dict) {
    *error = "Failed to parse messages file " + file.value() + ".";
    return false;
  }
  for (auto [name, entry] : *dict) {
    const base::Value::Dict* entry_dict = entry.GetIfDict();
    const std::string* message =
        entry_dict ? entry_dict->FindString("message") : nullptr;
    // One entry without a string "message" ends the load; entries stored before it stay in
    // `messages`.
    if (!message) {
      *error = "There is no \"message\" element for key " + name + ".";
      return false;
    }
    std::string filled = *message;
    if (const base::Value::Dict* placeholders =
            entry_dict->FindDict("placeholders")) {
      for (auto [placeholder, content] : *placeholders) {
        const std::string* text_content =
            content.is_dict() ? content.GetDict().FindString("content")
                              : nullptr;
        if (!text_content) continue;
        // A placeholder "User" gives the needle "$user$". ASCII lower-casing keeps the length, so
        // an offset found in `lowered` is also valid in `filled`.
        const std::string needle = "$" + base::ToLowerASCII(placeholder) + "$";
        // Placeholder names are matched without regard to case.
        std::string lowered = base::ToLowerASCII(filled);
        size_t at = lowered.find(needle);
        while (at != std::string::npos) {
          filled.replace(at, needle.size(), *text_content);
          lowered = base::ToLowerASCII(filled);
          // Resuming after the inserted text keeps content that holds its own placeholder from
          // being expanded without end. Later placeholders still search from the start, and so
          // also see text inserted by earlier ones.
          at = lowered.find(needle, at + text_content->size());
        }
      }
    }
    // "$$" stands for a dollar sign.
    messages->emplace(base::ToLowerASCII(name), filled);
  }
  return true;
}

}  // namespace

// Takes the first variable that names a real locale; unset or empty ones, "C" and "POSIX" fall
// through to the next.
std::string GetUILocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    if (!value || !*value || std::string(value) == "C" ||
        std::string(value) == "POSIX")
      continue;
    std::string locale(value);
    // Drops the encoding: "de_DE.UTF-8" becomes "de_DE". Without a dot, find() gives npos and
    // substr() keeps the whole value.
    locale = locale.substr(0, locale.find('.'));
    return locale;
  }
  return "en_US";
}

bool LoadMessageBundle(const base::FilePath& dir,
                       const std::string& default_locale,
                       const std::string& ui_locale,
                       MessageMap* messages,
                       std::string* error) {
  const base::FilePath locales = dir.Append(kLocaleFolder);
  std::vector<std::string> order;
  // "de_AT" with default "en" gives the order de_AT, de, en. An empty `ui_locale` leaves just the
  // default.
  if (!ui_locale.empty()) {
    order.push_back(ui_locale);
    const size_t underscore = ui_locale.find('_');
    if (underscore != std::string::npos)
      order.push_back(ui_locale.substr(0, underscore));
  }
  order.push_back(default_locale);
  for (const std::string& locale : order) {
    // Reading the same locale twice, as with "en_US" and default "en", adds nothing the second
    // time because stored names are kept. On failure the messages of earlier locales remain in the
    // map.
    if (!ReadMessagesFile(locales.Append(locale).Append(kMessagesFile),
                          messages, error))
      return false;
  }
  return true;
}

// Assigns instead of inserting, so when called after LoadMessageBundle these values override
// messages of the same name from the files.
void AddPredefinedMessages(const std::string& extension_id,
                           const std::string& ui_locale,
                           MessageMap* messages) {
  (*messages)["@@extension_id"] = extension_id;
  (*messages)["@@ui_locale"] = ui_locale;
  (*messages)["@@bidi_dir"] = "ltr";
  (*messages)["@@bidi_reversed_dir"] = "rtl";
  (*messages)["@@bidi_start_edge"] = "left";
  (*messages)["@@bidi_end_edge"] = "right";
}

void ReplaceMessages(const MessageMap& messages, std::string* text) {
  size_t at = text->find("__MSG_");
  while (at != std::string::npos) {
    const size_t name_start = at + 6;
    // The name ends at the first "__", so it cannot contain one itself: "__MSG_a__b__" looks up
    // "a" and leaves "b__" behind.
    const size_t end = text->find("__", name_start);
    if (end == std::string::npos) return;
    const std::string name =
        base::ToLowerASCII(text->substr(name_start, end - name_start));
    bool plain = !name.empty();
    for (char c : name) {
      if (!(base::IsAsciiAlphaNumeric(c) || c == '_' || c == '@')) plain = false;
    }
    if (!plain) {
      // Resumes right after the prefix, not after `end`, because the "__" found may open a real
      // reference. In "__MSG_a b __MSG_c__" the first name reads "a b ", is rejected, and the
      // search then finds "__MSG_c__".
      at = text->find("__MSG_", name_start);
      continue;
    }
    auto found = messages.find(name);
    const std::string replacement =
        found == messages.end() ? std::string() : found->second;
    // The length covers both markers: for "__MSG_hi__" at 0, `end` is 8 and 10 characters are
    // replaced.
    text->replace(at, end + 2 - at, replacement);
    // Skips the inserted text, so references inside a message are not expanded and a message
    // naming itself cannot loop.
    at = text->find("__MSG_", at + replacement.size());
  }
}

// Works in one pass over `message`, so dollar signs inside a substitution are copied as they are.
// "$$1" yields "$1".
std::string FillSubstitutions(const std::string& message,
                              const std::vector<std::string>& substitutions) {
  std::string out;
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '$' && i + 1 < message.size()) {
      const char next = message[i + 1];
      if (next == '$') {
        out += '$';
        ++i;
        continue;
      }
      // One digit is read: "$10" is the first substitution followed by "0".
      if (next >= '1' && next <= '9') {
        const size_t index = static_cast<size_t>(next - '1');
        // A number beyond the given substitutions disappears from the output.
        if (index < substitutions.size()) out += substitutions[index];
        ++i;
        continue;
      }
    }
    // A dollar sign at the end or before another character is kept literally.
    out += message[i];
  }
  return out;
}

// Recurses through dictionaries and lists and changes strings in place. Dictionary keys are left
// as they are, and other value types are ignored.
void LocalizeValue(const MessageMap& messages, base::Value* value) {
  if (value->is_string()) {
    std::string text = value->GetString();
    if (text.find("__MSG_") == std::string::npos) return;
    ReplaceMessages(messages, &text);
    *value = base::Value(std::move(text));
  } else if (value->is_dict()) {
    for (auto [key, child] : value->GetDict()) LocalizeValue(messages, &child);
  } else if (value->is_list()) {
    for (base::Value& child : value->GetList()) LocalizeValue(messages, &child);
  }
}

}  // namespace extensions
