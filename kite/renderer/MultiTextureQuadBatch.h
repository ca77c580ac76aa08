#pragma once
// Draws a run of batched sprite quads that differ only in their texture
// with one draw call (the GL copies its texture state at every draw that
// follows a texture switch): the run's textures are bound on as many texture
// units and every vertex carries the unit of its quad. The unit travels in a
// stream of its own (one byte a vertex, in the slot of attribute
// a_texCoord1), so the 24-byte quad layout and the sprite program stay as
// they are; a run of one texture never comes here. GLSL ES 1.00 indexes
// samplers only with constants, so the fragment program picks the unit with
// a chain of tests, built for 2, 4, 8 or 16 units (the smallest that holds
// the run). Every pixel then pays one sample per unit tested, so runs are
// merged only where the draws saved outweigh that: small sprites.
// Main (GL) thread only; GL objects are made on the first merged draw.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kite/base/VertexTypes.h"

namespace kite {

class GLProgram;
class QuadCommand;

class MultiTextureQuadBatch
{
public:
    // The largest number of units a draw uses.
    static const int MAX_UNITS = 16;

    MultiTextureQuadBatch();
    ~MultiTextureQuadBatch();
    MultiTextureQuadBatch(const MultiTextureQuadBatch&) = delete;
    MultiTextureQuadBatch& operator=(const MultiTextureQuadBatch&) = delete;

    // Units a merged draw may use, 1 (no merging) to MAX_UNITS; the GL's
    // fragment texture unit limit caps it at the first draw.
    void setMaxUnits(int units);
    int getMaxUnits() const { return _maxUnits; }

    // The batch cut into runs, in order: a merged run is one draw over
    // several texture units; the others are drawn the usual way (one draw
    // per material). Merged runs get their units here.
    struct Run
    {
        size_t first;
        size_t end;
        bool merged;
        int firstVertex;
        int quads;
        int textureCount;
        GLuint textures[MAX_UNITS]; // on units 0, 1, ...
    };
    const std::vector<Run>& planRuns(const std::vector<QuadCommand*>& commands);

    // Draws a merged run of the last plan, whose first command is `head`,
    // from index `firstIndex` of the uploaded quad buffers on. `quadVAO` is
    // the renderer's quad VAO (0 without VAOs); it (or the quad vertex
    // arrays) is current again afterwards. False, with nothing drawn, when
    // the GL cannot do it: the caller then draws the run its usual way.
    bool drawRun(const QuadCommand* head, const Run& run, ptrdiff_t firstIndex, GLuint quadVAO, GLuint vertexBuffer,
                 GLuint indexBuffer);

private:
    // The commands from `first` on that go together: one merged draw, or
    // (merged false) commands drawn the usual way.
    struct Span
    {
        size_t end;
        bool merged;
    };
    Span findRun(const std::vector<QuadCommand*>& commands, size_t first, const GLProgram* spriteProgram) const;
    void assignUnits(const std::vector<QuadCommand*>& commands, Run& run);
    // The merged program testing units 0 to `units` - 1, built for 2, 4, 8
    // or 16; null when it does not build.
    GLProgram* programFor(int units);
    // Reads the GL's unit limit; false when it leaves fewer than 2 units.
    bool setUp();
    bool setUpUnitStream(GLuint vertexBuffer, GLuint indexBuffer, bool withVAO);

    int _maxUnits;
    int _glUnits;
    bool _setUp;
    bool _failed;
    GLuint _unitBuffer;
    GLuint _vao;
    GLProgram* _programs[4];
    std::vector<GLubyte> _units;
    size_t _unitVertexEnd;
    bool _unitsUploaded;
    std::vector<Run> _runs;
};

} // namespace kite
