#ifndef BASE_FILES_FILE_PATH_H_
#define BASE_FILES_FILE_PATH_H_

#include <stddef.h>

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A path in the native (byte string) encoding. Purely lexical: no method
// touches the file system. "/" is the only separator; an empty path stands
// for the current directory in contexts that need a directory.
class FilePath {
 public:
  using StringType = std::string;
  using StringPieceType = std::string_view;
  using CharType = char;

  static constexpr CharType kSeparators[] = "/";
  // Includes the terminating NUL, hence the "- 1" where it is used as a
  // count.
  static constexpr size_t kSeparatorsLength = sizeof(kSeparators);
  static constexpr CharType kCurrentDirectory[] = ".";
  static constexpr CharType kParentDirectory[] = "..";
  static constexpr CharType kExtensionSeparator = '.';

  FilePath();
  // Anything from the first NUL on is dropped: the OS would ignore it anyway
  // and keeping it would let "a\0b" compare unequal to the file it names.
  explicit FilePath(StringPieceType path);
  FilePath(const FilePath& that);
  FilePath(FilePath&& that) noexcept;
  FilePath& operator=(const FilePath& that);
  FilePath& operator=(FilePath&& that) noexcept;
  ~FilePath();

  const StringType& value() const { return path_; }
  bool empty() const { return path_.empty(); }
  void clear() { path_.clear(); }

  static bool IsSeparator(CharType character);

  // "/a/b" -> {"/", "a", "b"}; "a//b/" -> {"a", "b"}; "//a" -> {"//", "a"}.
  std::vector<StringType> GetComponents() const;

  // True if this path is a strict, component-wise prefix of `child`.
  bool IsParent(const FilePath& child) const;
  // If this is a parent of `child`, appends the remainder of `child` to
  // `*path` and returns true. `path` may be null to only test.
  bool AppendRelativePath(const FilePath& child, FilePath* path) const;

  // Trailing separators are ignored. DirName of a path without a separator
  // is "."; the root stays the root ("/" or "//").
  [[nodiscard]] FilePath DirName() const;
  // Last component, trailing separators ignored; "/" stays "/".
  [[nodiscard]] FilePath BaseName() const;

  // Extension of BaseName() including the dot, or empty. Double extensions
  // such as ".tar.gz" are recognised for common compressors.
  [[nodiscard]] StringType Extension() const;
  // Only the part after the last dot: ".gz" for "a.tar.gz".
  [[nodiscard]] StringType FinalExtension() const;
  [[nodiscard]] FilePath RemoveExtension() const;
  [[nodiscard]] FilePath RemoveFinalExtension() const;
  // "foo.txt" + "_1" -> "foo_1.txt". Empty result for "", "." or "..".
  [[nodiscard]] FilePath InsertBeforeExtension(StringPieceType suffix) const;
  [[nodiscard]] FilePath InsertBeforeExtensionASCII(
      std::string_view suffix) const;
  // Adds `extension` (with or without a leading dot). Empty result when the
  // base name is "", "." or "..".
  [[nodiscard]] FilePath AddExtension(StringPieceType extension) const;
  [[nodiscard]] FilePath AddExtensionASCII(std::string_view extension) const;
  // Replaces the extension; an empty or "." extension just removes it.
  [[nodiscard]] FilePath ReplaceExtension(StringPieceType extension) const;
  bool MatchesExtension(StringPieceType extension) const;
  bool MatchesFinalExtension(StringPieceType extension) const;

  // Appends one or more relative components. An absolute `component` is a
  // programming error: it is refused with an error log and an empty path so
  // that nothing gets written outside the intended directory.
  [[nodiscard]] FilePath Append(StringPieceType component) const;
  [[nodiscard]] FilePath Append(const FilePath& component) const;
  [[nodiscard]] FilePath AppendASCII(std::string_view component) const;

  bool IsAbsolute() const;
  bool EndsWithSeparator() const;
  [[nodiscard]] FilePath AsEndingWithSeparator() const;
  // Drops trailing separators but never reduces "/" or "//" to nothing.
  [[nodiscard]] FilePath StripTrailingSeparators() const;
  // True if any component is "..".
  bool ReferencesParent() const;

  // Native paths are bytes; on Linux they are taken to be UTF-8.
  std::string AsUTF8Unsafe() const { return path_; }
  static FilePath FromUTF8Unsafe(std::string_view utf8) {
    return FilePath(utf8);
  }
  static FilePath FromASCII(std::string_view ascii) { return FilePath(ascii); }
  // The value if it is pure ASCII, otherwise an empty string.
  std::string MaybeAsASCII() const;

  // With a single separator there is nothing to normalise.
  [[nodiscard]] FilePath NormalizePathSeparators() const { return *this; }
  [[nodiscard]] FilePath NormalizePathSeparatorsTo(CharType separator) const;

  bool operator==(const FilePath& that) const { return path_ == that.path_; }
  bool operator!=(const FilePath& that) const { return path_ != that.path_; }
  bool operator<(const FilePath& that) const { return path_ < that.path_; }

 private:
  void StripTrailingSeparatorsInternal();

  StringType path_;
};

std::ostream& operator<<(std::ostream& out, const FilePath& file_path);

}  // namespace base

namespace std {
template <>
struct hash<base::FilePath> {
  size_t operator()(const base::FilePath& f) const {
    return hash<base::FilePath::StringType>()(f.value());
  }
};
}  // namespace std

#endif  // BASE_FILES_FILE_PATH_H_
