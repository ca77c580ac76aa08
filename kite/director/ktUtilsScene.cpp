#include "kite/director/ktUtilsScene.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <cstring>
#include <deque>
#include <utility>

#include "kite/2d/Node.h"
#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "kite/math/AffineTransform.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/GLView.h"
#include "kite/platform/Image.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/Renderer.h"

namespace kite {

namespace utils {

namespace {

// Wider than any GL surface; keeps the float-to-int conversion defined.
constexpr float kMaxSide = 16384.0f;

struct CaptureRequest
{
    std::function<void(bool, const std::string&)> afterCaptured;
    std::string filename;
};

// Requests not yet served, oldest first. The one shared command serves all
// of them when the Renderer reaches it, so no request replaces another.
std::deque<CaptureRequest>& pendingCaptures()
{
    static std::deque<CaptureRequest> requests;
    return requests;
}

void serveCaptures();

// Set up once and never changed afterwards, so queueing it again from inside
// a capture callback leaves the running callback alone. Largest finite
// order: after everything else the Renderer draws.
CustomCommand& captureCommand()
{
    static CustomCommand* command = [] {
        static CustomCommand shared;
        shared.init(FLT_MAX);
        shared.callback = serveCaptures;
        return &shared;
    }();
    return *command;
}

// Reads width x height RGBA pixels from (0, 0) and returns them with the top
// row first. The pack alignment is put back as it was.
std::vector<unsigned char> readUprightPixels(int width, int height)
{
    const size_t rowBytes = size_t(width) * 4;
    std::vector<unsigned char> bottomUp(rowBytes * size_t(height));
    GLint oldAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, oldAlignment);

    std::vector<unsigned char> upright(bottomUp.size());
    for (int row = 0; row < height; ++row)
        memcpy(upright.data() + size_t(row) * rowBytes, bottomUp.data() + size_t(height - 1 - row) * rowBytes,
               rowBytes);
    return upright;
}

std::string outputPath(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    if (files->isAbsolutePath(filename))
        return filename;
    return files->getWritablePath() + filename;
}

// Serves every pending request from one read of the framebuffer. Requests
// made by the callbacks themselves wait for the next run of the command.
void serveCaptures()
{
    std::deque<CaptureRequest> requests;
    requests.swap(pendingCaptures());
    if (requests.empty())
        return;

    int width = 0;
    int height = 0;
    if (GLView* view = Director::getInstance()->getOpenGLView()) {
        // Truncated to whole pixels; sizes no surface can have read nothing.
        const Size& frame = view->getFrameSize();
        if (frame.width >= 1 && frame.width <= kMaxSide && frame.height >= 1 && frame.height <= kMaxSide) {
            width = static_cast<int>(frame.width);
            height = static_cast<int>(frame.height);
        }
    }
    std::vector<unsigned char> pixels;
    if (width > 0 && height > 0)
        pixels = readUprightPixels(width, height);

    for (auto& request : requests) {
        const std::string path = outputPath(request.filename);
        bool saved = false;
        if (request.filename.empty()) {
            log("captureScreen: no file name to save the capture to");
        } else if (!pixels.empty()) {
            Image* image = new Image();
            saved = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8,
                                           false)
                && image->saveToFile(path, true);
            image->release();
        }
        if (request.afterCaptured)
            request.afterCaptured(saved, path);
    }
}

} // namespace

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    pendingCaptures().push_back(CaptureRequest {afterCaptured, filename});

    // Being queued more than once in a frame is harmless: the first run
    // serves every request and later runs find none.
    Director::getInstance()->getRenderer()->addCommand(&captureCommand());
}

std::vector<Node*> findChildren(const Node& node, const std::string& name)
{
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;
    });
    return found;
}

Rect getCascadeBoundingBox(Node* node)
{
    Rect box;
    if (!node)
        return box;
    bool merged = false;
    auto take = [&box, &merged](const Rect& part) {
        if (merged) {
            box.merge(part);
        } else {
            box = part;
            merged = true;
        }
    };

    for (Node* child : node->getChildren()) {
        if (!child->isVisible())
            continue;
        const Rect childBox = getCascadeBoundingBox(child);
        if (childBox.size.width <= 0 || childBox.size.height <= 0)
            continue;
        take(childBox);
    }

    const Size& content = node->getContentSize();
    if (content.width > 0 && content.height > 0)
        take(RectApplyAffineTransform(Rect(0, 0, content.width, content.height),
                                      node->getNodeToWorldAffineTransform()));
    return box;
}

} // namespace utils

} // namespace kite
