#pragma once
// kite::TextureCache: every texture made from a file, keyed by the file's
// full path, so that each image file is decoded and uploaded once however
// many users it has.
//
// Loading is synchronous (decode and upload on the calling main thread) or
// asynchronous: one loader thread, started by the first asynchronous request,
// reads and decodes files into images; a per-frame callback on the main
// thread turns at most one decoded image per frame into a texture and calls
// the requester back, in request order. Only the main thread touches the GL,
// the reference counts and the map's contents; the loader thread only reads
// files, decodes, and looks keys up.
//
// Locks: `_requestQueueMutex` for the request queue, `_resultQueueMutex` for
// the result queue and the callbacks of waiting results, `_wakeMutex` for the
// loader's sleep and the flags beside it, `_texturesMutex` for changes to the
// map against the loader's lookups. No two of them are ever held at once.

#include "kite/base/Ref.h"
#include "kite/renderer/Texture2D.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace kite {

class Image;
class Scheduler;

class TextureCache : public Ref
{
public:
    // One asynchronous request: the full path and the requester's callback
    // (possibly empty).
    struct AsyncStruct
    {
        AsyncStruct(const std::string& fn, const std::function<void(Texture2D*)>& f)
            : filename(fn)
            , callback(f)
        {}

        std::string filename;
        std::function<void(Texture2D*)> callback;
    };

    // Empty, with no loader thread.
    TextureCache();
    // Ends the loader thread if it still runs (waitForQuit), stops the
    // per-frame delivery and releases every cached texture.
    ~TextureCache() override;

    // "<TextureCache | Number of textures = N>".
    virtual std::string getDescription() const;

    // The texture cached under the file's full path, else one decoded from
    // the file, uploaded and cached (the cache holds the only reference; it
    // is not autoreleased). Null for a name that resolves to nothing and for
    // a file that cannot be decoded or uploaded; nothing is cached then.
    Texture2D* addImage(const std::string& filepath);

    // The texture cached under the key, else one made from the image, cached
    // under the key and autoreleased (so the cache ends up as its only
    // holder). Null, with nothing cached, when the image cannot be uploaded.
    Texture2D* addImage(Image* image, const std::string& key);

    // Loads the file on the loader thread; the callback later runs on the
    // main thread with the texture, or null when the file cannot be decoded.
    // For a path already cached the callback runs before this returns.
    // Requests are answered in the order they were made, one per frame; a
    // second request for a file being loaded is answered with the first's
    // texture without a second decode.
    virtual void addImageAsync(const std::string& filepath, const std::function<void(Texture2D*)>& callback);

    // Empties the callback of the first decoded result of that file still
    // waiting for delivery; the texture is still made and cached. Requests
    // the loader has not decoded yet keep their callbacks.
    virtual void unbindImageAsync(const std::string& filename);
    // Empties the callbacks of every decoded result waiting for delivery.
    virtual void unbindAllImageAsync();

    // Re-uploads a cached texture in place from a fresh decode of the file
    // (false when the decode or the upload fails); a file not cached yet is
    // added. False for a name that resolves to nothing.
    bool reloadTexture(const std::string& fileName);

    // The texture under the key itself, else under the key's full path.
    Texture2D* getTextureForKey(const std::string& key) const;

    // The same two lookups; the texture found is released and its entry erased.
    void removeTextureForKey(const std::string& key);
    // Releases and erases the first entry holding the texture; null does nothing.
    void removeTexture(Texture2D* texture);
    // Releases and erases every texture held by the cache alone.
    void removeUnusedTextures();
    void removeAllTextures();

    // Tells the loader thread to end once it has decoded every waiting
    // request and joins it. Decoded results not yet delivered are dropped
    // without their callbacks, and the per-frame delivery stops. Safe to call
    // with no thread ever started and more than once; a later asynchronous
    // request starts a new thread.
    void waitForQuit();

    // One line per cached texture (key, reference count, GL name, size,
    // bits per pixel, memory) and a line of totals.
    std::string getCachedTextureInfo() const;

    // A copy of the key-to-texture map (pointers borrowed, not retained).
    std::unordered_map<std::string, Texture2D*> getCachedTextureMap() const { return _texturesByKey; }

    // The per-frame delivery: turns at most one decoded result into a texture
    // and calls its requester back. Scheduled while requests are pending.
    void addImageAsyncCallBack(float dt);

protected:
    // A decoded result waiting for delivery: the request and the image
    // (null when no decode was needed or the file could not be decoded).
    struct ImageInfo
    {
        AsyncStruct* asyncStruct;
        Image* image;
    };

    // The loader thread's loop.
    void loadImage();

    void scheduleDelivery();
    void unscheduleDelivery();

    std::thread* _loaderThread;
    std::deque<AsyncStruct*>* _requestQueue;
    std::deque<ImageInfo*>* _resultQueue;
    std::mutex _requestQueueMutex;
    std::mutex _resultQueueMutex;
    std::mutex _wakeMutex;
    std::condition_variable _wakeCondition;
    // Guarded by _wakeMutex. `_wakePending` is set by every wake-up the main
    // thread sends, so a wake-up sent while the loader is between finding its
    // queue empty and starting to wait is not lost.
    bool _quitRequested;
    bool _wakePending;
    int32_t _pendingAsyncCount;
    std::unordered_map<std::string, Texture2D*> _texturesByKey;
    std::mutex _texturesMutex;
    // The Scheduler running the delivery, retained while it does, so that
    // the delivery can be stopped even when the cache outlives the Director.
    Scheduler* _deliveryScheduler;

private:
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
};

} // namespace kite
