/*
 * Checks download naming through tables of inputs and expected results. One test runs whole names
 * through the choice of source and the sanitizing, then cuts an overlong multi-byte name directly;
 * the other covers the header parser that supplies the preferred name.
 */
#include "net/base/generate_filename.h"

#include <string>

#include "gtest/gtest.h"
#include "net/http/http_content_disposition.h"
#include "url/gurl.h"

namespace net {
namespace {

// Each row passes through GenerateFileName as a whole, so it shows both which source wins and what
// sanitizing does to it. In the "only dots" row the header's name is trimmed to nothing, and the
// URL's last segment "x" takes over.
TEST(GenerateFileNameTest, NamesFromServersStayInTheirDirectory) {
  // With ".tar" added this makes 304 bytes, over the 200 limit; the expected result keeps 196
  // letters and the 4 bytes of the extension.
  const std::string kLong(300, 'a');
  struct Case {
    const char* what;
    std::string url;
    std::string disposition;
    std::string suggested;
    std::string expected;
  } cases[] = {
      {"plain name", "http://h/x", "attachment; filename=report.pdf", "",
       "report.pdf"},
      {"RFC 5987 wins over the plain name", "http://h/x",
       "attachment; filename=\"fallback.txt\"; "
       "filename*=UTF-8''%E2%82%AC%20rates.txt",
       "", "\xE2\x82\xAC rates.txt"},
      {"ISO-8859-1 extended value", "http://h/x",
       "attachment; filename*=iso-8859-1'en'caf%E9.txt", "", "caf\xC3\xA9.txt"},
      {"undecodable extended value falls back", "http://h/x",
       "attachment; filename*=UTF-8''%FF%FE.txt; filename=ok.txt", "",
       "ok.txt"},
      {"parent directories", "http://h/x",
       "attachment; filename=\"../../etc/passwd\"", "", "_.._etc_passwd"},
      {"absolute name", "http://h/x", "attachment; filename=\"/etc/passwd\"",
       "", "_etc_passwd"},
      {"backslashes", "http://h/x", "attachment; filename=\"..\\\\x.bat\"", "",
       "_x.bat"},
      {"NUL through an escape", "http://h/x",
       "attachment; filename*=UTF-8''a%00b.txt", "", "a_b.txt"},
      {"control characters", "http://h/x",
       "attachment; filename*=UTF-8''a%0Ab%1B.txt", "", "a_b_.txt"},
      {"leading dots hide nothing", "http://h/x", "attachment; filename=.bashrc",
       "", "bashrc"},
      {"only dots", "http://h/x", "attachment; filename=\"..\"", "", "x"},
      {"blanks and trailing dots", "http://h/x",
       "attachment; filename=\"  notes.txt. \"", "", "notes.txt"},
      {"bytes that are not UTF-8", "http://h/x", "", "\xFFz.txt", "_z.txt"},
      {"overlong name keeps its extension", "http://h/x",
       "attachment; filename=" + kLong + ".tar", "",
       std::string(kMaxFileNameBytes - 4, 'a') + ".tar"},
      {"suggested name", "http://h/x", "", "given.txt", "given.txt"},
      {"URL path segment, unescaped", "http://h/dir/my%20file.zip?q=1", "", "",
       "my file.zip"},
      {"escaped separator in the URL", "http://h/a%2F..%2Fb", "", "",
       "a_.._b"},
      {"nothing to go by", "http://h/", "", "", "download"},
      {"data URL has no name", "data:text/plain,hello", "", "", "download"},
      {"inline with no name", "http://h/", "inline", "", "download"},
  };
  // The default name is "download" in every row, so a row expecting that word shows that the
  // header, the suggestion and the URL gave nothing usable.
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, GenerateFileName(GURL(c.url), c.disposition, "",
                                           c.suggested, "", "download")
                              .value())
        << c.what;
  }
  // An overlong name of multi-byte characters is cut between characters.
  std::string euros;
  // One hundred three-byte characters make 300 bytes. The limit of 200 falls inside the 67th, so
  // the cut belongs after the 66th, at 198 bytes.
  for (int i = 0; i < 100; ++i) euros += "\xE2\x82\xAC";
  const std::string cut = SanitizeFileName(euros);
  EXPECT_LE(cut.size(), kMaxFileNameBytes);
  // A remainder would mean that a character was split.
  EXPECT_EQ(0u, cut.size() % 3);
  // The result must also be an unchanged prefix, with no byte replaced by '_'.
  EXPECT_EQ(euros.substr(0, cut.size()), cut);
}

// The type and the name are judged separately: an inline header still yields its name, and so does
// one that has no type at all. An unknown type counts as an attachment, while an empty header does
// not. A semicolon inside quotes belongs to the name, and a backslash there escapes the quote
// after it.
TEST(GenerateFileNameTest, ContentDispositionTypes) {
  struct Case {
    const char* header;
    bool attachment;
    const char* name;
  } cases[] = {
      {"attachment", true, ""},
      {"ATTACHMENT; filename=a.txt", true, "a.txt"},
      {"inline; filename=a.txt", false, "a.txt"},
      {"", false, ""},
      {"filename=a.txt", false, "a.txt"},
      {"x-unknown; filename=\"q\\\"uote.txt\"", true, "q\"uote.txt"},
      {"attachment; filename=\"a;b.txt\"; size=3", true, "a;b.txt"},
  };
  for (const Case& c : cases) {
    HttpContentDisposition disposition(c.header);
    EXPECT_EQ(c.attachment, disposition.is_attachment()) << c.header;
    EXPECT_EQ(c.name, disposition.filename()) << c.header;
  }
}

}  // namespace
}  // namespace net
