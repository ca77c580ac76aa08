#pragma once
// The engine's deferred draw list. While the scene is visited nodes hand
// render commands to addCommand; render() then sorts them into five groups
// per queue (negative global order, opaque 3D, transparent 3D, 2D at order 0,
// positive order), executes them, and merges consecutive quad and triangle
// commands of equal material into single draw calls. Batched vertices are
// transformed on the CPU, so one draw covers many nodes.

#include <GLES2/gl2.h>
#include <cstdint>
#include <memory>
#include <vector>

#include "kite/base/Types.h"
#include "kite/base/VertexTypes.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/UntintedQuadProgram.h"

namespace kite {

class RenderCommand;
class QuadCommand;
class QuadRunCommand;
class TrianglesCommand;
class MeshCommand;
class GroupCommandManager;
class MultiTextureQuadBatch;
class QuadRegrouping;

// The commands of one render queue, kept in the five groups.
class RenderQueue
{
public:
    enum QUEUE_GROUP
    {
        GLOBALZ_NEG = 0,
        OPAQUE_3D = 1,
        TRANSPARENT_3D = 2,
        GLOBALZ_ZERO = 3,
        GLOBALZ_POS = 4,
        QUEUE_COUNT = 5,
    };

    RenderQueue();
    // Files the command by its global order, 3D and transparency.
    void push_back(RenderCommand* command);
    // The group push_back files the command in.
    static QUEUE_GROUP groupFor(const RenderCommand* command);
    // Files the command in `group`, found by groupFor.
    void push_back(RenderCommand* command, QUEUE_GROUP group) { _commands[group].push_back(command); }
    // Transparent 3D farthest first; negative and positive by global order.
    void sort();
    // Empties every group, keeping capacity.
    void clear();
    std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) { return _commands[group]; }
    ssize_t getSubQueueSize(QUEUE_GROUP group) const { return static_cast<ssize_t>(_commands[group].size()); }

    // Cull-face, depth-test and depth-write state around the queue's drawing.
    void saveRenderState();
    void restoreRenderState();

protected:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    bool _isCullEnabled;
    bool _isDepthEnabled;
    GLboolean _isDepthWrite;
};

class Renderer
{
public:
    // Capacity of the batch arrays.
    static const int VBO_SIZE = 65536;
    static const int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static const int BATCH_QUADCOMMAND_RESEVER_SIZE = 64;
    static const int MATERIAL_ID_DO_NOT_BATCH = 0;
    static const int kDefaultParallelFillQuads = 4096;

    Renderer();
    ~Renderer();

    // Fills the quad indices and creates the GL buffers (and vertex array
    // objects when the GPU shares them). Until it runs, render() draws nothing.
    void initGLView();

    // Into the queue on top of the group stack.
    void addCommand(RenderCommand* command);
    // The same, with the command's group already found (RenderQueue::groupFor):
    // commands prepared on other threads are filed without being read again.
    void addCommand(RenderCommand* command, RenderQueue::QUEUE_GROUP group);
    void pushGroup(int renderQueueID);
    void popGroup();
    int createRenderQueue();

    // For a side-by-side visit: room for `quads` quads moved by their
    // model-views, where the batches read them (the GL thread's frame space
    // where one draws), and an empty run to file them with. Both live until
    // the render that draws what is queued has ended; the run is filed with
    // addCommand in the 2D group at order 0.
    V3F_C4B_T2F_Quad* viewQuadSpace(size_t quads);
    QuadRunCommand* takeQuadRun();

    // Draws every queued command and empties the queues.
    void render();
    // Empties the queues and batch state without drawing.
    void clean();
    // Clears colour and depth; leaves depth writes off.
    void clear();

    void setClearColor(const Color4F& clearColor);
    const Color4F& getClearColor() const { return _clearColor; }

    // Depth test for the 2D groups.
    void setDepthTest(bool enable);
    bool isDepthTestFor2D() const { return _isDepthTestFor2D; }

    // Whether a box of `size` under `transform` lies in the window, when the
    // rule the scene loop installs says the visit culls now (only the running
    // scene's default camera does); with no rule installed nothing is culled.
    bool checkVisibility(const Mat4& transform, const Size& size);
    // True when the visit culls, with the window's size in points in *window.
    using CullsToWindow = bool (*)(Size* window);
    void setCullsToWindow(CullsToWindow cullsToWindow) { _cullsToWindow = cullsToWindow; }
    // While a side-by-side visit runs the rule's answer cannot change: it is
    // asked once when the run begins and kept until it ends, for every
    // thread's checkVisibility.
    void holdCullRule();
    void releaseCullRule() { _cullRuleHeld = false; }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

