#include "kite/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kite/base/Configuration.h"
#include "kite/base/WorkerGroup.h"
#include "kite/platform/GLCallStream.h"
#include "kite/renderer/BatchCommand.h"
#include "kite/renderer/BatchVertexTransform.h"
#include "kite/renderer/BatchVertexPointers.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/GroupCommand.h"
#include "kite/renderer/MeshCommand.h"
#include "kite/renderer/MultiTextureQuadBatch.h"
#include "kite/renderer/PrimitiveCommand.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/QuadRegrouping.h"
#include "kite/renderer/QuadRunCommand.h"
#include "kite/renderer/TrianglesCommand.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

namespace {

constexpr int kQuadCapacity = Renderer::VBO_SIZE / 4;
// Commands a filling thread takes at a time.
constexpr size_t kParallelFillPiece = 512;
constexpr uint32_t kBatchAttribFlags = (1u << GLProgram::VERTEX_ATTRIB_POSITION)
    | (1u << GLProgram::VERTEX_ATTRIB_COLOR) | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD);

bool compareRenderCommand(RenderCommand* a, RenderCommand* b)
{
    return a->getGlobalOrder() < b->getGlobalOrder();
}

bool compare3DCommand(RenderCommand* a, RenderCommand* b)
{
    return a->getDepth() > b->getDepth();
}

void setDepthStateFor2D(bool depthTest)
{
    if (depthTest) {
        ktGL.enable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    } else {
        ktGL.disable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
}

} // namespace

// ---- RenderQueue --------------------------------------------------------------

RenderQueue::RenderQueue()
    : _isCullEnabled(false)
    , _isDepthEnabled(false)
    , _isDepthWrite(GL_FALSE)
{
}

void RenderQueue::push_back(RenderCommand* command)
{
    _commands[groupFor(command)].push_back(command);
}

RenderQueue::QUEUE_GROUP RenderQueue::groupFor(const RenderCommand* command)
{
    const float z = command->getGlobalOrder();
    if (z < 0)
        return GLOBALZ_NEG;
    if (z > 0)
        return GLOBALZ_POS;
    if (!command->is3D())
        return GLOBALZ_ZERO;
    return command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D;
}

void RenderQueue::sort()
{
    std::stable_sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(), compare3DCommand);
    std::stable_sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), compareRenderCommand);
    std::stable_sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), compareRenderCommand);
}

void RenderQueue::clear()
{
    for (auto& group : _commands)
        group.clear();
}

void RenderQueue::saveRenderState()
{
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_isDepthWrite);
}

void RenderQueue::restoreRenderState()
{
    if (_isCullEnabled)
        ktGL.enable(GL_CULL_FACE);
    else
        ktGL.disable(GL_CULL_FACE);
    if (_isDepthEnabled)
        ktGL.enable(GL_DEPTH_TEST);
    else
        ktGL.disable(GL_DEPTH_TEST);
    glDepthMask(_isDepthWrite);
}

// ---- Renderer -------------------------------------------------------------------

Renderer::Renderer()
    : _clearColor(Color4F::BLACK)
    , _lastMaterialID(0)
    , _lastBatchedMeshCommand(nullptr)
    , _buffersVAO(0)
    , _buffersVBO {0, 0}
    , _filledVertex(0)
    , _filledIndex(0)
    , _quadVAO(0)
    , _quadbuffersVBO {0, 0}
    , _numberQuads(0)
    , _glViewAssigned(false)
    , _drawnBatches(0)
    , _drawnVertices(0)
    , _isDepthTestFor2D(false)
    , _groupCommandManager(new GroupCommandManager())
    , _multiTextureQuads(new MultiTextureQuadBatch())
    , _quadRegrouping(new QuadRegrouping())
{
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _batchedCommands.reserve(BATCH_QUADCOMMAND_RESEVER_SIZE);
    _batchQuadCommands.reserve(BATCH_QUADCOMMAND_RESEVER_SIZE);
}

Renderer::~Renderer()
{
    _renderGroups.clear();
    _groupCommandManager->release();
    _groupCommandManager = nullptr;
    delete _multiTextureQuads;
    delete _quadRegrouping;

    if (_glViewAssigned) {
        ktGL.deleteBuffers(2, _buffersVBO);
        ktGL.deleteBuffers(2, _quadbuffersVBO);
        if (_buffersVAO || _quadVAO) {
            ktGL.deleteVertexArraysOES(1, &_buffersVAO);
            ktGL.deleteVertexArraysOES(1, &_quadVAO);
            GL::bindVAO(0);
        }
    }
}

