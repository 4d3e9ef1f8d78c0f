#ifndef EXTENSIONS_COMMON_MESSAGE_BUNDLE_H_
#define EXTENSIONS_COMMON_MESSAGE_BUNDLE_H_

#include <map>
#include <string>

#include "base/files/file_path.h"
#include "base/values.h"

namespace extensions {

// Message name (lower case) to text, its named placeholders already
// filled; "$1" to "$9" stay for the substitutions a caller gives.
using MessageMap = std::map<std::string, std::string>;

inline constexpr char kLocaleFolder[] = "_locales";
inline constexpr char kMessagesFile[] = "messages.json";

// The messages of `dir`/_locales for `ui_locale`, falling back (message by
// message) to its language alone and then to `default_locale`. False with
// `error` set when a messages file does not parse.
bool LoadMessageBundle(const base::FilePath& dir,
                       const std::string& default_locale,
                       const std::string& ui_locale,
                       MessageMap* messages,
                       std::string* error);

// Adds the predefined messages ("@@extension_id", "@@ui_locale", the
// bidi ones).
void AddPredefinedMessages(const std::string& extension_id,
                           const std::string& ui_locale,
                           MessageMap* messages);

// Replaces every __MSG_name__ in `text` by its message (an unknown name
// by the empty text).
void ReplaceMessages(const MessageMap& messages, std::string* text);

// Fills "$1".."$9" of `message` with `substitutions`.
std::string FillSubstitutions(const std::string& message,
                              const std::vector<std::string>& substitutions);

// Replaces the messages in every string of `value`.
void LocalizeValue(const MessageMap& messages, base::Value* value);

// The locale the extension's texts are shown in.
std::string GetUILocale();

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_MESSAGE_BUNDLE_H_