    // Texture units one draw of sprite quads may use: consecutive sprites
    // that differ only in their texture share a draw over up to this many
    // textures (capped by the GL's limit). 1 draws each texture apart.
    void setMaxBatchTextureUnits(int units);
    int getMaxBatchTextureUnits() const;

    // Whether a batch of quads (or of triangles) may be drawn in another
    // order where that saves draws: commands that share no pixel change
    // places so that equal materials meet; the picture stays the same. On
    // by default.
    void setQuadRegrouping(bool enabled);
    bool isQuadRegrouping() const;

    // Large batch draws in flushed slices: a batch draw of more than `quads`
    // quads (for triangles, of more than six indices a quad) is issued as
    // even draws of at most that many, each followed by glFlush, so that a GL
    // which rasterises flushed work on threads of its own (a software
    // rasteriser) draws the first slices while the later ones are still set
    // up. 0, the default, draws them whole: on tile-based GPUs a flush in
    // mid-frame is costly. Each slice counts as a draw call. Negative: 0.
    void setBatchSliceQuads(int quads) { _batchSliceQuads = quads > 0 ? quads : 0; }
    int getBatchSliceQuads() const { return _batchSliceQuads; }
    // The area in points of the quads that slice size is meant for: a draw
    // of smaller quads (judged on a sample of them) takes proportionally
    // more quads a slice, so that each slice holds about as much work for
    // the rasteriser, counted as the quad's pixels plus a fixed cost for
    // setting up its two triangles. 0, the default, or a negative area: the
    // slice size holds whatever the quads' size. Quad batches only.
    void setBatchSliceQuadArea(float area) { _batchSliceQuadArea = area > 0.0f ? area : 0.0f; }
    float getBatchSliceQuadArea() const { return _batchSliceQuadArea; }

    // Quad batches of at least this many quads have their vertices moved by
    // the commands' model-views on the shared worker threads beside this one
    // (kite/base/WorkerGroup.h); the same vertices either way. 0 never.
    void setParallelFillQuads(int quads) { _parallelFillQuads = quads > 0 ? quads : 0; }
    int getParallelFillQuads() const { return _parallelFillQuads; }

    // Draw calls and drawn vertices (indices for indexed draws) since the last reset.
    int64_t getDrawCallCount() const { return _drawnBatches; }
    int64_t getDrawnVertexCount() const { return _drawnVertices; }
    void addDrawCalls(int64_t number) { _drawnBatches += number; }
    void addDrawnVertexCount(int64_t number) { _drawnVertices += number; }
    void resetDrawCounters() { _drawnBatches = _drawnVertices = 0; }

protected:
    void setupBuffer();
    void setupVBOAndVAO();
    void mapBuffers();

    void visitRenderQueue(RenderQueue& queue);
    void processRenderCommand(RenderCommand* command);

    // Adds a command's quads to the quad batch (the caller has made room);
    // viewQuad, when given, is its one quad already moved by its model-view.
    void addToQuadBatch(QuadCommand* cmd, int quads, uint32_t materialID, V3F_C4B_T2F_Quad* viewQuad,
                        bool untinted = false);
    // The state of a quad batch its first quad sets.
    void startQuadBatch(uint32_t materialID, V3F_C4B_T2F_Quad* viewQuad, bool untinted);
    // Adds `count` entries of a quad run from `first` on, as addToQuadBatch
    // would one by one (the caller has made room).
    void addRunToQuadBatch(const QuadRunCommand& run, size_t first, size_t count);
    // Moves the quad batch's vertices into place, once before it is drawn.
    void fillBatchedQuads();
    void fillVerticesAndIndices(const TrianglesCommand* cmd);
    void drawBatchedQuads();
    void drawBatchedTriangles();
    // Draws the uploaded batch of commands[first, end) from index start on,
    // switching material where ids differ; gives the index after the last.
    template <class Command, class IndexCount, class DrawRun>
    ssize_t drawBatchedCommands(const std::vector<Command*>& commands, size_t first, size_t end, ssize_t start,
                                IndexCount indexCount, DrawRun drawRun);
    // The same for quads, merging runs of several textures where that pays.
    void drawBatchedQuadRuns();
    // Draws count indices of the quad batch from start, for a run that began
    // with runCommand; a run of untinted sprite quads draws texture-only.
    void drawQuadIndexRange(const QuadCommand* runCommand, ssize_t start, ssize_t count);
    // Draws count indices of the bound batch from start, in flushed slices
    // when setBatchSliceQuads asks for them; counts the slices past the first.
    // quadVertices, when given, are the batch's quad vertices the indices
    // draw: the slice size then follows their area.
    void drawIndexSlices(ssize_t start, ssize_t count, const V3F_C4B_T2F* quadVertices = nullptr);
    // Draws what the quad and triangle batches hold.
    void flush2D();
    // flush2D, then closes an open mesh batch.
    void flush();
    void endMeshBatch();

