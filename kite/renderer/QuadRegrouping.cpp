#include "kite/renderer/QuadRegrouping.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "kite/base/MatrixStacks.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/RendererContext.h"
#include "kite/renderer/TrianglesCommand.h"

namespace kite {

namespace {

// The built-in programs whose vertex stage is gl_Position = KT_PMatrix *
// a_position and nothing else moves a vertex: the pixels of their quads
// follow from the batch's vertices and the projection.
constexpr int kProjectionOnlyPrograms = 4;

const std::string* projectionOnlyProgramKeys()
{
    static const std::string keys[kProjectionOnlyPrograms] = {
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
        GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
        GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP,
        GLProgram::SHADER_NAME_POSITION_GRAYSCALE,
    };
    return keys;
}

// Beyond this a coordinate is treated as unknown (it also catches NaN).
constexpr float kHugeCoordinate = 1e30f;

// Cell sides tried, in pixels, and the most cells a grid may have.
constexpr int kSmallestCell = 4;
constexpr int kLargestCell = 256;
constexpr size_t kMaxCells = 1u << 16;

// What a draw that changes material costs on llvmpipe, measured against the
// pass (about 0.1 us a command) and against moving a quad's vertices (about
// 4 ns): the pass runs only when the draws it could save outweigh it, and
// its order is taken only when the draws it saves outweigh the moving.
constexpr size_t kCommandsPerDraw = 100;
constexpr size_t kQuadsMovedPerDraw = 2048;

constexpr uint32_t kNoMaterial = UINT32_MAX;

uint32_t hashMaterial(uint32_t id)
{
    // Material ids are hashes already; mix once more for the low bits.
    id ^= id >> 16;
    id *= 0x7feb352dU;
    id ^= id >> 15;
    return id;
}

// Draws the commands take in this order: one per change of material, one
// per command of material 0.
template <class MaterialAt>
size_t countRuns(size_t count, MaterialAt materialAt)
{
    size_t runs = 0;
    uint32_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t material = materialAt(i);
        if (i == 0 || material != previous || material == 0)
            ++runs;
        previous = material;
    }
    return runs;
}

// Whether a batch of these commands may gain from regrouping: at least three
// material runs, and often enough changes for the saved draws to outweigh
// the pass. Gives the runs it has now.
template <class Command>
bool materialsChangeOften(const std::vector<Command*>& commands, size_t* runs)
{
    const size_t count = commands.size();
    if (count < 3)
        return false;
    *runs = countRuns(count, [&commands](size_t i) { return commands[i]->getMaterialID(); });
    return *runs >= 3 && (*runs - 1) * kCommandsPerDraw >= count;
}

// What the GL does with a batch's vertices now: the viewport and the
// projection, and the programs whose quads' pixels follow from them.
struct Frame
{
    float width = 0, height = 0;
    const float* projection = nullptr;
    const GLProgram* programs[kProjectionOnlyPrograms] = {};
    int programCount = 0;

    bool read()
    {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        if (viewport[2] <= 0 || viewport[3] <= 0)
            return false;
        width = static_cast<float>(viewport[2]);
        height = static_cast<float>(viewport[3]);
        projection = RendererContext::current()->getMatrixStacks().getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION).m;
        GLProgramCache* cache = GLProgramCache::getInstance();
        for (int k = 0; k < kProjectionOnlyPrograms; ++k) {
            if (const GLProgram* program = cache->getBuiltInGLProgram(projectionOnlyProgramKeys()[k]))
                programs[programCount++] = program;
        }
        return true;
    }

    bool projectsOnly(const GLProgramState* state) const
    {
        if (!state || state->getUniformCount() != 0 || state->getVertexAttribsFlags() != 0)
            return false;
        const GLProgram* program = state->getGLProgram();
        return program && std::find(programs, programs + programCount, program) != programs + programCount;
    }

