#pragma once
// A run of one-quad commands that a side-by-side visit prepared (kite/2d
// Node), filed as one command of the 2D group at order 0. Each entry is a
// quad command, its material id and its quad already moved by the command's
// model-view, written by the visiting thread where the batch reads it
// (Renderer::viewQuadSpace). The renderer takes the entries in order as it
// would take the commands filed one by one, from this list alone: it reads
// neither the commands nor their quads again, and a batch whose moved quads
// lie one after another in that space is drawn from there as it stands.
// The renderer owns the runs (Renderer::takeQuadRun); they and their space
// live until the render that draws them has ended.

#include <cstdint>
#include <vector>

#include "kite/base/VertexTypes.h"
#include "kite/renderer/RenderCommand.h"

namespace kite {

class QuadCommand;

class QuadRunCommand : public RenderCommand
{
public:
    struct Entry
    {
        QuadCommand* command;
        // The renderer may reorder a batch's quads in place (QuadRegrouping).
        V3F_C4B_T2F_Quad* viewQuad;
        uint32_t materialID;
        // Every corner's colour is opaque white (UntintedQuadProgram).
        bool untinted;
    };

    QuadRunCommand();
    ~QuadRunCommand() override;

    // The command must hold one quad and be batched (not skipping it);
    // viewQuad is that quad moved by the command's model-view.
    void add(QuadCommand* command, V3F_C4B_T2F_Quad* viewQuad, uint32_t materialID, bool untinted)
    {
        _entries.push_back({command, viewQuad, materialID, untinted});
    }
    void clear() { _entries.clear(); }

    const std::vector<Entry>& getEntries() const { return _entries; }

private:
    std::vector<Entry> _entries;
};

} // namespace kite