    // A quad command too large for the batch arrays, drawn in slices.
    void drawOversizedQuads(const QuadCommand* cmd);
    // A triangles command too large for the batch arrays, drawn directly.
    void drawOversizedTriangles(const TrianglesCommand* cmd);

    Color4F _clearColor;

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;

    uint32_t _lastMaterialID;
    MeshCommand* _lastBatchedMeshCommand;
    std::vector<TrianglesCommand*> _batchedCommands;
    std::vector<QuadCommand*> _batchQuadCommands;
    // Where each of them starts in the quad batch, in quads.
    std::vector<int> _batchQuadFirst;
    // For each of them, its quad already moved (a run's entry) or null.
    std::vector<V3F_C4B_T2F_Quad*> _batchViewQuads;
    // Whether every command of the batch came with its moved quad, one after
    // another from _batchViewStart on: the batch is drawn from there.
    bool _batchInPlace = false;
    V3F_C4B_T2F_Quad* _batchViewStart = nullptr;
    // Whether every quad of the batch is known to be untinted (a run's
    // entries say so), so that no draw of it looks at the colours again.
    bool _batchUntinted = false;

    // Triangle batch.
    V3F_C4B_T2F _verts[VBO_SIZE];
    GLushort _indices[INDEX_VBO_SIZE];
    GLuint _buffersVAO;
    GLuint _buffersVBO[2];
    int _filledVertex;
    int _filledIndex;

    // Quad batch; its indices never change.
    V3F_C4B_T2F _quadVerts[VBO_SIZE];
    // Where the batch being drawn has its vertices: _quadVerts, or where a GL
    // thread reads them until the frame is drawn (GLCallStream::frameSpace).
    V3F_C4B_T2F* _batchQuadVerts = _quadVerts;
    GLushort _quadIndices[INDEX_VBO_SIZE];
    GLuint _quadVAO;
    GLuint _quadbuffersVBO[2];
    int _numberQuads;
    // The material every command of the quad batch shares, or
    // MATERIAL_ID_DO_NOT_BATCH when they differ (or share none).
    uint32_t _batchQuadMaterial = MATERIAL_ID_DO_NOT_BATCH;
    // Draws the runs of untinted sprite quads with a texture-only program.
    UntintedQuadProgram _untintedQuads;

    bool _glViewAssigned;

    int64_t _drawnBatches;
    int64_t _drawnVertices;
    int _batchSliceQuads = 0;
    int _parallelFillQuads = kDefaultParallelFillQuads;
    float _batchSliceQuadArea = 0.0f;

    bool _isDepthTestFor2D;

    GroupCommandManager* _groupCommandManager;
    CullsToWindow _cullsToWindow = nullptr;
    bool _cullRuleHeld = false;
    bool _heldCulls = false;
    Size _heldCullWindow;

    // The side-by-side visits' runs and, without a GL thread, the room for
    // their moved quads: taken during a visit, given back when the render
    // that drew them ends.
    std::vector<std::unique_ptr<QuadRunCommand>> _quadRuns;
    size_t _quadRunsTaken = 0;
    struct ViewQuadBlock
    {
        std::unique_ptr<V3F_C4B_T2F_Quad[]> quads;
        size_t capacity = 0;
        size_t used = 0;
    };
    std::vector<ViewQuadBlock> _viewQuadBlocks;
    size_t _viewQuadBlock = 0;
    MultiTextureQuadBatch* _multiTextureQuads;
    QuadRegrouping* _quadRegrouping;
};

} // namespace kite