void Renderer::initGLView()
{
    // A later view keeps the buffers made for the first one.
    if (_glViewAssigned)
        return;
    for (int q = 0; q < kQuadCapacity; ++q) {
        const auto base = static_cast<GLushort>(q * 4);
        GLushort* idx = _quadIndices + q * 6;
        idx[0] = base;
        idx[1] = static_cast<GLushort>(base + 1);
        idx[2] = static_cast<GLushort>(base + 2);
        idx[3] = static_cast<GLushort>(base + 3);
        idx[4] = static_cast<GLushort>(base + 2);
        idx[5] = static_cast<GLushort>(base + 1);
    }
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer()
{
    if (Configuration::getInstance()->supportsShareableVAO())
        setupVBOAndVAO();
    else
        mapBuffers();
}

void Renderer::setupVBOAndVAO()
{
    auto setupPair = [](GLuint& vao, GLuint* buffers, const V3F_C4B_T2F* verts, const GLushort* indices) {
        ktGL.genVertexArraysOES(1, &vao);
        GL::bindVAO(vao);
        ktGL.genBuffers(2, buffers);
        ktGL.bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        ktGL.bufferData(GL_ARRAY_BUFFER, sizeof(V3F_C4B_T2F) * VBO_SIZE, verts, GL_DYNAMIC_DRAW);
        ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setBatchVertexPointers();
        ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        ktGL.bufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLushort) * INDEX_VBO_SIZE, indices, GL_STATIC_DRAW);
        GL::bindVAO(0);
        ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    };
    setupPair(_buffersVAO, _buffersVBO, _verts, _indices);
    setupPair(_quadVAO, _quadbuffersVBO, _quadVerts, _quadIndices);
}

void Renderer::mapBuffers()
{
    ktGL.genBuffers(2, _buffersVBO);
    ktGL.genBuffers(2, _quadbuffersVBO);
    GL::bindVAO(0);

    ktGL.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    ktGL.bufferData(GL_ARRAY_BUFFER, sizeof(V3F_C4B_T2F) * VBO_SIZE, _verts, GL_DYNAMIC_DRAW);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]);
    ktGL.bufferData(GL_ARRAY_BUFFER, sizeof(V3F_C4B_T2F) * VBO_SIZE, _quadVerts, GL_DYNAMIC_DRAW);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);

    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    ktGL.bufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLushort) * INDEX_VBO_SIZE, _indices, GL_STATIC_DRAW);
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    ktGL.bufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLushort) * INDEX_VBO_SIZE, _quadIndices, GL_STATIC_DRAW);
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::addCommand(RenderCommand* command)
{
    if (command)
        addCommand(command, RenderQueue::groupFor(command));
}

void Renderer::addCommand(RenderCommand* command, RenderQueue::QUEUE_GROUP group)
{
    const int renderQueue = _commandGroupStack.back();
    if (!command || renderQueue < 0 || renderQueue >= static_cast<int>(_renderGroups.size()))
        return;
    _renderGroups[renderQueue].push_back(command, group);
}

