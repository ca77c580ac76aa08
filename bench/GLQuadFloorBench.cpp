// What GL itself costs per tiny quad, and which ways of feeding it are
// cheaper: N quads of 2 x 3 pixels (the bunny at scale 0.08) drawn each frame
// through one program, in the benchmarks' 480 x 320 view, every frame ended
// with glFinish. Each feed differs from "today" (24-byte V3F_C4B_T2F
// vertices, 16-bit indices, the buffer orphaned and written through a
// mapping, the projection applied in the vertex shader, a texture-only
// fragment shader, premultiplied blending, no depth test, bilinear
// filtering) in one choice, so the figures say what each choice is worth;
// the renderer draws a quad batch of one material as "client-arrays" does.
// In kite_bench: BM_GLQuadFloor/feed/N, ms per frame.
//
// Alone, build/bench/kite_gl_quad_floor [--quads=N] [--frames=F] [--feed=NAME]
// [--flush] (frames ended with glFlush instead, at most K of them undrawn: --in-flight=K,
// default 2 as a headless view's swap allows, 0 for no bound) [--slices=Q] (every feed
// drawn in flushed draws of Q quads; 0 in one draw) prints for every feed (or the one named) the mean and median ms per frame, the
// CPU time a frame (the whole process's and its main thread's: the rest is the rasteriser's threads) and a hash
// of the frame read back, so feeds that draw the same picture show the same hash. The
// instructions a quad costs come from two runs under callgrind at two counts:
//   MESA_SHADER_CACHE_DISABLE=true valgrind --tool=callgrind --separate-threads=yes --collect-atstart=no
//     --toggle-collect='*measureGLQuadFloorFrames*' build/bench/kite_gl_quad_floor --feed=NAME --quads=N
// (the main thread's total; the difference over the difference in quads).

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BunnyTexture.h"
#include "kite/math/Mat4.h"
#include "kite/platform/linux/EGLFence.h"
#include "kite/platform/linux/EGLSurfaceContext.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"

using namespace kite;

namespace {

using GLQuadFloorClock = std::chrono::steady_clock;

const int kGLQuadFloorWidth = 480;
const int kGLQuadFloorHeight = 320;
const float kGLQuadFloorScale = 0.08f;

enum class Layout
{
    Full, // x y z, r g b a bytes, u v floats: 24 bytes
    Plane, // x y, r g b a bytes, u v floats: 20 bytes
    PlaneNoColour, // x y, u v floats: 16 bytes
    PlaneShortUV, // x y floats, u v normalised 16-bit: 12 bytes
};
enum class Upload
{
    OrphanMap,
    OrphanData,
    SubData,
    Ring,
    Static,
    ClientArrays // no vertex buffer: drawn from the program's own memory
};
enum class Indices
{
    Short,
    Int,
    None
};

struct Feed
{
    const char* name = "";
    Layout layout = Layout::Full;
    Upload upload = Upload::OrphanMap;
    Indices indices = Indices::Short;
    int sliceQuads = 0; // 0: one draw
    bool clipSpace = false; // positions given in clip space: no matrix in the shader
    bool tinted = false; // colour * texture instead of the texture alone
    bool blend = true;
    bool depthTest = false;
    bool nearest = false;
    bool noDepthTarget = false; // into a colour-only framebuffer object
    bool scissor = false;
    bool planePosition = false; // the full layout's position read as x, y alone (z is 0)
    // Each frame waits for its pixels (glFinish); else it is only handed on
    // (glFlush), as a headless game's swap does, and the rasteriser fills it
    // while the next frames are drawn, at most framesInFlight of them undrawn
    // (each frame then waits for the one that many before it, as a swap
    // does); 0: no bound, a figure of how fast frames are handed on, not
    // drawn.
    bool finish = true;
    int framesInFlight = kite::EGLSurfaceContext::kPbufferFramesInFlight;
};

// The renderer's feed, then each feed changed from it in one choice; last
// the cheapest layout, upload and shader together.
std::vector<Feed> glQuadFloorFeeds()
{
    std::vector<Feed> feeds;
    auto add = [&feeds](const char* name, auto change) {
        Feed feed;
        feed.name = name;
        change(feed);
        feeds.push_back(feed);
    };
    add("today", [](Feed&) {});
    add("tinted", [](Feed& f) { f.tinted = true; });
    add("plane20", [](Feed& f) { f.layout = Layout::Plane; });
    add("plane16", [](Feed& f) { f.layout = Layout::PlaneNoColour; });
    add("plane12-uv16", [](Feed& f) { f.layout = Layout::PlaneShortUV; });
    add("clip-space", [](Feed& f) { f.clipSpace = true; });
    add("orphan-data", [](Feed& f) { f.upload = Upload::OrphanData; });
    add("subdata", [](Feed& f) { f.upload = Upload::SubData; });
    add("ring3", [](Feed& f) { f.upload = Upload::Ring; });
    add("static", [](Feed& f) { f.upload = Upload::Static; });
    add("client-arrays", [](Feed& f) { f.upload = Upload::ClientArrays; });
    add("client-xy", [](Feed& f) {
        f.upload = Upload::ClientArrays;
        f.planePosition = true;
    });
    add("index32", [](Feed& f) { f.indices = Indices::Int; });
    add("arrays", [](Feed& f) { f.indices = Indices::None; });
    add("slices4000", [](Feed& f) { f.sliceQuads = 4000; });
    add("no-blend", [](Feed& f) { f.blend = false; });
    add("depth-test", [](Feed& f) { f.depthTest = true; });
    add("nearest", [](Feed& f) { f.nearest = true; });
    add("no-depth-target", [](Feed& f) { f.noDepthTarget = true; });
    add("scissor", [](Feed& f) { f.scissor = true; });
    add("lean", [](Feed& f) {
        f.layout = Layout::PlaneNoColour;
        f.clipSpace = true;
        f.upload = Upload::OrphanData;
    });
    return feeds;
}

struct FullVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};

