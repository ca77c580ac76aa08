#pragma once
// Reorders one batch of quad (or triangle) commands so that equal materials
// become consecutive and share draw calls, without changing the picture.
// The picture depends on the order of two quads only where they cover a
// common pixel, so every pair that may share a pixel keeps its order; the
// others are free to move.
//
// One pass gives every command a layer: one above each earlier command it
// may overlap that has another material, the same layer as one of equal
// material. The batch is then drawn layer by layer, the commands of a layer
// grouped by material (within a layer, quads of different materials never
// overlap), keeping the original order inside each group.
//
// "May overlap" is judged on each command's box on the screen: its vertices
// through the projection and viewport (the math the GL does), widened by a
// pixel on every side, over a uniform grid of cells about a quarter of a
// typical box wide (a cell keeps the part of its first box exactly and the
// bounds of the others' parts; meeting those counts as overlap). A command
// whose pixels cannot be told from its vertices (a vertex behind the eye, a
// non-finite value, a program other than the built-in ones that only apply
// the projection, a program state with uniforms or attributes of its own,
// material id 0, triangles whose indices reach beyond their own vertices)
// stays between all that comes before and all that comes after it.
//
// Main (GL) thread only.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kite/base/VertexTypes.h"

namespace kite {

class GLProgram;
class QuadCommand;
class TrianglesCommand;

class QuadRegrouping
{
public:
    // A command's box in viewport pixels (origin at the viewport's corner),
    // or `known` false when its pixels cannot be bounded.
    struct Box
    {
        float x0, y0, x1, y1;
        bool known;
    };

    QuadRegrouping() = default;
    QuadRegrouping(const QuadRegrouping&) = delete;
    QuadRegrouping& operator=(const QuadRegrouping&) = delete;

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // Reorders `commands` and their vertices (4 a quad, in command order,
    // already transformed to world space, `quadCount` quads in all) for the
    // current projection and viewport, when that saves draws. True when the
    // order changed.
    bool regroup(std::vector<QuadCommand*>& commands, V3F_C4B_T2F* vertices, int quadCount);
    // The same for a batch of triangle commands: their vertices (in command
    // order) stay, their `indexCount` indices (offset to the batch's
    // vertices) move with them.
    bool regroupTriangles(std::vector<TrianglesCommand*>& commands, const V3F_C4B_T2F* vertices, GLushort* indices,
                          int indexCount);

    // The drawing order for commands of `materials` (0: never merged) with
    // `boxes`, over a viewport of width x height pixels: indices into the
    // inputs. Empty when the order would save no draw.
    const std::vector<uint32_t>& planOrder(const uint32_t* materials, const Box* boxes, size_t count, float width,
                                           float height);

    // Material changes along the order `planOrder` gave (or along the input
    // when it gave none): the draws the batch takes.
    size_t plannedRuns() const { return _plannedRuns; }

private:
    // Dense indices for the batch's material ids, in _denseMaterial.
    void numberMaterials(const uint32_t* materials, size_t count);
    // The layer of every command, in _layer; gives the highest.
    int32_t assignLayers(const Box* boxes, size_t count, float width, float height);
    // The order by layer, then material, then input order, in _order.
    void orderByLayer(size_t count, int32_t topLayer);

    bool _enabled = true;
    size_t _plannedRuns = 0;

    // Scratch, kept from batch to batch.
    std::vector<Box> _boxes;
    std::vector<uint32_t> _materials;
    std::vector<uint32_t> _firstVertex;
    std::vector<uint32_t> _denseMaterial;
    std::vector<int32_t> _layer;
    std::vector<uint32_t> _order;
    std::vector<uint32_t> _byLayer;
    std::vector<uint32_t> _layerStart;
    struct Bounds
    {
        float x0, y0, x1, y1;
    };
    struct Cell
    {
        // The parts of the boxes inside the cell: the first, and the bounds
        // of the others (empty bounds have x0 > x1).
        Bounds first, rest;
        int32_t top; // the highest layer of those boxes, -1 for none
        uint32_t material; // dense material + 1 of that layer's boxes; 0 when mixed
    };
    std::vector<Cell> _cells;
    // Material id -> dense index (open addressing; key 0 marks a free slot,
    // material 0 never enters).
    std::vector<uint32_t> _slotKey;
    std::vector<uint32_t> _slotValue;
    std::vector<uint32_t> _usedSlots;
    uint32_t _denseCount = 0;
    std::vector<int32_t> _stampOfMaterial;
    std::vector<uint32_t> _slotOfMaterial;
    std::vector<uint32_t> _groupMaterial;
    std::vector<uint32_t> _groupCount;
    std::vector<uint32_t> _groupRank;
    std::vector<QuadCommand*> _commandScratch;
    std::vector<V3F_C4B_T2F> _vertexScratch;
    std::vector<uint32_t> _firstIndex;
    std::vector<TrianglesCommand*> _triangleScratch;
    std::vector<GLushort> _indexScratch;
};

} // namespace kite