    // The box of `count` vertices in viewport pixels (x_window = (x_ndc + 1)
    // * width / 2), one pixel wider on every side for the rasteriser's
    // rounding; unknown when a vertex is behind the eye or not finite.
    QuadRegrouping::Box boxOf(const V3F_C4B_T2F* v, uint32_t count) const
    {
        QuadRegrouping::Box box {0, 0, 0, 0, false};
        if (count == 0)
            return box;
        const float* p = projection;
        float minX = kHugeCoordinate, minY = kHugeCoordinate, maxX = -kHugeCoordinate, maxY = -kHugeCoordinate;
        for (uint32_t k = 0; k < count; ++k) {
            const float x = v[k].vertices.x, y = v[k].vertices.y, z = v[k].vertices.z;
            const float cw = p[3] * x + p[7] * y + p[11] * z + p[15];
            // Behind the eye (or NaN): the GL clips it, the box cannot tell.
            if (!(cw > 0))
                return box;
            const float inverse = 1.0f / cw;
            const float nx = (p[0] * x + p[4] * y + p[8] * z + p[12]) * inverse;
            const float ny = (p[1] * x + p[5] * y + p[9] * z + p[13]) * inverse;
            if (!(std::fabs(nx) < kHugeCoordinate) || !(std::fabs(ny) < kHugeCoordinate))
                return box;
            minX = std::min(minX, nx);
            maxX = std::max(maxX, nx);
            minY = std::min(minY, ny);
            maxY = std::max(maxY, ny);
        }
        const float halfWidth = width * 0.5f, halfHeight = height * 0.5f;
        box.x0 = (minX + 1.0f) * halfWidth - 1.0f;
        box.x1 = (maxX + 1.0f) * halfWidth + 1.0f;
        box.y0 = (minY + 1.0f) * halfHeight - 1.0f;
        box.y1 = (maxY + 1.0f) * halfHeight + 1.0f;
        box.known = std::fabs(box.x0) < kHugeCoordinate && std::fabs(box.x1) < kHugeCoordinate
            && std::fabs(box.y0) < kHugeCoordinate && std::fabs(box.y1) < kHugeCoordinate;
        return box;
    }
};

// Material ids and boxes of a batch's commands; vertexCount(cmd) gives how
// many vertices each has, in command order from `vertices` on, and
// inside(i, first vertex) whether command i draws only its own vertices.
// Gives the vertices in all.
template <class Command, class VertexCount, class Inside>
uint32_t measureCommands(const std::vector<Command*>& commands, const V3F_C4B_T2F* vertices, const Frame& frame,
                         VertexCount vertexCount, Inside inside, std::vector<QuadRegrouping::Box>& boxes,
                         std::vector<uint32_t>& materials, std::vector<uint32_t>& firstVertex)
{
    const size_t count = commands.size();
    boxes.resize(count);
    materials.resize(count);
    firstVertex.resize(count + 1);
    const GLProgramState* lastState = nullptr;
    bool lastStateProjectsOnly = false;
    uint32_t vertex = 0;
    for (size_t i = 0; i < count; ++i) {
        const Command* cmd = commands[i];
        const uint32_t n = vertexCount(cmd);
        firstVertex[i] = vertex;
        materials[i] = cmd->getMaterialID();
        const GLProgramState* state = cmd->getGLProgramState();
        if (state != lastState || !lastState) {
            lastState = state;
            lastStateProjectsOnly = frame.projectsOnly(state);
        }
        if (lastStateProjectsOnly && !cmd->isSkipBatching() && materials[i] != 0 && inside(i, vertex))
            boxes[i] = frame.boxOf(vertices + vertex, n);
        else
            boxes[i] = QuadRegrouping::Box {0, 0, 0, 0, false};
        vertex += n;
    }
    firstVertex[count] = vertex;
    return vertex;
}

} // namespace

void QuadRegrouping::numberMaterials(const uint32_t* materials, size_t count)
{
    // The table stays at most half full; only the slots the last batch used
    // are cleared.
    for (uint32_t slot : _usedSlots)
        _slotKey[slot] = 0;
    _usedSlots.clear();
    size_t capacity = std::max<size_t>(_slotKey.size(), 64);
    while (capacity < count * 2)
        capacity *= 2;
    if (_slotKey.size() != capacity) {
        _slotKey.assign(capacity, 0);
        _slotValue.assign(capacity, 0);
    }
    const size_t mask = capacity - 1;
    _denseCount = 0;
    _denseMaterial.resize(count);
    uint32_t lastMaterial = 0;
    uint32_t lastDense = kNoMaterial;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t material = materials[i];
        if (material == 0) {
            _denseMaterial[i] = kNoMaterial;
            continue;
        }
        if (material == lastMaterial) {
            _denseMaterial[i] = lastDense;
            continue;
        }
        size_t slot = hashMaterial(material) & mask;
        while (_slotKey[slot] != 0 && _slotKey[slot] != material)
            slot = (slot + 1) & mask;
        if (_slotKey[slot] == 0) {
            _slotKey[slot] = material;
            _slotValue[slot] = _denseCount++;
            _usedSlots.push_back(static_cast<uint32_t>(slot));
        }
        lastMaterial = material;
        lastDense = _slotValue[slot];
        _denseMaterial[i] = lastDense;
    }
}