// The quads of one frame: corner positions in view pixels and texture
// coordinates, four corners a quad (bottom left, bottom right, top left, top
// right), spread over the view as the bunnies are.
struct GLQuadFloorScene
{
    std::vector<float> xy; // 8 a quad
    std::vector<float> uv; // 8 a quad
};

GLQuadFloorScene makeGLQuadFloorScene(int quads)
{
    GLQuadFloorScene scene;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> px(0, kGLQuadFloorWidth - 3), py(0, kGLQuadFloorHeight - 3);
    const float w = bench::kBunnyWidth * kGLQuadFloorScale, h = bench::kBunnyHeight * kGLQuadFloorScale;
    for (int i = 0; i < quads; ++i) {
        const float x = px(random), y = py(random);
        const float corners[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
        const float tex[8] = {0, 1, 1, 1, 0, 0, 1, 0};
        scene.xy.insert(scene.xy.end(), corners, corners + 8);
        scene.uv.insert(scene.uv.end(), tex, tex + 8);
    }
    return scene;
}

GLuint compileGLQuadFloorProgram(const Feed& feed)
{
    std::string vs = "precision highp float;\nattribute vec4 a_position; attribute vec2 a_texCoord;"
                     " attribute vec4 a_color; uniform mat4 u_projection;"
                     " varying vec2 v_texCoord; varying vec4 v_color;\nvoid main() {";
    vs += feed.clipSpace ? " gl_Position = a_position;" : " gl_Position = u_projection * a_position;";
    vs += feed.tinted ? " v_color = a_color;" : "";
    vs += " v_texCoord = a_texCoord; }";
    std::string fs = "precision mediump float;\nvarying vec2 v_texCoord; varying vec4 v_color;"
                     " uniform sampler2D u_texture;\nvoid main() { gl_FragColor = ";
    fs += feed.tinted ? "v_color * texture2D(u_texture, v_texCoord); }" : "texture2D(u_texture, v_texCoord); }";
    return bench::linkBenchProgram(vs.c_str(), fs.c_str());
}

// One feed set up in the shared view: its program, buffers and vertex bytes.
class GLQuadFloor
{
public:
    GLQuadFloor(const Feed& feed, int quads)
        : _feed(feed)
        , _quads(quads)
        , _boundFrames(!feed.finish && feed.framesInFlight > 0 && kite::EGLFence::isAvailable(eglGetCurrentDisplay()))
    {
        const GLQuadFloorScene scene = makeGLQuadFloorScene(quads);
        _program = compileGLQuadFloorProgram(feed);
        _texture = bench::makeBunnyTexture(240, 235, 130);
        Mat4::createOrthographicOffCenter(0, kGLQuadFloorWidth, 0, kGLQuadFloorHeight, -1024, 1024, &_projection);
        buildVertices(scene);
        std::vector<GLushort> shorts;
        std::vector<GLuint> ints;
        for (int i = 0; i < std::min(quads, kBatchQuads); ++i) {
            const GLuint b = static_cast<GLuint>(i * 4);
            const GLuint six[6] = {b, b + 1, b + 2, b + 3, b + 2, b + 1};
            for (GLuint k : six) {
                shorts.push_back(static_cast<GLushort>(k));
                ints.push_back(k);
            }
        }
        if (feed.indices == Indices::None)
            expandToTriangles();
        glGenBuffers(kRing, _vertexBuffers);
        for (GLuint buffer : _vertexBuffers) {
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_bytes.size()), nullptr, GL_DYNAMIC_DRAW);
        }
        const size_t perQuad = _bytes.size() / static_cast<size_t>(quads);
        for (int batch = 0; batch < quads; batch += kBatchQuads) {
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(perQuad * std::min(kBatchQuads, quads - batch)),
                         _bytes.data() + perQuad * static_cast<size_t>(batch), GL_STATIC_DRAW);
            _staticBuffers.push_back(buffer);
        }
        glGenBuffers(1, &_indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        if (feed.indices == Indices::Short)
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shorts.size() * 2), shorts.data(), GL_STATIC_DRAW);
        else if (feed.indices == Indices::Int)
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ints.size() * 4), ints.data(), GL_STATIC_DRAW);
        if (feed.noDepthTarget) {
            glGenTextures(1, &_target);
            glBindTexture(GL_TEXTURE_2D, _target);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kGLQuadFloorWidth, kGLQuadFloorHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glGenFramebuffers(1, &_framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _target, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    }

    ~GLQuadFloor()
    {
        for (EGLSyncKHR fence : _framesInFlight) {
            kite::EGLFence::wait(eglGetCurrentDisplay(), fence);
            kite::EGLFence::destroy(eglGetCurrentDisplay(), fence);
        }
        glDeleteBuffers(kRing, _vertexBuffers);
        glDeleteBuffers(static_cast<GLsizei>(_staticBuffers.size()), _staticBuffers.data());
        glDeleteBuffers(1, &_indexBuffer);
        if (_framebuffer)
            glDeleteFramebuffers(1, &_framebuffer);
        if (_target)
            glDeleteTextures(1, &_target);
        glDeleteProgram(_program);
        _texture->release();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The engine's GL state cache no longer knows what is bound.
        GL::invalidateStateCache();
    }

    bool ready() const { return _program != 0; }

    // One frame drawn and finished (or flushed).
    void frame()
    {
        if (_framebuffer)
            glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glViewport(0, 0, kGLQuadFloorWidth, kGLQuadFloorHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(_program);
        glUniformMatrix4fv(glGetUniformLocation(_program, "u_projection"), 1, GL_FALSE, _projection.m);
        glUniform1i(glGetUniformLocation(_program, "u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _texture->getName());
        const GLint filter = _feed.nearest ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        if (_feed.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        if (_feed.depthTest) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        if (_feed.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, kGLQuadFloorWidth, kGLQuadFloorHeight);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // Batches of at most the renderer's capacity (16-bit indices), each
        // uploaded and drawn on its own, as the renderer does.
        for (int batch = 0; batch < _quads; batch += kBatchQuads) {
            const int batchQuads = std::min(kBatchQuads, _quads - batch);
            upload(batch, batchQuads);
            bindLayout();
            const int slice = _feed.sliceQuads > 0 ? _feed.sliceQuads : batchQuads;
            for (int first = 0; first < batchQuads; first += slice) {
                const int count = std::min(slice, batchQuads - first) * 6;
                const int start = first * 6;
                if (_feed.indices == Indices::None)
                    glDrawArrays(GL_TRIANGLES, start, count);
                else if (_feed.indices == Indices::Short)
                    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                                   reinterpret_cast<const void*>(intptr_t(start * 2)));
                else
                    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                                   reinterpret_cast<const void*>(intptr_t(start * 4)));
                if (_feed.sliceQuads > 0)
                    glFlush();
            }
        }
        if (_feed.finish) {
            glFinish();
        } else {
            glFlush();
            if (_boundFrames)
                kite::EGLFence::endFrame(eglGetCurrentDisplay(), _framesInFlight, static_cast<size_t>(_feed.framesInFlight));
        }
        glDisable(GL_SCISSOR_TEST);
        if (_framebuffer)
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // FNV-1a of the frame's pixels, read back from where it was drawn.
    uint64_t pictureHash()
    {
        std::vector<uint8_t> pixels(kGLQuadFloorWidth * kGLQuadFloorHeight * 4);
        if (_framebuffer)
            glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glReadPixels(0, 0, kGLQuadFloorWidth, kGLQuadFloorHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        uint64_t hash = 1469598103934665603ull;
        for (uint8_t byte : pixels)
            hash = (hash ^ byte) * 1099511628211ull;
        return hash;
    }

private:
    static const int kRing = 3;
    static const int kBatchQuads = 16384;

    int stride() const
    {
        switch (_feed.layout) {
        case Layout::Full:
            return 24;
        case Layout::Plane:
            return 20;
        case Layout::PlaneNoColour:
            return 16;
        case Layout::PlaneShortUV:
            return 12;
        }
        return 24;
    }

    void buildVertices(const GLQuadFloorScene& scene)
    {
        const int vertices = _quads * 4;
        _bytes.assign(static_cast<size_t>(vertices) * stride(), 0);
        for (int i = 0; i < vertices; ++i) {
            float x = scene.xy[i * 2], y = scene.xy[i * 2 + 1];
            if (_feed.clipSpace) {
                // What the shader's projection makes of (x, y, 0, 1).
                const float* m = _projection.m;
                const float cx = m[0] * x + m[4] * y + m[12];
                const float cy = m[1] * x + m[5] * y + m[13];
                x = cx;
                y = cy;
            }
            uint8_t* out = _bytes.data() + static_cast<size_t>(i) * stride();
            const float u = scene.uv[i * 2], v = scene.uv[i * 2 + 1];
            switch (_feed.layout) {
            case Layout::Full: {
                FullVertex full = {x, y, 0, 255, 255, 255, 255, u, v};
                std::memcpy(out, &full, sizeof full);
                break;
            }
            case Layout::Plane: {
                const uint8_t white[4] = {255, 255, 255, 255};
                std::memcpy(out, &x, 4);
                std::memcpy(out + 4, &y, 4);
                std::memcpy(out + 8, white, 4);
                std::memcpy(out + 12, &u, 4);
                std::memcpy(out + 16, &v, 4);
                break;
            }
            case Layout::PlaneNoColour: {
                const float four[4] = {x, y, u, v};
                std::memcpy(out, four, 16);
                break;
            }
            case Layout::PlaneShortUV: {
                const uint16_t su = static_cast<uint16_t>(u * 65535.0f + 0.5f);
                const uint16_t sv = static_cast<uint16_t>(v * 65535.0f + 0.5f);
                std::memcpy(out, &x, 4);
                std::memcpy(out + 4, &y, 4);
                std::memcpy(out + 8, &su, 2);
                std::memcpy(out + 10, &sv, 2);
                break;
            }
            }
        }
    }

    // Six vertices a quad, in the index buffer's order, for glDrawArrays.
    void expandToTriangles()
    {
        const size_t s = static_cast<size_t>(stride());
        std::vector<uint8_t> expanded(_bytes.size() / 4 * 6);
        for (int i = 0; i < _quads; ++i) {
            const int order[6] = {0, 1, 2, 3, 2, 1};
            for (int k = 0; k < 6; ++k)
                std::memcpy(&expanded[(static_cast<size_t>(i) * 6 + k) * s], &_bytes[(static_cast<size_t>(i) * 4 + order[k]) * s], s);
        }
        _bytes.swap(expanded);
    }

    void upload(int firstQuad, int quads)
    {
        const size_t perQuad = _bytes.size() / static_cast<size_t>(_quads);
        const uint8_t* data = _bytes.data() + perQuad * static_cast<size_t>(firstQuad);
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(perQuad * static_cast<size_t>(quads));
        GLuint buffer = _vertexBuffers[0];
        if (_feed.upload == Upload::Ring) {
            _ringNext = (_ringNext + 1) % kRing;
            buffer = _vertexBuffers[_ringNext];
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        switch (_feed.upload) {
        case Upload::OrphanMap: {
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
            void* mapped = ktGL.mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
            std::memcpy(mapped, data, static_cast<size_t>(bytes));
            ktGL.unmapBufferOES(GL_ARRAY_BUFFER);
            break;
        }
        case Upload::OrphanData:
            glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_DYNAMIC_DRAW);
            break;
        case Upload::SubData:
        case Upload::Ring:
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
            break;
        case Upload::ClientArrays:
            _clientVertices = data;
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            break;
        case Upload::Static:
            // Every batch's vertices stay in their own buffer.
            glBindBuffer(GL_ARRAY_BUFFER, _staticBuffers[static_cast<size_t>(firstQuad / kBatchQuads)]);
            break;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }

    void bindLayout()
    {
        const GLsizei s = stride();
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(2);
        // The colour array only where the layout has colours; each feed keeps
        // its arrays from frame to frame, as the renderer's vertex array
        // object does (switching one on and off each frame would build the
        // vertex stage again every frame).
        struct Pointers
        {
            GLint positionSize;
            int colourOffset; // < 0: no colours
            GLenum uvType;
            int uvOffset;
        };
        static const Pointers kLayouts[] = {
            {3, 12, GL_FLOAT, 16}, // Full
            {2, 8, GL_FLOAT, 12}, // Plane
            {2, -1, GL_FLOAT, 8}, // PlaneNoColour
            {2, -1, GL_UNSIGNED_SHORT, 8}, // PlaneShortUV
        };
        const Pointers& p = kLayouts[static_cast<int>(_feed.layout)];
        // Client arrays: offsets into the batch's vertices in this memory.
        const uintptr_t base = _feed.upload == Upload::ClientArrays ? reinterpret_cast<uintptr_t>(_clientVertices) : 0;
        auto at = [base](int offset) { return reinterpret_cast<const void*>(base + static_cast<uintptr_t>(offset)); };
        glVertexAttribPointer(0, _feed.planePosition ? 2 : p.positionSize, GL_FLOAT, GL_FALSE, s, at(0));
        glVertexAttribPointer(2, 2, p.uvType, p.uvType != GL_FLOAT, s, at(p.uvOffset));
        if (p.colourOffset >= 0) {
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, at(p.colourOffset));
            glEnableVertexAttribArray(1);
        } else {
            glDisableVertexAttribArray(1);
        }
    }

    Feed _feed;
    int _quads;
    GLuint _program = 0;
    Texture2D* _texture = nullptr;
    Mat4 _projection;
    std::vector<uint8_t> _bytes;
    GLuint _vertexBuffers[kRing] = {};
    std::vector<GLuint> _staticBuffers;
    GLuint _indexBuffer = 0;
    GLuint _framebuffer = 0;
    // Whether flushed frames wait for the one framesInFlight before them,
    // and the fences after the frames handed on and perhaps not yet drawn.
    bool _boundFrames;
    std::deque<EGLSyncKHR> _framesInFlight;
    GLuint _target = 0;
    int _ringNext = 0;
    const uint8_t* _clientVertices = nullptr;
};

void BM_GLQuadFloor(benchmark::State& state)
{
    const std::vector<Feed> feeds = glQuadFloorFeeds();
    const Feed& feed = feeds[static_cast<size_t>(state.range(0))];
    state.SetLabel(feed.name);
    if (!bench::setUpDirector()) {
        state.SkipWithError("no GL view");
        return;
    }
    GLQuadFloor floor(feed, static_cast<int>(state.range(1)));
    if (!floor.ready()) {
        state.SkipWithError("program did not link");
        return;
    }
    for (auto _ : state)
        floor.frame();
}

void glQuadFloorArguments(benchmark::internal::Benchmark* b)
{
    for (size_t i = 0; i < glQuadFloorFeeds().size(); ++i)
        for (int quads : {10000, 30000})
            b->Args({static_cast<int64_t>(i), quads});
}

} // namespace

BENCHMARK(BM_GLQuadFloor)->Apply(glQuadFloorArguments)->Unit(benchmark::kMillisecond);

#ifdef KITE_GL_QUAD_FLOOR_MAIN
namespace {

double glQuadFloorMs(GLQuadFloorClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

// CPU time so far of the process's main thread and of all its others (the
// rasteriser's), in ms, from /proc/self/task/<tid>/stat: utime and stime are
// the 14th and 15th fields, counted after the name's closing parenthesis.
struct GLQuadFloorCpu
{
    double main = 0.0;
    double others = 0.0;
};

GLQuadFloorCpu readGLQuadFloorCpu()
{
    GLQuadFloorCpu cpu;
    const double msPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    const pid_t pid = getpid();
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return cpu;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        FILE* file = std::fopen(("/proc/self/task/" + std::string(entry->d_name) + "/stat").c_str(), "r");
        if (!file)
            continue;
        char line[1024] = {};
        const size_t got = std::fread(line, 1, sizeof line - 1, file);
        std::fclose(file);
        line[got] = 0;
        const char* fields = std::strrchr(line, ')');
        unsigned long long utime = 0, stime = 0;
        if (!fields || std::sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
            continue;
        const double ms = static_cast<double>(utime + stime) * msPerTick;
        (std::atoi(entry->d_name) == pid ? cpu.main : cpu.others) += ms;
    }
    closedir(tasks);
    return cpu;
}

// The measured frames, after the warm-up ones that build the shader
// variants: the function callgrind is told to collect in.
__attribute__((noinline)) void measureGLQuadFloorFrames(GLQuadFloor& floor, int frames, std::vector<double>& ms)
{
    ms.clear();
    for (int i = 0; i < frames; ++i) {
        const auto t0 = GLQuadFloorClock::now();
        floor.frame();
        ms.push_back(glQuadFloorMs(GLQuadFloorClock::now() - t0));
    }
}

int main(int argc, char** argv)
{
    int quads = 10000, frames = 40, sliceQuads = -1, framesInFlight = kite::EGLSurfaceContext::kPbufferFramesInFlight;
    bool finish = true;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--quads=", 0) == 0)
            quads = std::atoi(arg.c_str() + 8);
        else if (arg.rfind("--frames=", 0) == 0)
            frames = std::atoi(arg.c_str() + 9);
        else if (arg.rfind("--feed=", 0) == 0)
            only = arg.substr(7);
        else if (arg == "--flush")
            finish = false;
        else if (arg.rfind("--slices=", 0) == 0)
            sliceQuads = std::atoi(arg.c_str() + 9);
        else if (arg.rfind("--in-flight=", 0) == 0)
            framesInFlight = std::atoi(arg.c_str() + 12);
        else {
            std::fprintf(stderr, "usage: %s [--quads=N] [--frames=F] [--feed=NAME] [--flush] [--in-flight=K] [--slices=Q]\n", argv[0]);
            return 2;
        }
    }
    if (quads < 1 || quads > 1000000 || frames < 1) {
        std::fprintf(stderr, "quads in 1 .. 1,000,000, frames at least 1\n");
        return 2;
    }
    if (!bench::setUpDirector()) {
        std::fprintf(stderr, "no GL view\n");
        return 1;
    }
    for (Feed feed : glQuadFloorFeeds()) {
        if (!only.empty() && only != feed.name)
            continue;
        feed.finish = finish;
        feed.framesInFlight = framesInFlight;
        if (sliceQuads >= 0)
            feed.sliceQuads = sliceQuads;
        GLQuadFloor floor(feed, quads);
        if (!floor.ready()) {
            std::printf("%-16s program did not link\n", feed.name);
            continue;
        }
        // Warm-up: the shader variants built, the rasteriser's memory grown.
        for (int i = 0; i < 15; ++i)
            floor.frame();
        std::vector<double> ms;
        const GLQuadFloorCpu cpu0 = readGLQuadFloorCpu();
        measureGLQuadFloorFrames(floor, frames, ms);
        const GLQuadFloorCpu cpu1 = readGLQuadFloorCpu();
        double total = 0.0;
        for (double frame : ms)
            total += frame;
        std::sort(ms.begin(), ms.end());
        const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
        std::printf("%-16s %6d quads %8.3f ms/frame  median %.3f ms  cpu %.2f ms/frame (main %.2f)  picture %016llx\n",
                    feed.name, quads, total / frames, median,
                    (cpu1.main + cpu1.others - cpu0.main - cpu0.others) / frames, (cpu1.main - cpu0.main) / frames,
                    static_cast<unsigned long long>(floor.pictureHash()));
        std::fflush(stdout);
    }
    return 0;
}
#endif