void Renderer::pushGroup(int renderQueueID)
{
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup()
{
    // The default queue stays at the bottom of the stack.
    if (_commandGroupStack.size() > 1)
        _commandGroupStack.pop_back();
}

int Renderer::createRenderQueue()
{
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render()
{
    if (_glViewAssigned) {
        for (auto& queue : _renderGroups)
            queue.sort();
        visitRenderQueue(_renderGroups[0]);
    }
    clean();
}

V3F_C4B_T2F_Quad* Renderer::viewQuadSpace(size_t quads)
{
    if (quads == 0)
        return nullptr;
    if (void* space = GLCallStream::frameSpace(sizeof(V3F_C4B_T2F_Quad) * quads))
        return static_cast<V3F_C4B_T2F_Quad*>(space);
    // Blocks kept from render to render: a frame's visits allocate nothing
    // once they have grown to it.
    while (_viewQuadBlock < _viewQuadBlocks.size()
           && _viewQuadBlocks[_viewQuadBlock].used + quads > _viewQuadBlocks[_viewQuadBlock].capacity)
        ++_viewQuadBlock;
    if (_viewQuadBlock == _viewQuadBlocks.size()) {
        ViewQuadBlock block;
        block.capacity = std::max<size_t>(quads, kQuadCapacity);
        block.quads.reset(new V3F_C4B_T2F_Quad[block.capacity]);
        _viewQuadBlocks.push_back(std::move(block));
    }
    ViewQuadBlock& block = _viewQuadBlocks[_viewQuadBlock];
    V3F_C4B_T2F_Quad* at = block.quads.get() + block.used;
    block.used += quads;
    return at;
}

QuadRunCommand* Renderer::takeQuadRun()
{
    if (_quadRunsTaken == _quadRuns.size())
        _quadRuns.push_back(std::make_unique<QuadRunCommand>());
    QuadRunCommand* run = _quadRuns[_quadRunsTaken++].get();
    run->clear();
    return run;
}

void Renderer::clean()
{
    for (auto& queue : _renderGroups)
        queue.clear();
    _batchedCommands.clear();
    _batchQuadCommands.clear();
    _batchQuadFirst.clear();
    _batchViewQuads.clear();
    _batchInPlace = false;
    _batchUntinted = false;
    _quadRunsTaken = 0;
    for (ViewQuadBlock& block : _viewQuadBlocks)
        block.used = 0;
    _viewQuadBlock = 0;
    _filledVertex = 0;
    _filledIndex = 0;
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::clear()
{
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
}

void Renderer::setClearColor(const Color4F& clearColor)
{
    _clearColor = clearColor;
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
}

void Renderer::setDepthTest(bool enable)
{
    if (enable) {
        glClearDepthf(1.0f);
        ktGL.enable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        ktGL.disable(GL_DEPTH_TEST);
    }
    _isDepthTestFor2D = enable;
}

void Renderer::visitRenderQueue(RenderQueue& queue)
{
    queue.saveRenderState();

    auto processGroup = [this, &queue](RenderQueue::QUEUE_GROUP group) {
        // Index loop: a command's execution may queue more commands elsewhere,
        // but never into the group being walked.
        auto& commands = queue.getSubQueue(group);
        for (size_t i = 0; i < commands.size(); ++i)
            processRenderCommand(commands[i]);
        flush();
    };

    if (queue.getSubQueueSize(RenderQueue::GLOBALZ_NEG) > 0) {
        setDepthStateFor2D(_isDepthTestFor2D);
        processGroup(RenderQueue::GLOBALZ_NEG);
    }
    if (queue.getSubQueueSize(RenderQueue::OPAQUE_3D) > 0) {
        glDepthMask(GL_TRUE);
        ktGL.enable(GL_DEPTH_TEST);
        processGroup(RenderQueue::OPAQUE_3D);
    }
    if (queue.getSubQueueSize(RenderQueue::TRANSPARENT_3D) > 0) {
        ktGL.enable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        processGroup(RenderQueue::TRANSPARENT_3D);
    }
    if (queue.getSubQueueSize(RenderQueue::GLOBALZ_ZERO) > 0) {
        setDepthStateFor2D(_isDepthTestFor2D);
        processGroup(RenderQueue::GLOBALZ_ZERO);
    }
    if (queue.getSubQueueSize(RenderQueue::GLOBALZ_POS) > 0)
        processGroup(RenderQueue::GLOBALZ_POS);

    queue.restoreRenderState();
}

void Renderer::endMeshBatch()
{
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::processRenderCommand(RenderCommand* command)
{
    switch (command->getType()) {
    case RenderCommand::Type::Quad: {
        endMeshBatch();
        if (_filledIndex > 0) {
            drawBatchedTriangles();
            _lastMaterialID = 0;
        }
        auto* cmd = static_cast<QuadCommand*>(command);
        if (cmd->getQuadCount() <= 0 || !cmd->getQuads())
            break;
        if (cmd->getQuadCount() > kQuadCapacity) {
            // More quads than the batch arrays hold: drawn on its own, in slices.
            drawBatchedQuads();
            drawOversizedQuads(cmd);
            break;
        }
        if (cmd->isSkipBatching() || (_numberQuads + cmd->getQuadCount()) * 4 > VBO_SIZE)
            drawBatchedQuads();
        addToQuadBatch(cmd, static_cast<int>(cmd->getQuadCount()), cmd->getMaterialID(), nullptr);
        if (cmd->isSkipBatching())
            drawBatchedQuads();
        break;
    }
    case RenderCommand::Type::QuadRun: {
        // The entries as Quad commands of one quad each, batched, from the
        // run's list.
        endMeshBatch();
        if (_filledIndex > 0) {
            drawBatchedTriangles();
            _lastMaterialID = 0;
        }
        // As many entries at a time as the batch has room for.
        const auto& run = *static_cast<QuadRunCommand*>(command);
        const size_t entries = run.getEntries().size();
        const size_t capacity = VBO_SIZE / 4;
        for (size_t first = 0; first < entries;) {
            if (static_cast<size_t>(_numberQuads) >= capacity)
                drawBatchedQuads();
            const size_t count = std::min(entries - first, capacity - static_cast<size_t>(_numberQuads));
            addRunToQuadBatch(run, first, count);
            first += count;
        }
        break;
    }
    case RenderCommand::Type::Triangles: {
        endMeshBatch();
        if (_numberQuads > 0) {
            drawBatchedQuads();
            _lastMaterialID = 0;
        }
        auto* cmd = static_cast<TrianglesCommand*>(command);
        if (cmd->getVertexCount() <= 0 || cmd->getIndexCount() <= 0 || !cmd->getVertices() || !cmd->getIndices())
            break;
        if (cmd->getVertexCount() > VBO_SIZE || cmd->getIndexCount() > INDEX_VBO_SIZE) {
            drawBatchedTriangles();
            drawOversizedTriangles(cmd);
            break;
        }
        if (cmd->isSkipBatching() || _filledVertex + cmd->getVertexCount() > VBO_SIZE
            || _filledIndex + cmd->getIndexCount() > INDEX_VBO_SIZE)
            drawBatchedTriangles();
        _batchedCommands.push_back(cmd);
        fillVerticesAndIndices(cmd);
        if (cmd->isSkipBatching())
            drawBatchedTriangles();
        break;
    }
    case RenderCommand::Type::Custom:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::Batch:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::Primitive:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    case RenderCommand::Type::Group: {
        flush();
        const int queueID = static_cast<GroupCommand*>(command)->getRenderQueueID();
        if (queueID > 0 && queueID < static_cast<int>(_renderGroups.size()))
            visitRenderQueue(_renderGroups[queueID]);
        break;
    }
    case RenderCommand::Type::Mesh: {
        flush2D();
        auto* cmd = static_cast<MeshCommand*>(command);
        if (cmd->isSkipBatching()) {
            endMeshBatch();
            cmd->execute();
        } else if (_lastBatchedMeshCommand && _lastBatchedMeshCommand->getMaterialID() == cmd->getMaterialID()) {
            cmd->batchDraw();
        } else {
            endMeshBatch();
            cmd->preBatchDraw();
            cmd->batchDraw();
            _lastBatchedMeshCommand = cmd;
        }
        break;
    }
    default:
        break;
    }
}

void Renderer::startQuadBatch(uint32_t materialID, V3F_C4B_T2F_Quad* viewQuad, bool untinted)
{
    _batchQuadMaterial = materialID;
    _batchViewStart = viewQuad;
    _batchInPlace = viewQuad != nullptr;
    _batchUntinted = untinted;
}

void Renderer::addToQuadBatch(QuadCommand* cmd, int quads, uint32_t materialID, V3F_C4B_T2F_Quad* viewQuad,
                              bool untinted)
{
    if (_batchQuadCommands.empty()) {
        startQuadBatch(materialID, viewQuad, untinted);
    } else {
        if (materialID != _batchQuadMaterial)
            _batchQuadMaterial = MATERIAL_ID_DO_NOT_BATCH;
        _batchInPlace = _batchInPlace && viewQuad == _batchViewStart + _numberQuads;
        _batchUntinted = _batchUntinted && untinted;
    }
    _batchQuadCommands.push_back(cmd);
    _batchQuadFirst.push_back(_numberQuads);
    _batchViewQuads.push_back(viewQuad);
    _numberQuads += quads;
}

void Renderer::addRunToQuadBatch(const QuadRunCommand& run, size_t first, size_t count)
{
    if (count == 0)
        return;
    const QuadRunCommand::Entry* entry = run.getEntries().data() + first;
    const QuadRunCommand::Entry* const end = entry + count;
    if (_batchQuadCommands.empty())
        startQuadBatch(entry->materialID, entry->viewQuad, entry->untinted);
    const size_t base = _batchQuadCommands.size();
    _batchQuadCommands.resize(base + count);
    _batchQuadFirst.resize(base + count);
    _batchViewQuads.resize(base + count);
    QuadCommand** commands = _batchQuadCommands.data() + base;
    int* firsts = _batchQuadFirst.data() + base;
    V3F_C4B_T2F_Quad** views = _batchViewQuads.data() + base;
    uint32_t material = _batchQuadMaterial;
    bool inPlace = _batchInPlace;
    bool untinted = _batchUntinted;
    int quads = _numberQuads;
    // The first entry of an empty batch set the batch's state: it compares
    // with itself.
    for (; entry != end; ++entry, ++commands, ++firsts, ++views, ++quads) {
        if (entry->materialID != material)
            material = MATERIAL_ID_DO_NOT_BATCH;
        inPlace = inPlace && entry->viewQuad == _batchViewStart + quads;
        untinted = untinted && entry->untinted;
        *commands = entry->command;
        *firsts = quads;
        *views = entry->viewQuad;
    }
    _batchQuadMaterial = material;
    _batchInPlace = inPlace;
    _batchUntinted = untinted;
    _numberQuads = quads;
}

void Renderer::fillBatchedQuads()
{
    // Each command's vertices go to their own place: pieces of the batch can
    // be filled on several threads at once. A quad a visit moved already is
    // copied.
    auto fill = [this](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            V3F_C4B_T2F* dst = _batchQuadVerts + static_cast<ptrdiff_t>(_batchQuadFirst[i]) * 4;
            if (const V3F_C4B_T2F_Quad* view = _batchViewQuads[i]) {
                std::memcpy(static_cast<void*>(dst), view, sizeof(*view));
                continue;
            }
            const QuadCommand* cmd = _batchQuadCommands[i];
            transformBatchVertices(dst, reinterpret_cast<const V3F_C4B_T2F*>(cmd->getQuads()), cmd->getQuadCount() * 4,
                                   cmd->getModelView());
        }
    };
    const size_t commands = _batchQuadCommands.size();
    if (_parallelFillQuads > 0 && _numberQuads >= _parallelFillQuads)
        WorkerGroup::shared().forRange(commands, kParallelFillPiece, fill);
    else
        fill(0, commands);
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* cmd)
{
    transformBatchVertices(_verts + _filledVertex, cmd->getVertices(), cmd->getVertexCount(), cmd->getModelView());
    const unsigned short* indices = cmd->getIndices();
    for (ssize_t i = 0; i < cmd->getIndexCount(); ++i)
        _indices[_filledIndex + i] = static_cast<GLushort>(_filledVertex + indices[i]);
    _filledVertex += static_cast<int>(cmd->getVertexCount());
    _filledIndex += static_cast<int>(cmd->getIndexCount());
}

namespace {

// Binds a batch pair and writes `vertexCount` vertices to the start of its
// vertex buffer. The buffer keeps the batch's whole capacity from its set-up
// on: storage given anew at each batch's size would make the driver allocate
// (and clear) a new store for every batch of another size, where llvmpipe
// writes into the store it has without waiting (the scenes it still has to
// rasterise hold the vertices they binned, not the buffer).
void bindAndUpload(GLuint vao, const GLuint* buffers, const V3F_C4B_T2F* verts, int vertexCount)
{
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * vertexCount;
    const bool withVAO = vao && Configuration::getInstance()->supportsShareableVAO();
    if (withVAO)
        GL::bindVAO(vao);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    ktGL.bufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts);
    if (withVAO) {
        ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        GL::enableVertexAttribs(kBatchAttribFlags);
        setBatchVertexPointers();
    }
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
}

// Binds the quad batch's pair with its attributes reading `verts` where they
// lie: llvmpipe's draws read client arrays in place, where an upload copies
// every vertex into the buffer first. Client arrays are read only outside a
// vertex array object. The calls queued here point the attributes into the
// buffer, as for an upload, so that the draws are queued as draws from a
// buffer (one queued from client memory would wait for the GL thread); the
// thread that makes the calls points them at `verts` for the draws, which
// must live until the frame is drawn, and pointBatchIntoBuffer back.
void bindClientBatch(const GLuint* buffers, const V3F_C4B_T2F* verts)
{
    GL::enableVertexAttribs(kBatchAttribFlags);
    ktGL.bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    setBatchVertexPointers();
    ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    GLCallStream::post([verts] {
        ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
        setBatchVertexPointers(verts);
    });
}

void pointBatchIntoBuffer(const GLuint* buffers)
{
    const GLuint vertexBuffer = buffers[0];
    GLCallStream::post([vertexBuffer] {
        ktGL.bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        setBatchVertexPointers();
    });
}

void unbindBatch(GLuint vao)
{
    if (vao && Configuration::getInstance()->supportsShareableVAO()) {
        GL::bindVAO(0);
    } else {
        ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
        ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

} // namespace

template <class Command, class IndexCount, class DrawRun>
ssize_t Renderer::drawBatchedCommands(const std::vector<Command*>& commands, size_t first, size_t end, ssize_t start,
                                      IndexCount indexCount, DrawRun drawRun)
{
    // One draw per run of equal nonzero material ids among commands[first,
    // end), over the uploaded indices from start on; drawRun(first command
    // of the run, first index, index count) makes it.
    ssize_t pending = 0;
    const Command* runCommand = nullptr;
    auto drawPending = [this, &start, &pending, &runCommand, &drawRun]() {
        drawRun(runCommand, start, pending);
        _drawnBatches++;
        _drawnVertices += pending;
        start += pending;
        pending = 0;
    };
    for (size_t i = first; i < end; ++i) {
        const Command* cmd = commands[i];
        const uint32_t materialID = cmd->getMaterialID();
        if (materialID != _lastMaterialID || materialID == MATERIAL_ID_DO_NOT_BATCH) {
            if (pending > 0)
                drawPending();
            cmd->useMaterial();
            _lastMaterialID = materialID;
        }
        if (pending == 0)
            runCommand = cmd;
        pending += indexCount(cmd);
    }
    if (pending > 0)
        drawPending();
    return start;
}

namespace {

void drawBatchIndexRange(ssize_t start, ssize_t count)
{
    ktGL.drawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                      reinterpret_cast<const void*>(static_cast<intptr_t>(start * sizeof(GLushort))));
}

ssize_t quadIndexCount(const QuadCommand* cmd)
{
    return cmd->getQuadCount() * 6;
}

} // namespace

namespace {

// What setting up a quad's two triangles costs the rasteriser, in pixels of
// filling: measured with llvmpipe, whose slices of quads a few points wide
// draw fastest at about 4,000 quads where 26 x 37 ones do at 1,250.
constexpr float kSliceQuadSetUpPixels = 360.0f;
// The quads whose area is measured for a slice size, spread evenly.
constexpr ssize_t kSliceAreaSamples = 64;

// The mean area of `quads` quads of vertices (four a quad, a parallelogram),
// from an even sample of them.
float meanQuadArea(const V3F_C4B_T2F* vertices, ssize_t quads)
{
    const ssize_t samples = std::min(quads, kSliceAreaSamples);
    float sum = 0.0f;
    for (ssize_t k = 0; k < samples; ++k) {
        const V3F_C4B_T2F* q = vertices + (k * quads / samples) * 4;
        const float ax = q[1].vertices.x - q[0].vertices.x, ay = q[1].vertices.y - q[0].vertices.y;
        const float bx = q[2].vertices.x - q[0].vertices.x, by = q[2].vertices.y - q[0].vertices.y;
        sum += std::fabs(ax * by - ay * bx);
    }
    return samples > 0 ? sum / static_cast<float>(samples) : 0.0f;
}

} // namespace

void Renderer::drawIndexSlices(ssize_t start, ssize_t count, const V3F_C4B_T2F* quadVertices)
{
    ssize_t limit = static_cast<ssize_t>(_batchSliceQuads) * 6;
    if (limit > 0 && count > limit && quadVertices && _batchSliceQuadArea > 0.0f) {
        const float area = meanQuadArea(quadVertices + start / 6 * 4, count / 6);
        // Not finite (a stray vertex): the size as it is.
        if (std::isfinite(area) && area < _batchSliceQuadArea) {
            const float scale = (kSliceQuadSetUpPixels + _batchSliceQuadArea) / (kSliceQuadSetUpPixels + area);
            limit = static_cast<ssize_t>(static_cast<float>(_batchSliceQuads) * scale) * 6;
        }
    }
    if (limit <= 0 || count <= limit) {
        drawBatchIndexRange(start, count);
        return;
    }
    // Even slices of whole quads; a multiple of six indices is whole
    // triangles too.
    const ssize_t slices = (count + limit - 1) / limit;
    const ssize_t size = ((count + slices - 1) / slices + 5) / 6 * 6;
    for (ssize_t done = 0; done < count; done += size) {
        drawBatchIndexRange(start + done, std::min(size, count - done));
        ktGL.flush();
        if (done > 0)
            _drawnBatches++;
    }
}

void Renderer::drawBatchedQuadRuns()
{
    // drawBatchedCommands' walk, where a run of sprite quads of several
    // textures that pays for it becomes one draw over several texture units.
    // Planned runs drawn the usual way never follow one another, so each
    // ends its own draws.
    const GLuint quadVAO = Configuration::getInstance()->supportsShareableVAO() ? _quadVAO : 0;
    ssize_t start = 0;
    for (const MultiTextureQuadBatch::Run& run : _multiTextureQuads->planRuns(_batchQuadCommands)) {
        if (run.merged && _multiTextureQuads->drawRun(_batchQuadCommands[run.first], run, start, quadVAO, _quadbuffersVBO[0], _quadbuffersVBO[1])) {
            _drawnBatches++;
            _drawnVertices += run.quads * 6;
            start += run.quads * 6;
            // The next command applies its own material again.
            _lastMaterialID = 0;
            continue;
        }
        start = drawBatchedCommands(_batchQuadCommands, run.first, run.end, start, quadIndexCount,
                                    [this](const QuadCommand* cmd, ssize_t from, ssize_t count) {
                                        drawQuadIndexRange(cmd, from, count);
                                    });
    }
}

void Renderer::setMaxBatchTextureUnits(int units)
{
    _multiTextureQuads->setMaxUnits(units);
}

int Renderer::getMaxBatchTextureUnits() const
{
    return _multiTextureQuads->getMaxUnits();
}

void Renderer::setQuadRegrouping(bool enabled)
{
    _quadRegrouping->setEnabled(enabled);
}

bool Renderer::isQuadRegrouping() const
{
    return _quadRegrouping->isEnabled();
}

void Renderer::drawQuadIndexRange(const QuadCommand* runCommand, ssize_t start, ssize_t count)
{
    // Six indices a quad, four vertices. A state with uniforms of its own
    // keeps its program; a plain label's one uniform is its text colour,
    // which the command sets itself.
    const GLProgramState* state = runCommand->getGLProgramState();
    const Vec4* textColor = runCommand->getProgramColor();
    const bool untinted = state && state->getUniformCount() <= (textColor ? 1 : 0)
        && _untintedQuads.bindFor(state->getGLProgram(), _batchQuadVerts + start / 6 * 4, static_cast<int>(count / 6 * 4),
                                  _batchUntinted, textColor);
    drawIndexSlices(start, count, _batchQuadVerts);
    if (untinted)
        _untintedQuads.restore();
}

void Renderer::drawBatchedQuads()
{
    if (_numberQuads <= 0 || _batchQuadCommands.empty())
        return;

    if (_batchInPlace) {
        // The visits wrote the batch's vertices already, one quad after another.
        _batchQuadVerts = reinterpret_cast<V3F_C4B_T2F*>(_batchViewStart);
    } else {
        // Where a GL thread draws, the vertices are written where it reads
        // them, for the frame: the draws may come after calls that wait.
        void* space = GLCallStream::frameSpace(sizeof(V3F_C4B_T2F) * 4 * static_cast<size_t>(_numberQuads));
        _batchQuadVerts = space ? static_cast<V3F_C4B_T2F*>(space) : _quadVerts;
        fillBatchedQuads();
    }
    // A batch of one material draws as one run: nothing to regroup or merge.
    const bool oneMaterial = _batchQuadMaterial != MATERIAL_ID_DO_NOT_BATCH;
    if (!oneMaterial)
        _quadRegrouping->regroup(_batchQuadCommands, _batchQuadVerts, _numberQuads);
    // Runs merged over several texture units read the vertices from the
    // buffer, beside their own unit stream.
    const bool inPlace = oneMaterial || _multiTextureQuads->getMaxUnits() <= 1;
    if (inPlace)
        bindClientBatch(_quadbuffersVBO, _batchQuadVerts);
    else
        bindAndUpload(_quadVAO, _quadbuffersVBO, _batchQuadVerts, _numberQuads * 4);
    if (oneMaterial) {
        const QuadCommand* head = _batchQuadCommands.front();
        if (_lastMaterialID != _batchQuadMaterial) {
            head->useMaterial();
            _lastMaterialID = _batchQuadMaterial;
        }
        const ssize_t indices = static_cast<ssize_t>(_numberQuads) * 6;
        drawQuadIndexRange(head, 0, indices);
        _drawnBatches++;
        _drawnVertices += indices;
    } else if (_multiTextureQuads->getMaxUnits() > 1)
        drawBatchedQuadRuns();
    else
        drawBatchedCommands(_batchQuadCommands, 0, _batchQuadCommands.size(), 0, quadIndexCount,
                            [this](const QuadCommand* cmd, ssize_t start, ssize_t count) {
                                drawQuadIndexRange(cmd, start, count);
                            });

    if (inPlace)
        pointBatchIntoBuffer(_quadbuffersVBO);
    unbindBatch(inPlace ? 0 : _quadVAO);
    _batchQuadCommands.clear();
    _batchQuadFirst.clear();
    _batchViewQuads.clear();
    _batchInPlace = false;
    _batchUntinted = false;
    _numberQuads = 0;
}

void Renderer::drawBatchedTriangles()
{
    if (_filledVertex <= 0 || _filledIndex <= 0 || _batchedCommands.empty())
        return;

    _quadRegrouping->regroupTriangles(_batchedCommands, _verts, _indices, _filledIndex);
    bindAndUpload(_buffersVAO, _buffersVBO, _verts, _filledVertex);
    ktGL.bufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(GLushort)) * _filledIndex, _indices);

    drawBatchedCommands(
        _batchedCommands, 0, _batchedCommands.size(), 0,
        [](const TrianglesCommand* cmd) { return static_cast<ssize_t>(cmd->getIndexCount()); },
        [this](const TrianglesCommand*, ssize_t start, ssize_t count) { drawIndexSlices(start, count); });

    unbindBatch(_buffersVAO);
    _batchedCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

void Renderer::drawOversizedQuads(const QuadCommand* cmd)
{
    // Slices of at most a full batch each; the material is applied once.
    cmd->useMaterial();
    _lastMaterialID = cmd->getMaterialID();
    const auto* src = reinterpret_cast<const V3F_C4B_T2F*>(cmd->getQuads());
    for (ssize_t first = 0; first < cmd->getQuadCount(); first += kQuadCapacity) {
        const int quads = static_cast<int>(std::min<ssize_t>(kQuadCapacity, cmd->getQuadCount() - first));
        void* space = GLCallStream::copySpace(sizeof(V3F_C4B_T2F) * 4 * static_cast<size_t>(quads));
        _batchQuadVerts = space ? static_cast<V3F_C4B_T2F*>(space) : _quadVerts;
        transformBatchVertices(_batchQuadVerts, src + first * 4, quads * 4, cmd->getModelView());
        bindAndUpload(_quadVAO, _quadbuffersVBO, _batchQuadVerts, quads * 4);
        drawIndexSlices(0, quads * 6, _batchQuadVerts);
        _drawnBatches++;
        _drawnVertices += quads * 6;
        unbindBatch(_quadVAO);
    }
}

void Renderer::drawOversizedTriangles(const TrianglesCommand* cmd)
{
    // 16-bit indices reach at most VBO_SIZE vertices; the indices are drawn in
    // slices of whole triangles. Slices whose indices point past the copied
    // vertices would read outside the buffer, so such indices are dropped.
    const int vertexCount = static_cast<int>(std::min<ssize_t>(VBO_SIZE, cmd->getVertexCount()));
    transformBatchVertices(_verts, cmd->getVertices(), vertexCount, cmd->getModelView());
    cmd->useMaterial();
    _lastMaterialID = cmd->getMaterialID();

    bindAndUpload(_buffersVAO, _buffersVBO, _verts, vertexCount);
    const unsigned short* indices = cmd->getIndices();
    ssize_t next = 0;
    while (next < cmd->getIndexCount()) {
        int filled = 0;
        for (; next + 2 < cmd->getIndexCount() && filled + 3 <= INDEX_VBO_SIZE; next += 3) {
            if (indices[next] >= vertexCount || indices[next + 1] >= vertexCount || indices[next + 2] >= vertexCount)
                continue;
            _indices[filled++] = indices[next];
            _indices[filled++] = indices[next + 1];
            _indices[filled++] = indices[next + 2];
        }
        if (filled == 0)
            break;
        ktGL.bufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(GLushort)) * filled, _indices);
        drawIndexSlices(0, filled);
        _drawnBatches++;
        _drawnVertices += filled;
        if (next + 2 >= cmd->getIndexCount())
            break;
    }
    unbindBatch(_buffersVAO);
}