int32_t QuadRegrouping::assignLayers(const Box* boxes, size_t count, float width, float height)
{
    // Cells about a quarter of a typical box (a power of two from 4 pixels
    // on): small enough that neighbours rarely meet in one by accident,
    // large enough that a box touches few. Measured on 10,000 sprites. A box
    // of w x h pixels touches at most (w / 4 + 2) x (h / 4 + 2) cells: for
    // all but the tiniest boxes fewer than it has pixels to rasterise.
    double sides = 0;
    size_t known = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!boxes[i].known || _denseMaterial[i] == kNoMaterial)
            continue;
        sides += std::min(boxes[i].x1 - boxes[i].x0, width) + std::min(boxes[i].y1 - boxes[i].y0, height);
        ++known;
    }
    const double meanSide = known ? sides / static_cast<double>(2 * known) : kLargestCell;
    int cell = kSmallestCell;
    while (cell < kLargestCell && cell * 2 <= meanSide * 0.5)
        cell *= 2;
    size_t columns, rows;
    for (;;) {
        columns = static_cast<size_t>(std::ceil(width / static_cast<float>(cell)));
        rows = static_cast<size_t>(std::ceil(height / static_cast<float>(cell)));
        if (columns * rows <= kMaxCells)
            break;
        cell *= 2;
    }
    columns = std::max<size_t>(columns, 1);
    rows = std::max<size_t>(rows, 1);
    const Bounds none {kHugeCoordinate, kHugeCoordinate, -kHugeCoordinate, -kHugeCoordinate};
    _cells.assign(columns * rows, Cell {none, none, -1, 0});

    const float side = static_cast<float>(cell);
    const float inverseCell = 1.0f / side;
    const float lastColumn = static_cast<float>(columns - 1);
    const float lastRow = static_cast<float>(rows - 1);
    // Boxes beyond the viewport clamp to its border cells, which reach out
    // without end: clamping keeps every overlap, so nothing depends on what
    // the GL clips.
    auto cellOf = [inverseCell](float coordinate, float last) {
        return static_cast<size_t>(std::min(std::max(coordinate * inverseCell, 0.0f), last));
    };
    auto cellStart = [side](size_t index) { return index == 0 ? -kHugeCoordinate : static_cast<float>(index) * side; };
    auto cellEnd = [side](size_t index, size_t count) {
        return index + 1 == count ? kHugeCoordinate : static_cast<float>(index + 1) * side;
    };
    auto meets = [](const Bounds& a, const Box& b) { return b.x0 <= a.x1 && a.x0 <= b.x1 && b.y0 <= a.y1 && a.y0 <= b.y1; };

    _layer.resize(count);
    int32_t top = -1; // the highest layer given so far
    int32_t floor = 0; // the lowest layer the next command may take
    for (size_t i = 0; i < count; ++i) {
        const Box& box = boxes[i];
        if (!box.known || _denseMaterial[i] == kNoMaterial) {
            // Between everything before and everything after.
            _layer[i] = top + 1;
            top = _layer[i];
            floor = top + 1;
            continue;
        }
        const uint32_t material = _denseMaterial[i] + 1;
        const size_t cx0 = cellOf(box.x0, lastColumn), cx1 = cellOf(box.x1, lastColumn);
        const size_t cy0 = cellOf(box.y0, lastRow), cy1 = cellOf(box.y1, lastRow);
        int32_t layer = floor;
        for (size_t cy = cy0; cy <= cy1; ++cy) {
            const Cell* row = _cells.data() + cy * columns;
            for (size_t cx = cx0; cx <= cx1; ++cx) {
                const Cell& c = row[cx];
                // Over the cell's top layer unless that is of this material
                // alone; nothing when the box misses what the cell holds.
                if (meets(c.first, box) || meets(c.rest, box))
                    layer = std::max(layer, c.top + (c.material != material ? 1 : 0));
            }
        }
        for (size_t cy = cy0; cy <= cy1; ++cy) {
            Cell* row = _cells.data() + cy * columns;
            const float y0 = std::max(box.y0, cellStart(cy)), y1 = std::min(box.y1, cellEnd(cy, rows));
            for (size_t cx = cx0; cx <= cx1; ++cx) {
                Cell& c = row[cx];
                // The box's part inside the cell: the first one exactly, the
                // others together.
                const Bounds part {std::max(box.x0, cellStart(cx)), y0, std::min(box.x1, cellEnd(cx, columns)), y1};
                if (c.first.x0 > c.first.x1) {
                    c.first = part;
                } else {
                    c.rest.x0 = std::min(c.rest.x0, part.x0);
                    c.rest.y0 = std::min(c.rest.y0, part.y0);
                    c.rest.x1 = std::max(c.rest.x1, part.x1);
                    c.rest.y1 = std::max(c.rest.y1, part.y1);
                }
                if (c.top < layer) {
                    c.top = layer;
                    c.material = material;
                } else if (c.top == layer && c.material != material) {
                    c.material = 0;
                }
            }
        }
        _layer[i] = layer;
        top = std::max(top, layer);
    }
    return top;
}

