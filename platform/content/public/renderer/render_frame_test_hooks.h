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

}  // namespace test
}  // namespace content

#endif  // CONTENT_PUBLIC_RENDERER_RENDER_FRAME_TEST_HOOKS_H_
