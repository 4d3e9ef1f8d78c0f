/*
 * Checks how the two header containers treat names, order and repeated lines, and how a status
 * code is read from a status line. The response tests go through reference-counted objects, while
 * the request test uses a plain local one.
 */
#include "base/memory/scoped_refptr.h"
#include "gtest/gtest.h"
#include "net/http/http_request_headers.h"
#include "net/http/http_response_headers.h"

namespace net {
namespace {

TEST(HttpResponseHeadersTest, LinesKeepOrderAndRepeats) {
  // The destructor is private, so the object has to live on the heap behind a reference.
  auto headers = base::MakeRefCounted<HttpResponseHeaders>("HTTP/1.1 404 Nope");
  EXPECT_EQ(404, headers->response_code());
  headers->AddHeader("Set-Cookie", "a");
  headers->AddHeader("Content-Type", "x");
  headers->AddHeader("set-cookie", "b");
  EXPECT_TRUE(headers->HasHeader("SET-COOKIE"));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}),
            headers->GetHeaderValues("Set-Cookie"));

  std::vector<std::string> seen;
  // The cursor has to start at 0; each successful call moves it one line on.
  size_t iter = 0;
  std::string name, value;
  while (headers->EnumerateHeaderLines(&iter, &name, &value))
    seen.push_back(name + "=" + value);
  EXPECT_EQ((std::vector<std::string>{"Set-Cookie=a", "Content-Type=x",
                                      "set-cookie=b"}),
            seen);

  headers->SetHeader("SET-COOKIE", "c");
  EXPECT_EQ((std::vector<std::string>{"c"}),
            headers->GetHeaderValues("set-cookie"));
  // The replacement sits at the end under its new spelling, not in the place of the first removed
  // line.
  EXPECT_EQ("SET-COOKIE", headers->lines().back().first);
  headers->RemoveHeader("content-type");
  EXPECT_FALSE(headers->HasHeader("Content-Type"));
}

// A code counts only with three digits after the first space, so "HTTP/1.0 20" gives 0, while
// "HTTP/2 301" needs no reason text.
TEST(HttpResponseHeadersTest, StatusCodes) {
  struct Case {
    const char* status_line;
    int code;
  } cases[] = {
      {"HTTP/1.1 200 OK", 200}, {"HTTP/2 301", 301}, {"HTTP/1.0 20", 0},
      {"garbage", 0},           {"HTTP/1.1 abc", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, base::MakeRefCounted<HttpResponseHeaders>(c.status_line)
                          ->response_code())
        << c.status_line;
  }
}

TEST(HttpRequestHeadersTest, OneValuePerNameInFirstSetOrder) {
  HttpRequestHeaders headers;
  headers.SetHeader("Accept", "*/*");
  headers.SetHeader("User-Agent", "k");
  headers.SetHeader("accept", "text/html");
  // ASSERT ends the test here on a wrong size, before the lines below index into the vector.
  ASSERT_EQ(2u, headers.GetHeaderVector().size());
  EXPECT_EQ("Accept", headers.GetHeaderVector()[0].key);
  EXPECT_EQ("text/html", headers.GetHeaderVector()[0].value);
  EXPECT_EQ("text/html", headers.GetHeader("ACCEPT").value_or(""));
  EXPECT_FALSE(headers.GetHeader("Referer").has_value());
  headers.RemoveHeader("ACCEPT");
  EXPECT_FALSE(headers.HasHeader("Accept"));
  // Erasing the first entry moves "User-Agent" from index 1 to 0.
  EXPECT_EQ("User-Agent", headers.GetHeaderVector()[0].key);
}

}  // namespace
}  // namespace net
