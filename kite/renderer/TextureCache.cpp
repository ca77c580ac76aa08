#include "kite/renderer/TextureCache.h"

#include "kite/renderer/RendererContext.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace kite {

namespace {

// The full path of a name; "" when there are no file utilities.
std::string fullPathOf(const std::string& name)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    return fileUtils ? fileUtils->fullPathForFilename(name) : std::string();
}

// An image file the game asked for that is not there, or is not an image,
// is said once per name, unless the caller turned such notices off (the
// particle loader does while it tries a file before its embedded image).
void reportImageFile(const std::string& name, const char* problem)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (name.empty() || !fileUtils || !fileUtils->isPopupNotify())
        return;
    logOnce("TextureCache: the image file \"" + escapeForLog(name) + "\" " + problem);
}

// Appends one formatted line of at most 4095 characters; a line cut short
// still ends with its newline.
void appendLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendLine(std::string& out, const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0)
        return;
    if (static_cast<size_t>(written) >= sizeof(buffer))
        buffer[sizeof(buffer) - 2] = '\n';
    out += buffer;
}

} // namespace

TextureCache::TextureCache()
    : _loaderThread(nullptr)
    , _requestQueue(nullptr)
    , _resultQueue(nullptr)
    , _quitRequested(false)
    , _wakePending(false)
    , _pendingAsyncCount(0)
    , _deliveryScheduler(nullptr)
{
    _texturesByKey.max_load_factor(1.0f);
}

TextureCache::~TextureCache()
{
    // The loader thread reads this object's members: it must be gone before
    // they are. The Director ends it beforehand; an owner that did not is
    // covered here.
    waitForQuit();
    for (auto& entry : _texturesByKey)
        entry.second->release();
    _texturesByKey.clear();
}

std::string TextureCache::getDescription() const
{
    char buffer[100];
    std::snprintf(buffer, sizeof(buffer), "<TextureCache | Number of textures = %d>",
                  static_cast<int>(_texturesByKey.size()));
    return buffer;
}

Texture2D* TextureCache::addImage(const std::string& filepath)
{
    const std::string fullpath = fullPathOf(filepath);
    if (fullpath.empty()) {
        reportImageFile(filepath, "is not there");
        return nullptr;
    }

    auto it = _texturesByKey.find(fullpath);
    if (it != _texturesByKey.end())
        return it->second;

    Image* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(fullpath)) {
        texture = new Texture2D();
        if (texture->initWithImage(image)) {
            // The cache keeps the creation reference.
            std::lock_guard<std::mutex> lock(_texturesMutex);
            _texturesByKey.emplace(fullpath, texture);
        } else {
            texture->release();
            texture = nullptr;
        }
    } else {
        reportImageFile(filepath, "is not an image this engine reads");
    }
    image->release();
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    auto it = _texturesByKey.find(key);
    if (it != _texturesByKey.end())
        return it->second;

    // A texture that failed to upload is not cached: later lookups of the key
    // would otherwise keep answering an empty texture.
    Texture2D* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        _texturesByKey.emplace(key, texture);
    }
    texture->retain();
    texture->autorelease();
    return texture;
}

void TextureCache::addImageAsync(const std::string& filepath, const std::function<void(Texture2D*)>& callback)
{
    const std::string fullpath = fullPathOf(filepath);

    // A name that resolves to nothing is never answered from the cache; the
    // request goes through the loader and completes with null.
    if (fullpath.empty())
        reportImageFile(filepath, "is not there");
    if (!fullpath.empty()) {
        auto it = _texturesByKey.find(fullpath);
        if (it != _texturesByKey.end()) {
            if (callback)
                callback(it->second);
            return;
        }
    }

    if (!_requestQueue) {
        _requestQueue = new std::deque<AsyncStruct*>();
        _resultQueue = new std::deque<ImageInfo*>();
        {
            std::lock_guard<std::mutex> lock(_wakeMutex);
            _quitRequested = false;
            _wakePending = false;
        }
        _loaderThread = new std::thread(&TextureCache::loadImage, this);
    }

    if (_pendingAsyncCount == 0)
        scheduleDelivery();
    ++_pendingAsyncCount;

    {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        _requestQueue->push_back(new AsyncStruct(fullpath, callback));
    }
    {
        std::lock_guard<std::mutex> lock(_wakeMutex);
        _wakePending = true;
    }
    _wakeCondition.notify_one();
}