void Renderer::flush2D()
{
    if (_numberQuads > 0) {
        drawBatchedQuads();
        _lastMaterialID = 0;
    }
    if (_filledIndex > 0) {
        drawBatchedTriangles();
        _lastMaterialID = 0;
    }
}

void Renderer::flush()
{
    flush2D();
    endMeshBatch();
}

void Renderer::holdCullRule()
{
    _heldCulls = _cullsToWindow && _cullsToWindow(&_heldCullWindow);
    _cullRuleHeld = true;
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    Size winSize;
    if (_cullRuleHeld) {
        if (!_heldCulls)
            return true;
        winSize = _heldCullWindow;
    } else if (!_cullsToWindow || !_cullsToWindow(&winSize)) {
        return true;
    }

    const float hw = winSize.width * 0.5f;
    const float hh = winSize.height * 0.5f;
    const float sx = size.width * 0.5f;
    const float sy = size.height * 0.5f;
    const float* m = transform.m;

    const float px = m[0] * sx + m[4] * sy + m[12];
    const float py = m[1] * sx + m[5] * sy + m[13];
    const float dx = px - hw;
    const float dy = py - hh;
    const float ex = std::max(std::fabs(sx * m[0] + sy * m[4]), std::fabs(sx * m[0] - sy * m[4]));
    const float ey = std::max(std::fabs(sx * m[1] + sy * m[5]), std::fabs(sx * m[1] - sy * m[5]));
    return std::fabs(dx) - ex < hw && std::fabs(dy) - ey < hh;
}

} // namespace kite
