#ifndef CONTENT_PUBLIC_RENDERER_RENDER_FRAME_TEST_HOOKS_H_
#define CONTENT_PUBLIC_RENDERER_RENDER_FRAME_TEST_HOOKS_H_

#include <string>

namespace content {

class RenderFrame;

namespace test {

// Tells the browser that `frame` moved within its document to `url`,
// without the document's own checks, as a compromised renderer could.
void SendSameDocumentCommitForTesting(RenderFrame* frame,
                                      const std::string& url);

// How `frame` answers the browser's scripts from now on, as a compromised
// renderer could: with a value that is no value (a dictionary whose keys
// and values do not pair up), or with an answer to a request the browser
// never made (before running the script as usual).
enum class JavaScriptReplyForgery { kNone, kMalformedValue, kUnknownRequest };
void ForgeJavaScriptRepliesForTesting(RenderFrame* frame,
                                      JavaScriptReplyForgery forgery);

}  // namespace test
}  // namespace content

#endif  // CONTENT_PUBLIC_RENDERER_RENDER_FRAME_TEST_HOOKS_H_
