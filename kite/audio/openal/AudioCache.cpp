/*
 * Decodes one sound file for OpenAL, in a task that may outlive the cache. Sound above
 * kStreamingThreshold gets just its first blocks decoded for streaming; shorter sound is decoded
 * whole into one OpenAL buffer, played in place if the library can do that and copied otherwise.
 * _ready says the sound can be played, _decodeEnded that the task is through, successful or not,
 * and either one releases the waiting callbacks. The ticket's mutex is held during decoding, which
 * is how the destructor waits for it.
 */
#include "kite/audio/openal/AudioCache.h"

#include "kite/audio/AudioDecoder.h"

#include <AL/alc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kite::experimental {

namespace {

const char* const kReadDataTask = "void kite::experimental::AudioCache::readDataTask()";

typedef void (*BufferDataStaticProc)(ALint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq);

// Plays memory in place where the OpenAL has it; openal-soft does not.
BufferDataStaticProc bufferDataStatic()
{
    // Looked up once and kept; null sends decode down the copying path.
    static BufferDataStaticProc proc = reinterpret_cast<BufferDataStaticProc>(alcGetProcAddress(nullptr, "alBufferDataStatic"));
    return proc;
}

} // namespace

AudioCache::~AudioCache()
{
    // Set before the lock is taken, so a running decode leaves its chunk loop early and the wait
    // is short.
    _abandon = true;
    if (_ticket) {
        std::lock_guard<std::mutex> lock(_ticket->mutex); // waits for a running decoding
        // A task that runs after this finds no cache and does nothing.
        _ticket->cache = nullptr;
    }
    // The buffer goes before _pcm: with in-place data OpenAL reads that memory for as long as the
    // buffer exists.
    if (_alBuffer) {
        alDeleteBuffers(1, &_alBuffer);
    }
    free(_pcm);
    for (char* block : _streamBuffers) {
        free(block);
    }
}

std::function<void()> AudioCache::decodingTask()
{
    if (!_ticket) {
        _ticket = std::make_shared<DecodeTicket>();
        _ticket->cache = this;
    }
    std::shared_ptr<DecodeTicket> ticket = _ticket;
    // The task holds the ticket and not the cache, so it can be run after the cache is gone.
    return [ticket]() {
        std::lock_guard<std::mutex> lock(ticket->mutex);
        if (ticket->cache) {
            ticket->cache->readDataTask();
        }
    };
}

void AudioCache::readDataTask()
{
    // This sets _ready for streamed sound; for a whole buffer decode sets it itself, at the moment
    // the buffer can be played.
    if (decode() && _streamFrames != 0) {
        _ready = true;
    }
    {
        std::lock_guard<std::mutex> lock(_readyCallbackMutex);
        // Set under the callback mutex: addCallbacks either sees it and calls at once, or has
        // queued its callback before invokingCallbacks runs. A failed decode thus leaves no
        // callback waiting.
        _decodeEnded = true;
    }
    invokingCallbacks();
}