void TextureCache::loadImage()
{
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::lock_guard<std::mutex> lock(_requestQueueMutex);
            if (!_requestQueue->empty()) {
                request = _requestQueue->front();
                _requestQueue->pop_front();
            }
        }

        if (!request) {
            // Every request and the quit order set `_wakePending` after
            // changing what they change, so finding it set means something
            // happened since the queue was found empty: look again.
            std::unique_lock<std::mutex> lock(_wakeMutex);
            if (!_wakePending) {
                if (_quitRequested)
                    return;
                _wakeCondition.wait(lock, [this] { return _wakePending; });
            }
            _wakePending = false;
            continue;
        }

        // A file already cached, or decoded and waiting for delivery, is not
        // decoded again: its delivery answers with the texture made for it.
        bool decode = true;
        {
            std::lock_guard<std::mutex> lock(_texturesMutex);
            if (_texturesByKey.find(request->filename) != _texturesByKey.end())
                decode = false;
        }
        if (decode) {
            std::lock_guard<std::mutex> lock(_resultQueueMutex);
            for (const ImageInfo* waiting : *_resultQueue) {
                if (waiting->asyncStruct->filename == request->filename) {
                    decode = false;
                    break;
                }
            }
        }

        Image* image = nullptr;
        if (decode) {
            image = new Image();
            if (!image->initWithImageFileThreadSafe(request->filename)) {
                image->release();
                image = nullptr;
            }
        }

        ImageInfo* info = new ImageInfo {request, image};
        std::lock_guard<std::mutex> lock(_resultQueueMutex);
        _resultQueue->push_back(info);
    }
}

void TextureCache::addImageAsyncCallBack(float /*dt*/)
{
    ImageInfo* info = nullptr;
    {
        std::lock_guard<std::mutex> lock(_resultQueueMutex);
        if (!_resultQueue || _resultQueue->empty())
            return;
        info = _resultQueue->front();
        _resultQueue->pop_front();
    }

    AsyncStruct* request = info->asyncStruct;
    Image* image = info->image;
    const std::string& filename = request->filename;

    Texture2D* texture = nullptr;
    auto cached = filename.empty() ? _texturesByKey.end() : _texturesByKey.find(filename);
    if (cached != _texturesByKey.end()) {
        // Cached meanwhile, or decoded once for an earlier request.
        texture = cached->second;
    } else if (image) {
        texture = new Texture2D();
        if (texture->initWithImage(image)) {
            {
                std::lock_guard<std::mutex> lock(_texturesMutex);
                _texturesByKey.emplace(filename, texture);
            }
            // The map keeps the creation reference; the requester's share is
            // autoreleased.
            texture->retain();
            texture->autorelease();
        } else {
            // Not cached: an empty texture would answer every later request.
            texture->release();
            texture = nullptr;
        }
    }

    if (request->callback)
        request->callback(texture);

    if (image)
        image->release();
    delete request;
    delete info;

    // A callback that called waitForQuit has already settled the count.
    if (_pendingAsyncCount > 0 && --_pendingAsyncCount == 0)
        unscheduleDelivery();
}

void TextureCache::unbindImageAsync(const std::string& filename)
{
    const std::string fullpath = fullPathOf(filename);
    std::lock_guard<std::mutex> lock(_resultQueueMutex);
    if (!_resultQueue || _resultQueue->empty())
        return;
    for (ImageInfo* info : *_resultQueue) {
        if (info->asyncStruct->filename == fullpath) {
            info->asyncStruct->callback = nullptr;
            break;
        }
    }
}

void TextureCache::unbindAllImageAsync()
{
    std::lock_guard<std::mutex> lock(_resultQueueMutex);
    if (!_resultQueue)
        return;
    for (ImageInfo* info : *_resultQueue)
        info->asyncStruct->callback = nullptr;
}