void QuadRegrouping::orderByLayer(size_t count, int32_t topLayer)
{
    // Stable counting sort by layer.
    const size_t layers = static_cast<size_t>(topLayer) + 1;
    _layerStart.assign(layers + 1, 0);
    for (size_t i = 0; i < count; ++i)
        ++_layerStart[static_cast<size_t>(_layer[i]) + 1];
    for (size_t l = 0; l < layers; ++l)
        _layerStart[l + 1] += _layerStart[l];
    _byLayer.resize(count);
    {
        _groupCount.assign(_layerStart.begin(), _layerStart.end() - 1);
        for (size_t i = 0; i < count; ++i)
            _byLayer[_groupCount[static_cast<size_t>(_layer[i])]++] = static_cast<uint32_t>(i);
    }

    // Within a layer, by material in the order the materials first appear,
    // except that the material the layer below ended with goes first, so
    // that the two groups make one draw.
    const uint32_t zeroMaterial = _denseCount; // commands of material 0, each alone in its layer
    _stampOfMaterial.assign(_denseCount + 1, -1);
    _slotOfMaterial.resize(_denseCount + 1);
    _order.resize(count);
    uint32_t previousLast = kNoMaterial;
    for (size_t l = 0; l < layers; ++l) {
        const uint32_t begin = _layerStart[l], end = _layerStart[l + 1];
        const auto layerStamp = static_cast<int32_t>(l);
        _groupMaterial.clear();
        _groupCount.clear();
        for (uint32_t k = begin; k < end; ++k) {
            uint32_t material = _denseMaterial[_byLayer[k]];
            if (material == kNoMaterial)
                material = zeroMaterial;
            if (_stampOfMaterial[material] != layerStamp) {
                _stampOfMaterial[material] = layerStamp;
                _slotOfMaterial[material] = static_cast<uint32_t>(_groupMaterial.size());
                _groupMaterial.push_back(material);
                _groupCount.push_back(0);
            }
            ++_groupCount[_slotOfMaterial[material]];
        }
        const size_t groups = _groupMaterial.size();
        if (groups == 0)
            continue;
        // Where each group's commands start.
        uint32_t first = 0;
        if (previousLast != kNoMaterial && _stampOfMaterial[previousLast] == layerStamp)
            first = _slotOfMaterial[previousLast];
        _groupRank.resize(groups);
        uint32_t at = begin;
        _groupRank[first] = at;
        at += _groupCount[first];
        uint32_t lastSlot = first;
        for (uint32_t g = 0; g < groups; ++g) {
            if (g == first)
                continue;
            _groupRank[g] = at;
            at += _groupCount[g];
            lastSlot = g;
        }
        for (uint32_t k = begin; k < end; ++k) {
            const uint32_t command = _byLayer[k];
            uint32_t material = _denseMaterial[command];
            if (material == kNoMaterial)
                material = zeroMaterial;
            _order[_groupRank[_slotOfMaterial[material]]++] = command;
        }
        previousLast = _groupMaterial[lastSlot] == zeroMaterial ? kNoMaterial : _groupMaterial[lastSlot];
    }
}

const std::vector<uint32_t>& QuadRegrouping::planOrder(const uint32_t* materials, const Box* boxes, size_t count,
                                                       float width, float height)
{
    _order.clear();
    _plannedRuns = countRuns(count, [materials](size_t i) { return materials[i]; });
    if (count < 3 || _plannedRuns < 3 || !(width > 0) || !(height > 0))
        return _order;

    numberMaterials(materials, count);
    const int32_t topLayer = assignLayers(boxes, count, width, height);
    orderByLayer(count, topLayer);

    const size_t runs = countRuns(count, [this, materials](size_t i) { return materials[_order[i]]; });
    if (runs >= _plannedRuns) {
        _order.clear();
        return _order;
    }
    _plannedRuns = runs;
    return _order;
}

