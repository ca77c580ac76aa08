/*
 * Describes a run of quads for the renderer and boils its material down to one 32-bit id, by which
 * neighbouring commands are merged. Both init variants go through initQuads and differ only in
 * whether the model-view is copied or read in place. setModelViewProgram switches the command to a
 * second kind of id that also covers the program state and a colour, and useMaterial then applies
 * the identity instead of the model-view. That switch stays on through later init calls.
 */
#include "kite/renderer/QuadCommand.h"

#include <xxhash.h>

#include <cstring>

#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"

namespace kite {

uint32_t ktBatchMaterialID(const GLProgramState* glProgramState, GLuint textureID, const BlendFunc& blend)
{
    // A state with its own uniforms cannot share a draw with another one.
    if (!glProgramState || !glProgramState->getGLProgram() || glProgramState->getUniformCount() > 0)
        return 0;
    const uint32_t key[4] = {
        static_cast<uint32_t>(glProgramState->getGLProgram()->getProgram()),
        static_cast<uint32_t>(textureID),
        static_cast<uint32_t>(blend.src),
        static_cast<uint32_t>(blend.dst),
    };
    return XXH32(key, sizeof(key), 0);
}

QuadCommand::QuadCommand()
    : _materialID(0)
    , _textureID(0)
    , _glProgramState(nullptr)
    , _blendType(BlendFunc::DISABLE)
    , _quads(nullptr)
    , _quadsCount(0)
    , _mvAt(nullptr)
    , _modelViewProgram(false)
    , _colorLocation(-1)
{
    _type = Type::Quad;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
                       V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags)
{
    initQuads(globalOrder, textureID, glProgramState, blendType, quads, quadCount, mv, flags);
    // Clears the pointer a previous initWithModelViewAt may have left, since getModelView prefers
    // it to the copy.
    _mvAt = nullptr;
    _mv = mv;
}

void QuadCommand::initWithModelViewAt(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                                      const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount,
                                      const Mat4& mv, uint32_t flags)
{
    initQuads(globalOrder, textureID, glProgramState, blendType, quads, quadCount, mv, flags);
    // Keeps only the address, so passing a temporary matrix would leave the pointer dangling.
    _mvAt = &mv;
}

void QuadCommand::initQuads(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv,
                            uint32_t flags)
{
    RenderCommand::init(globalOrder, mv, flags);
    _quads = quads;
    _quadsCount = quadCount;
    // With an unchanged material the old id still holds, so a command set up again each frame
    // skips the hash.
    if (storeMaterial(_textureID, _glProgramState, _blendType, textureID, glProgramState, blendType))
        generateMaterialID();
}

void QuadCommand::generateMaterialID()
{
    if (!_modelViewProgram) {
        _materialID = ktBatchMaterialID(_glProgramState, _textureID, _blendType);
        return;
    }
    // Commands of one shared program state see the same uniform values, so
    // here the state itself (and the colour) joins the key instead of its
    // uniforms keeping it out of every batch.
    if (!_glProgramState || !_glProgramState->getGLProgram()) {
        _materialID = 0;
        return;
    }
    const uintptr_t state = reinterpret_cast<uintptr_t>(_glProgramState);
    // Words 0 to 3 are the program, texture and blend, 4 and 5 the state's address, 6 the colour
    // location and 7 to 10 the colour. Words left unset are zero, so equal materials without a
    // colour hash alike. The address is widened to 64 bits before the shift, as shifting a 32-bit
    // value by 32 is undefined.
    uint32_t key[11] = {
        static_cast<uint32_t>(_glProgramState->getGLProgram()->getProgram()),
        static_cast<uint32_t>(_textureID),
        static_cast<uint32_t>(_blendType.src),
        static_cast<uint32_t>(_blendType.dst),
        static_cast<uint32_t>(state),
        static_cast<uint32_t>(static_cast<uint64_t>(state) >> 32),
        static_cast<uint32_t>(_colorLocation),
    };
    if (_colorLocation >= 0) {
        const float color[4] = {_color.x, _color.y, _color.z, _color.w};
        std::memcpy(key + 7, color, sizeof(color));
    }
    _materialID = XXH32(key, sizeof(key), 0);
    // 0 is kept for commands that never merge, so a hash that happens to be 0 becomes 1.
    if (_materialID == 0)
        _materialID = 1;
}

void QuadCommand::setModelViewProgram(GLint colorLocation, const Vec4& color)
{
    // Without a colour uniform (location below 0) a different colour changes nothing that is
    // drawn, so it doesn't force a new id.
    if (_modelViewProgram && colorLocation == _colorLocation && (colorLocation < 0 || color == _color))
        return;
    _modelViewProgram = true;
    _colorLocation = colorLocation;
    _color = color;
    generateMaterialID();
}

void QuadCommand::useMaterial() const
{
    if (!_modelViewProgram) {
        applyMaterial(_textureID, _blendType, _glProgramState, getModelView());
        return;
    }
    applyMaterial(_textureID, _blendType, _glProgramState, Mat4::IDENTITY);
    // The colour isn't among the state's own uniforms here, so it is set separately, after the
    // material has been applied.
    if (_colorLocation >= 0 && _glProgramState && _glProgramState->getGLProgram())
        _glProgramState->getGLProgram()->setUniformLocationWith4f(_colorLocation, _color.x, _color.y, _color.z,
                                                                  _color.w);
}

} // namespace kite