bool TextureCache::reloadTexture(const std::string& fileName)
{
    const std::string fullpath = fullPathOf(fileName);
    if (fullpath.empty())
        return false;

    auto it = _texturesByKey.find(fullpath);
    if (it == _texturesByKey.end())
        return addImage(fullpath) != nullptr;

    Image* image = new Image();
    bool reloaded = false;
    if (image->initWithImageFile(fullpath))
        reloaded = it->second->initWithImage(image);
    image->release();
    return reloaded;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    auto it = _texturesByKey.find(key);
    if (it == _texturesByKey.end())
        it = _texturesByKey.find(fullPathOf(key));
    return it != _texturesByKey.end() ? it->second : nullptr;
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto it = _texturesByKey.find(key);
    if (it == _texturesByKey.end())
        it = _texturesByKey.find(fullPathOf(key));
    if (it == _texturesByKey.end())
        return;
    Texture2D* texture = it->second;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        _texturesByKey.erase(it);
    }
    texture->release();
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (!texture)
        return;
    for (auto it = _texturesByKey.begin(); it != _texturesByKey.end(); ++it) {
        if (it->second != texture)
            continue;
        {
            std::lock_guard<std::mutex> lock(_texturesMutex);
            _texturesByKey.erase(it);
        }
        texture->release();
        return;
    }
}

void TextureCache::removeUnusedTextures()
{
    // Released after the lock is dropped: a texture's destructor talks to the GL.
    std::vector<Texture2D*> unused;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        for (auto it = _texturesByKey.begin(); it != _texturesByKey.end();) {
            if (it->second->getReferenceCount() == 1) {
                unused.push_back(it->second);
                it = _texturesByKey.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Texture2D* texture : unused)
        texture->release();
}

void TextureCache::removeAllTextures()
{
    std::unordered_map<std::string, Texture2D*> removed;
    removed.max_load_factor(1.0f);
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        removed.swap(_texturesByKey);
    }
    for (auto& entry : removed)
        entry.second->release();
}

void TextureCache::waitForQuit()
{
    {
        std::lock_guard<std::mutex> lock(_wakeMutex);
        _quitRequested = true;
        _wakePending = true;
    }
    _wakeCondition.notify_one();

    if (_loaderThread) {
        if (_loaderThread->joinable())
            _loaderThread->join();
        delete _loaderThread;
        _loaderThread = nullptr;
    }

    // The thread is gone, so the queues have no other user. The loader
    // empties the request queue before it ends; results not delivered yet
    // are dropped without their callbacks.
    if (_requestQueue) {
        for (AsyncStruct* request : *_requestQueue)
            delete request;
        delete _requestQueue;
        _requestQueue = nullptr;
    }
    if (_resultQueue) {
        std::deque<ImageInfo*>* results = nullptr;
        {
            std::lock_guard<std::mutex> lock(_resultQueueMutex);
            results = _resultQueue;
            _resultQueue = nullptr;
        }
        for (ImageInfo* info : *results) {
            if (info->image)
                info->image->release();
            delete info->asyncStruct;
            delete info;
        }
        delete results;
    }

    // Every request was delivered or dropped: nothing is pending any more.
    if (_pendingAsyncCount > 0) {
        _pendingAsyncCount = 0;
        unscheduleDelivery();
    }
}

std::string TextureCache::getCachedTextureInfo() const
{
    std::string info;
    uint32_t count = 0;
    uint32_t totalBytes = 0;
    for (const auto& entry : _texturesByKey) {
        const Texture2D* texture = entry.second;
        const uint32_t bpp = texture->getBitsPerPixelForFormat();
        const uint32_t bytes = static_cast<uint32_t>(texture->getPixelsWide()) * static_cast<uint32_t>(texture->getPixelsHigh()) * bpp / 8;
        totalBytes += bytes;
        ++count;
        appendLine(info, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                   static_cast<unsigned long>(texture->getReferenceCount()),
                   static_cast<unsigned long>(texture->getName()),
                   static_cast<unsigned long>(texture->getPixelsWide()),
                   static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                   static_cast<unsigned long>(bytes / 1024));
    }
    appendLine(info, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n", static_cast<long>(count),
               static_cast<unsigned long>(totalBytes / 1024), totalBytes / (1024.0 * 1024.0));
    return info;
}

void TextureCache::scheduleDelivery()
{
    if (_deliveryScheduler)
        return;
    _deliveryScheduler = RendererContext::current()->getScheduler();
    if (!_deliveryScheduler)
        return;
    _deliveryScheduler->retain();
    _deliveryScheduler->schedule(static_cast<SEL_SCHEDULE>(&TextureCache::addImageAsyncCallBack), this, 0, false);
}

void TextureCache::unscheduleDelivery()
{
    if (!_deliveryScheduler)
        return;
    Scheduler* scheduler = _deliveryScheduler;
    _deliveryScheduler = nullptr;
    scheduler->unschedule(static_cast<SEL_SCHEDULE>(&TextureCache::addImageAsyncCallBack), this);
    scheduler->release();
}

} // namespace kite
