/*
 * Manipulates path strings without consulting the file system, so symlinks and ".." are not
 * resolved. DirName() and BaseName() split off the last component, and GetComponents() repeats
 * that split to feed AppendRelativePath() and ReferencesParent(). The extension methods look for a
 * dot in the base name only, and rebuild the path from the stem and the extension.
 * StripTrailingSeparatorsInternal() underlies nearly all of this, and it preserves a root of "/"
 * or "//". The editing methods return new paths and leave the object unchanged; several signal a
 * refused request with an empty path.
 */
#include "base/files/file_path.h"

#include <algorithm>
#include <ostream>

#include "base/logging.h"
#include "base/strings/string_util.h"

namespace base {

namespace {

using StringType = FilePath::StringType;
using StringPieceType = FilePath::StringPieceType;

// Compressor suffixes that usually follow a second, meaningful extension.
constexpr const char* kCommonDoubleExtensionSuffixes[] = {"gz", "xz", "bz2",
                                                          "z", "bz"};
// Whole double extensions that are recognised as one.
constexpr const char* kCommonDoubleExtensions[] = {"user.js"};

bool IsPathAbsolute(StringPieceType path) {
  return !path.empty() && FilePath::IsSeparator(path[0]);
}

bool AreAllSeparators(const StringType& input) {
  return std::all_of(input.begin(), input.end(), FilePath::IsSeparator);
}

// Names that cannot take an extension; the methods that add or replace one return an empty path
// for them.
bool IsEmptyOrSpecialCase(const StringType& path) {
  return path.empty() || path == FilePath::kCurrentDirectory ||
         path == FilePath::kParentDirectory;
}

// Position of the last dot of `path` (a base name), or npos. "." and ".."
// have no extension.
StringType::size_type FinalExtensionSeparatorPosition(const StringType& path) {
  if (path == FilePath::kCurrentDirectory ||
      path == FilePath::kParentDirectory) {
    return StringType::npos;
  }
  // A leading dot counts as well, so ".bashrc" is extension from its first character.
  return path.rfind(FilePath::kExtensionSeparator);
}

// Like FinalExtensionSeparatorPosition, but steps back over a short second
// extension when the last one is a compressor suffix ("a.tar.gz").
StringType::size_type ExtensionSeparatorPosition(const StringType& path) {
  const StringType::size_type last_dot = FinalExtensionSeparatorPosition(path);
  // At 0 there is no earlier dot to look for, and last_dot - 1 below would wrap around to npos.
  if (last_dot == StringType::npos || last_dot == 0U)
    return last_dot;

  const StringType::size_type penultimate_dot =
      path.rfind(FilePath::kExtensionSeparator, last_dot - 1);
  const StringType::size_type last_separator = path.find_last_of(
      FilePath::kSeparators, last_dot - 1, FilePath::kSeparatorsLength - 1);
  if (penultimate_dot == StringType::npos ||
      (last_separator != StringType::npos &&
       penultimate_dot < last_separator)) {
    return last_dot;
  }

  // For "x.user.js" the text after the earlier dot is "user.js", so the extension becomes
  // ".user.js" instead of ".js". Case is ignored.
  for (const char* ext : kCommonDoubleExtensions) {
    if (EqualsCaseInsensitiveASCII(
            std::string_view(path).substr(penultimate_dot + 1), ext)) {
      return penultimate_dot;
    }
  }

  std::string_view extension = std::string_view(path).substr(last_dot + 1);
  for (const char* suffix : kCommonDoubleExtensionSuffixes) {
    if (EqualsCaseInsensitiveASCII(extension, suffix)) {
      // The distance includes one dot, so the inner extension may have 1 to 4 characters. In
      // "a.tar.gz" the dots are at 1 and 5, distance 4, giving ".tar.gz"; in "a.backup.gz" the
      // distance is 7 and only ".gz" counts. Distance 1 means two adjacent dots.
      if ((last_dot - penultimate_dot) <= 5U &&
          (last_dot - penultimate_dot) > 1U) {
        return penultimate_dot;
      }
    }
  }
  return last_dot;
}

}  // namespace

FilePath::FilePath() = default;

FilePath::FilePath(StringPieceType path) : path_(path) {
  // System calls stop at the first NUL, so cutting there keeps value() and the path the kernel
  // sees the same.
  StringType::size_type nul_pos = path_.find('\0');
  if (nul_pos != StringType::npos)
    path_.erase(nul_pos);
}

FilePath::FilePath(const FilePath& that) = default;
FilePath::FilePath(FilePath&& that) noexcept = default;
FilePath& FilePath::operator=(const FilePath& that) = default;
FilePath& FilePath::operator=(FilePath&& that) noexcept = default;
FilePath::~FilePath() = default;

// static
bool FilePath::IsSeparator(CharType character) {
  // Tests kSeparatorsLength - 1 characters, the same count the find_last_of() calls pass, so both
  // agree on what a separator is.
  for (size_t i = 0; i < kSeparatorsLength - 1; ++i) {
    if (character == kSeparators[i])
      return true;
  }
  return false;
}

// Peels components off the end, then reverses them. "/a/b" yields "b", then "a", then the root,
// and returns {"/", "a", "b"}; the relative "a/b" ends at "." and returns {"a", "b"}.
std::vector<StringType> FilePath::GetComponents() const {
  std::vector<StringType> ret_val;
  if (value().empty())
    return ret_val;

  FilePath current = *this;
  FilePath base;
  // DirName() maps "/", "//" and "." to themselves, which is what ends the loop.
  while (current != current.DirName()) {
    base = current.BaseName();
    // "///" differs from its DirName() "/", yet its base name is the root; skipping it here keeps
    // the root from being added twice.
    if (!AreAllSeparators(base.value()))
      ret_val.push_back(base.value());
    current = current.DirName();
  }

  // The root ("/" or "//"), if any.
  base = current.BaseName();
  if (!base.value().empty() && base.value() != kCurrentDirectory)
    ret_val.push_back(base.value());

  std::reverse(ret_val.begin(), ret_val.end());
  return ret_val;
}

bool FilePath::IsParent(const FilePath& child) const {
  return AppendRelativePath(child, nullptr);
}

// Compares whole components, so "/a" is not a parent of "/ab". For parent "/a" and child "/a/b/c"
// the remainder "b/c" is appended to whatever `path` already holds. Equal paths give false, as
// does a parent without components such as "."; `path` is then untouched.
bool FilePath::AppendRelativePath(const FilePath& child, FilePath* path) const {
  std::vector<StringType> parent_components = GetComponents();
  std::vector<StringType> child_components = child.GetComponents();

  if (parent_components.empty() ||
      parent_components.size() >= child_components.size()) {
    return false;
  }

  auto parent_comp = parent_components.begin();
  auto child_comp = child_components.begin();
  for (; parent_comp != parent_components.end(); ++parent_comp, ++child_comp) {
    if (*parent_comp != *child_comp)
      return false;
  }

  // IsParent() passes null because it needs only the answer.
  if (path) {
    for (; child_comp != child_components.end(); ++child_comp)
      *path = path->Append(*child_comp);
  }
  return true;
}

// Gives "/a" for "/a/b", "/" for "/a" and "." for "a", so the result is not empty even for an
// empty path.
FilePath FilePath::DirName() const {
  FilePath new_path(path_);
  new_path.StripTrailingSeparatorsInternal();

  const StringType::size_type last_separator = new_path.path_.find_last_of(
      kSeparators, StringType::npos, kSeparatorsLength - 1);
  if (last_separator == StringType::npos) {
    // In the current directory.
    new_path.path_.clear();
  } else if (last_separator == 0) {
    // In the root directory.
    new_path.path_.resize(1);
  } else if (last_separator == 1 && IsSeparator(new_path.path_[0])) {
    // In "//": POSIX leaves the meaning of a leading double separator to the
    // implementation, so keep it intact.
    new_path.path_.resize(2);
  } else {
    new_path.path_.resize(last_separator);
  }

  // Cutting at the last separator can leave others in front of it: "a//b" becomes "a/" and only
  // here "a".
  new_path.StripTrailingSeparatorsInternal();
  if (new_path.path_.empty())
    new_path.path_.push_back(kCurrentDirectory[0]);
  return new_path;
}

FilePath FilePath::BaseName() const {
  FilePath new_path(path_);
  new_path.StripTrailingSeparatorsInternal();

  // Keep everything after the final separator, unless the whole path is
  // separators (the root).
  const StringType::size_type last_separator = new_path.path_.find_last_of(
      kSeparators, StringType::npos, kSeparatorsLength - 1);
  // For "/" the separator is itself the last character, so the root is returned whole; "/a/b/"
  // gives "b".
  if (last_separator != StringType::npos &&
      last_separator < new_path.path_.length() - 1) {
    new_path.path_.erase(0, last_separator + 1);
  }
  return new_path;
}

// The result includes its dot: "a.tar.gz" gives ".tar.gz" here and ".gz" from FinalExtension(). A
// name ending in a dot gives ".", which differs from having no extension.
StringType FilePath::Extension() const {
  FilePath base(BaseName());
  const StringType::size_type dot = ExtensionSeparatorPosition(base.path_);
  if (dot == StringType::npos)
    return StringType();
  return base.path_.substr(dot);
}

StringType FilePath::FinalExtension() const {
  FilePath base(BaseName());
  const StringType::size_type dot = FinalExtensionSeparatorPosition(base.path_);
  if (dot == StringType::npos)
    return StringType();
  return base.path_.substr(dot);
}

FilePath FilePath::RemoveExtension() const {
  const StringType extension = Extension();
  // This return keeps trailing separators, while the path built below has lost them.
  if (extension.empty())
    return *this;
  // The extension is a suffix of the (trailing-separator-free) base name, so
  // cut it from there rather than searching the whole path again.
  FilePath stripped = StripTrailingSeparators();
  // "/a/b.tar.gz/" is stripped to 11 characters; less the 7 of ".tar.gz", the first 4 remain:
  // "/a/b".
  return FilePath(std::string_view(stripped.path_)
                      .substr(0, stripped.path_.size() - extension.size()));
}

// Drops just the last part, so "a.tar.gz" becomes "a.tar".
FilePath FilePath::RemoveFinalExtension() const {
  const StringType extension = FinalExtension();
  if (extension.empty())
    return *this;
  FilePath stripped = StripTrailingSeparators();
  return FilePath(std::string_view(stripped.path_)
                      .substr(0, stripped.path_.size() - extension.size()));
}

FilePath FilePath::InsertBeforeExtension(StringPieceType suffix) const {
  // Tested before the special names, so an empty suffix returns even "." unchanged rather than an
  // empty path.
  if (suffix.empty())
    return FilePath(path_);
  if (IsEmptyOrSpecialCase(BaseName().value()))
    return FilePath();

  // Extension() and RemoveExtension() must cut at the same dot for the pieces to fit together:
  // "a.tar.gz" with suffix "_1" becomes "a_1.tar.gz".
  StringType ext = Extension();
  StringType ret = RemoveExtension().value();
  ret.append(suffix);
  ret.append(ext);
  return FilePath(ret);
}

FilePath FilePath::InsertBeforeExtensionASCII(std::string_view suffix) const {
  DCHECK(IsStringASCII(suffix));
  return InsertBeforeExtension(suffix);
}

FilePath FilePath::AddExtension(StringPieceType extension) const {
  if (IsEmptyOrSpecialCase(BaseName().value()))
    return FilePath();
  if (extension.empty() ||
      (extension.size() == 1 && extension[0] == kExtensionSeparator)) {
    return *this;
  }

  // Without stripping, "a/" plus "txt" would put the extension after the separator.
  StringType str = StripTrailingSeparators().path_;
  // Supplies a dot only if neither side has one: "a" and "a." both become "a.txt" with "txt".
  // back() is valid because empty base names were turned away above.
  if (extension[0] != kExtensionSeparator &&
      str.back() != kExtensionSeparator) {
    str.push_back(kExtensionSeparator);
  }
  str.append(extension);
  return FilePath(str);
}

FilePath FilePath::AddExtensionASCII(std::string_view extension) const {
  DCHECK(IsStringASCII(extension));
  return AddExtension(extension);
}

// Replaces a double extension as a whole: "a.tar.gz" with "zip" gives "a.zip". An empty extension
// or a lone "." just removes the old one.
FilePath FilePath::ReplaceExtension(StringPieceType extension) const {
  if (IsEmptyOrSpecialCase(BaseName().value()))
    return FilePath();

  // RemoveExtension() returns a path without extension as it is, possibly ending in a separator,
  // so it is stripped here.
  FilePath no_ext = RemoveExtension().StripTrailingSeparators();
  if (extension.empty() ||
      (extension.size() == 1 && extension[0] == kExtensionSeparator)) {
    return no_ext;
  }

  StringType str = no_ext.value();
  if (extension[0] != kExtensionSeparator)
    str.push_back(kExtensionSeparator);
  str.append(extension);
  return FilePath(str);
}

// Compares the full extension, ignoring case: "a.tar.gz" matches ".tar.gz" but not ".gz", which
// MatchesFinalExtension() accepts. Pass the leading dot, or an empty string to test for no
// extension.
bool FilePath::MatchesExtension(StringPieceType extension) const {
  DCHECK(extension.empty() || extension[0] == kExtensionSeparator);
  return EqualsCaseInsensitiveASCII(Extension(), extension);
}

bool FilePath::MatchesFinalExtension(StringPieceType extension) const {
  DCHECK(extension.empty() || extension[0] == kExtensionSeparator);
  return EqualsCaseInsensitiveASCII(FinalExtension(), extension);
}

FilePath FilePath::Append(StringPieceType component) const {
  StringPieceType appended = component;
  // Cut before the absolute test and the join, so both see only the part that can end up in the
  // path.
  StringType::size_type nul_pos = component.find('\0');
  if (nul_pos != StringPieceType::npos)
    appended = component.substr(0, nul_pos);

  // An absolute component would silently lose its meaning if joined, so the caller gets an empty
  // path and should check for it.
  if (IsPathAbsolute(appended)) {
    LOG(ERROR) << "FilePath::Append: refusing absolute component \"" << appended
               << "\" for \"" << path_ << "\"";
    return FilePath();
  }

  // Appending to "." yields the component itself rather than "./x".
  if (path_ == kCurrentDirectory && !appended.empty())
    return FilePath(appended);

  FilePath new_path(path_);
  new_path.StripTrailingSeparatorsInternal();

  // No separator after an empty path (the current directory) or before an
  // empty component, nor after the root, which still ends with one.
  if (!appended.empty() && !new_path.path_.empty() &&
      !IsSeparator(new_path.path_.back())) {
    new_path.path_.push_back(kSeparators[0]);
  }
  // "a/" plus "b" gives "a/b" and "/" plus "b" gives "/b". Separators at the end of the component
  // are kept.
  new_path.path_.append(appended);
  return new_path;
}

FilePath FilePath::Append(const FilePath& component) const {
  return Append(StringPieceType(component.value()));
}

FilePath FilePath::AppendASCII(std::string_view component) const {
  DCHECK(IsStringASCII(component));
  return Append(component);
}

bool FilePath::IsAbsolute() const {
  return IsPathAbsolute(path_);
}

bool FilePath::EndsWithSeparator() const {
  return !empty() && IsSeparator(path_.back());
}

FilePath FilePath::AsEndingWithSeparator() const {
  // An empty path stays empty, because adding a separator would turn it into the root.
  if (EndsWithSeparator() || path_.empty())
    return *this;
  StringType path_str = path_;
  path_str.push_back(kSeparators[0]);
  return FilePath(path_str);
}

FilePath FilePath::StripTrailingSeparators() const {
  FilePath new_path(path_);
  new_path.StripTrailingSeparatorsInternal();
  return new_path;
}

bool FilePath::ReferencesParent() const {
  // A quick search that avoids splitting in the common case. A hit proves nothing yet: "a..b"
  // contains the two dots, but only a whole ".." component counts, as in "a/../b".
  if (path_.find(kParentDirectory) == StringType::npos)
    return false;
  for (const StringType& component : GetComponents()) {
    if (component == kParentDirectory)
      return true;
  }
  return false;
}

std::string FilePath::MaybeAsASCII() const {
  // A non-ASCII path yields an empty string, which callers cannot tell from the result for an
  // empty path.
  if (IsStringASCII(path_))
    return path_;
  return std::string();
}

FilePath FilePath::NormalizePathSeparatorsTo(CharType separator) const {
  DCHECK(IsSeparator(separator));
  return *this;
}

void FilePath::StripTrailingSeparatorsInternal() {
  // `start` is 1 so that a lone leading separator survives. A leading "//"
  // also survives, unless the path began with three or more separators
  // (which POSIX treats as plain "/").
  const StringType::size_type start = 1;
  StringType::size_type last_stripped = StringType::npos;
  for (StringType::size_type pos = path_.length();
       pos > start && IsSeparator(path_[pos - 1]); --pos) {
    // Position 2 is the delicate one, as it may be half of a leading "//". "//" stays because
    // nothing was stripped before it; "///" loses its third separator first, so last_stripped is 3
    // and the second goes too, leaving "/". In "a/" the first character is no separator, so the
    // slash is removed.
    if (pos != start + 1 || last_stripped == start + 2 ||
        !IsSeparator(path_[start - 1])) {
      path_.resize(pos - 1);
      last_stripped = pos;
    }
  }
}

std::ostream& operator<<(std::ostream& out, const FilePath& file_path) {
  return out << file_path.value();
}

}  // namespace base