bool QuadRegrouping::regroup(std::vector<QuadCommand*>& commands, V3F_C4B_T2F* vertices, int quadCount)
{
    const size_t count = commands.size();
    size_t runsBefore = 0;
    if (!_enabled || quadCount <= 0 || !materialsChangeOften(commands, &runsBefore))
        return false;
    Frame frame;
    if (!frame.read())
        return false;

    const uint32_t vertexCount = measureCommands(
        commands, vertices, frame, [](const QuadCommand* cmd) { return static_cast<uint32_t>(cmd->getQuadCount()) * 4; },
        [](size_t, uint32_t) { return true; }, _boxes, _materials, _firstVertex);
    const std::vector<uint32_t>& order
        = planOrder(_materials.data(), _boxes.data(), count, frame.width, frame.height);
    if (order.empty() || runsBefore - _plannedRuns < 1 + static_cast<size_t>(quadCount) / kQuadsMovedPerDraw)
        return false;

    // Move the commands and their vertices into the new order.
    _commandScratch.resize(count);
    _vertexScratch.resize(vertexCount);
    V3F_C4B_T2F* to = _vertexScratch.data();
    for (size_t k = 0; k < count; ++k) {
        const uint32_t i = order[k];
        _commandScratch[k] = commands[i];
        const uint32_t from = _firstVertex[i], n = _firstVertex[i + 1] - from;
        std::memcpy(to, vertices + from, n * sizeof(V3F_C4B_T2F));
        to += n;
    }
    std::memcpy(vertices, _vertexScratch.data(), vertexCount * sizeof(V3F_C4B_T2F));
    std::copy(_commandScratch.begin(), _commandScratch.end(), commands.begin());
    return true;
}

bool QuadRegrouping::regroupTriangles(std::vector<TrianglesCommand*>& commands, const V3F_C4B_T2F* vertices,
                                      GLushort* indices, int indexCount)
{
    const size_t count = commands.size();
    size_t runsBefore = 0;
    if (!_enabled || indexCount <= 0 || !materialsChangeOften(commands, &runsBefore))
        return false;
    Frame frame;
    if (!frame.read())
        return false;

    // A command's indices were offset by its first vertex; one that reaches
    // outside its own vertices draws pixels its box does not hold.
    _firstIndex.resize(count + 1);
    uint32_t index = 0;
    for (size_t i = 0; i < count; ++i) {
        _firstIndex[i] = index;
        index += static_cast<uint32_t>(commands[i]->getIndexCount());
    }
    _firstIndex[count] = index;
    if (index != static_cast<uint32_t>(indexCount))
        return false;
    measureCommands(
        commands, vertices, frame, [](const TrianglesCommand* cmd) { return static_cast<uint32_t>(cmd->getVertexCount()); },
        [this, &commands, indices](size_t i, uint32_t firstVertex) {
            const uint32_t end = firstVertex + static_cast<uint32_t>(commands[i]->getVertexCount());
            for (uint32_t k = _firstIndex[i]; k < _firstIndex[i + 1]; ++k)
                if (indices[k] < firstVertex || indices[k] >= end)
                    return false;
            return true;
        },
        _boxes, _materials, _firstVertex);
    const std::vector<uint32_t>& order
        = planOrder(_materials.data(), _boxes.data(), count, frame.width, frame.height);
    if (order.empty())
        return false;

    // The vertices stay; the commands' index ranges move.
    _triangleScratch.resize(count);
    _indexScratch.resize(static_cast<size_t>(indexCount));
    GLushort* to = _indexScratch.data();
    for (size_t k = 0; k < count; ++k) {
        const uint32_t i = order[k];
        _triangleScratch[k] = commands[i];
        const uint32_t from = _firstIndex[i], n = _firstIndex[i + 1] - from;
        std::memcpy(to, indices + from, n * sizeof(GLushort));
        to += n;
    }
    std::memcpy(indices, _indexScratch.data(), static_cast<size_t>(indexCount) * sizeof(GLushort));
    std::copy(_triangleScratch.begin(), _triangleScratch.end(), commands.begin());
    return true;
}

} // namespace kite