bool AudioCache::decode()
{
    AudioDecoder file;
    if (!file.open(_fullPath)) {
        printf("%s: ExtAudioFileOpenURL FAILED, Error = %ld\n", kReadDataTask, -1L);
        return false;
    }
    if (file.channels() > 2) {
        printf("%s: Unsupported Format, channel count is greater than stereo\n", kReadDataTask);
        return false;
    }
    // Two bytes a sample: 2 for mono, 4 for stereo.
    _frameBytes = int32_t(2 * file.channels());
    uint64_t pcmSize = file.frames() * uint64_t(_frameBytes);
    // Sizes are kept and passed to OpenAL as 32-bit signed numbers. Ten seconds of stereo at 44100
    // Hz come to 441000 * 4 = 1764000 bytes.
    if (pcmSize > uint64_t(INT32_MAX)) {
        printf("%s: ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = %ld\n",
               kReadDataTask, -1L);
        return false;
    }
    _pcmSize = int32_t(pcmSize);
    _alFormat = file.channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    _sampleRateHz = int32_t(file.sampleRate());
    _durationSeconds = float(double(file.frames()) / file.sampleRate());

    if (_pcmSize > kStreamingThreshold) {
        // At least one frame a block, whatever the rate.
        _streamFrames = std::max(1u, uint32_t(file.sampleRate() * kBlockSeconds));
        _streamBytes = _streamFrames * uint32_t(_frameBytes);
        for (int i = 0; i < kStreamBufferCount; ++i) {
            _streamBuffers[i] = static_cast<char*>(calloc(_streamBytes, 1));
            if (!_streamBuffers[i]) {
                _streamFrames = 0;
                return false;
            }
            uint32_t got = file.read(reinterpret_cast<int16_t*>(_streamBuffers[i]), _streamFrames);
            // The bytes really read, which may be less than a block; the rest of the block stays
            // zero from calloc.
            _streamBufferSizes[i] = int32_t(got * uint32_t(_frameBytes));
        }
        return true;
    }

    // The extra byte keeps the request above zero, so null means out of memory even for a file
    // without frames.
    _pcm = static_cast<char*>(calloc(size_t(_pcmSize) + 1, 1));
    if (!_pcm) {
        return false;
    }
    // Clears an older error, so the check below sees that of alGenBuffers.
    alGetError();
    alGenBuffers(1, &_alBuffer);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s: attaching audio to buffer fail: %x\n", kReadDataTask, error);
        _alBuffer = 0;
        return false;
    }
    // At least one frame a chunk: the loop below advances by chunks.
    uint32_t chunkFrames = std::max(1u, uint32_t(3 * file.sampleRate() * kBlockSeconds));
    int64_t chunkBytes = int64_t(chunkFrames) * _frameBytes;
    // Sound shorter than a chunk is decoded in one go, and the loop below has nothing to do.
    if (chunkBytes > _pcmSize) {
        chunkFrames = uint32_t(file.frames());
        chunkBytes = _pcmSize;
    }
    auto decodeAt = [&](int64_t offset, uint32_t frames) {
        file.read(reinterpret_cast<int16_t*>(_pcm + offset), frames);
        // Counts the frames asked for, not those read: a short read leaves silence from calloc and
        // the loop still moves on. Added after the read, so the count does not run ahead of the
        // decoding.
        _decodedBytes += int64_t(frames) * _frameBytes;
    };
    BufferDataStaticProc inPlace = bufferDataStatic();
    if (inPlace) {
        // OpenAL plays the memory while the rest is decoded past what it has reached.
        inPlace(ALint(_alBuffer), _alFormat, _pcm, _pcmSize, _sampleRateHz);
        decodeAt(0, chunkFrames);
        _ready = true;
        invokingCallbacks();
    } else {
        decodeAt(0, chunkFrames);
    }
    // Stops before the last chunk, which the step below cuts to size. With 1000 bytes in chunks of
    // 300, the first read and this loop reach 900, and the last step reads 100.
    while (!_abandon && _decodedBytes + chunkBytes < _pcmSize) {
        decodeAt(_decodedBytes, chunkFrames);
    }
    if (!_abandon && _decodedBytes < _pcmSize) {
        decodeAt(_decodedBytes, uint32_t((_pcmSize - _decodedBytes) / _frameBytes));
    }
    _decodedBytes = _pcmSize;
    if (!inPlace) {
        // Without in-place buffers the whole file is copied once it is decoded.
        if (_abandon) {
            return false;
        }
        alBufferData(_alBuffer, _alFormat, _pcm, _pcmSize, _sampleRateHz);
        error = alGetError();
        // alBufferData has made its own copy, so the memory is freed whether or not it succeeded.
        free(_pcm);
        _pcm = nullptr;
        if (error != AL_NO_ERROR) {
            printf("%s: attaching audio to buffer fail: %x\n", kReadDataTask, error);
            return false;
        }
        _ready = true;
    }
    return true;
}

void AudioCache::addCallbacks(const std::function<void()>& callback)
{
    std::lock_guard<std::mutex> lock(_readyCallbackMutex);
    // The callback runs at once on the caller's thread, or later on the decoding one. It runs with
    // the mutex held in both cases, so it must not call addCallbacks on the same cache.
    if (_ready || _decodeEnded) {
        callback();
    } else {
        _readyCallbacks.push_back(callback);
    }
}

void AudioCache::invokingCallbacks()
{
    std::lock_guard<std::mutex> lock(_readyCallbackMutex);
    for (const auto& callback : _readyCallbacks) {
        callback();
    }
    // Emptied so that the second call, at the end of an in-place decode, does not run them again.
    _readyCallbacks.clear();
}

} // namespace kite::experimental
