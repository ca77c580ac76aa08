#include "kite/renderer/MultiTextureQuadBatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kite/base/Log.h"
#include "kite/renderer/BatchVertexPointers.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/QuadCommand.h"
#include "kite/renderer/ktGLStateCache.h"

namespace kite {

namespace {

// The sprite program, the one family merged across textures.
const std::string& spriteProgramKey()
{
    static const std::string key(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    return key;
}

// What a merge trades, in the cost of one shaded pixel of one extra unit's
// sample: a draw call that changes state (the GL copies its state per draw)
// costs about as much as this many of them. Measured on llvmpipe.
constexpr double kDrawCostInPixelSamples = 480.0;

constexpr uint32_t kQuadAttribs = (1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR)
    | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD);

// The unit counts programs are built for; a run uses the smallest that holds it.
constexpr int kUnitSteps[] = {2, 4, 8, 16};

int stepIndexFor(int units)
{
    int index = 0;
    while (kUnitSteps[index] < units)
        ++index;
    return index;
}

// The sprite program's vertex stage with the unit passed on.
const char* const kVertexSource = "attribute vec4 a_position;\n"
                                  "attribute vec2 a_texCoord;\n"
                                  "attribute vec4 a_color;\n"
                                  "attribute float a_texCoord1;\n"
                                  "varying vec4 v_fragmentColor;\n"
                                  "varying vec2 v_texCoord;\n"
                                  "varying float v_textureUnit;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    gl_Position = KT_PMatrix * a_position;\n"
                                  "    v_fragmentColor = a_color;\n"
                                  "    v_texCoord = a_texCoord;\n"
                                  "    v_textureUnit = a_texCoord1;\n"
                                  "}\n";

// The sprite program's fragment stage over `units` samplers, the unit picked
// by constant indices (the unit is constant over a quad; the tests sit
// half-way between units, so interpolation cannot tip them).
std::string fragmentSource(int units)
{
    std::string source = "varying vec4 v_fragmentColor;\n"
                         "varying vec2 v_texCoord;\n"
                         "varying float v_textureUnit;\n"
                         "uniform sampler2D u_textureUnits["
        + std::to_string(units)
        + "];\n"
          "void main()\n"
          "{\n"
          "    vec4 texel;\n";
    for (int unit = 0; unit < units; ++unit) {
        source += unit == 0 ? "    " : "    else ";
        if (unit + 1 < units)
            source += "if (v_textureUnit < " + std::to_string(unit) + ".5) ";
        source += "texel = texture2D(u_textureUnits[" + std::to_string(unit) + "], v_texCoord);\n";
    }
    source += "    gl_FragColor = v_fragmentColor * texel;\n"
              "}\n";
    return source;
}

// A command that may share a draw with its neighbours of other textures.
bool canMerge(const QuadCommand* cmd, const GLProgram* spriteProgram)
{
    if (cmd->isSkipBatching() || cmd->getMaterialID() == 0 || !spriteProgram)
        return false;
    const GLProgramState* state = cmd->getGLProgramState();
    return state && state->getGLProgram() == spriteProgram && state->getUniformCount() == 0
        && state->getVertexAttribsFlags() == 0;
}

bool sameBlend(const BlendFunc& a, const BlendFunc& b)
{
    return a.src == b.src && a.dst == b.dst;
}

// Area of the quad's parallelogram on the screen plane (world units).
float quadArea(const V3F_C4B_T2F_Quad& quad)
{
    const float ax = quad.bl.vertices.x - quad.tl.vertices.x;
    const float ay = quad.bl.vertices.y - quad.tl.vertices.y;
    const float bx = quad.tr.vertices.x - quad.tl.vertices.x;
    const float by = quad.tr.vertices.y - quad.tl.vertices.y;
    return std::fabs(ax * by - ay * bx);
}

// Walks commands from `first` while they can share one draw of at most
// `maxUnits` textures; counts texture changes between neighbours.
struct Scan
{
    size_t end = 0;
    int textures = 0;
    int64_t changes = 0;
    int64_t quads = 0;
    double area = 0;
};

Scan scanRun(const std::vector<QuadCommand*>& commands, size_t first, int maxUnits, const GLProgram* spriteProgram)
{
    Scan scan;
    GLuint seen[MultiTextureQuadBatch::MAX_UNITS];
    const QuadCommand* head = commands[first];
    GLuint previous = head->getTextureID();
    size_t i = first;
    for (; i < commands.size(); ++i) {
        const QuadCommand* cmd = commands[i];
        if (i > first
            && (!canMerge(cmd, spriteProgram) || cmd->getGLProgramState() != head->getGLProgramState()
                || !sameBlend(cmd->getBlendType(), head->getBlendType())))
            break;
        const GLuint texture = cmd->getTextureID();
        if (std::find(seen, seen + scan.textures, texture) == seen + scan.textures) {
            if (scan.textures == maxUnits)
                break;
            seen[scan.textures++] = texture;
        }
        if (texture != previous)
            ++scan.changes;
        previous = texture;
        scan.quads += cmd->getQuadCount();
    }
    scan.end = i;
    // The area only matters to runs of several textures (a run of one is
    // the common case and is not merged).
    if (scan.textures < 2)
        return scan;
    for (i = first; i < scan.end; ++i) {
        const QuadCommand* cmd = commands[i];
        // Local areas, scaled by the model-view's area factor on the screen plane.
        const float* m = cmd->getModelView().m;
        const double scale = std::fabs(m[0] * m[5] - m[1] * m[4]);
        for (ssize_t q = 0; q < cmd->getQuadCount(); ++q)
            scan.area += quadArea(cmd->getQuads()[q]) * scale;
    }
    return scan;
}

} // namespace

MultiTextureQuadBatch::MultiTextureQuadBatch()
    : _maxUnits(MAX_UNITS)
    , _glUnits(MAX_UNITS)
    , _setUp(false)
    , _failed(false)
    , _unitBuffer(0)
    , _vao(0)
    , _programs {}
    , _unitVertexEnd(0)
    , _unitsUploaded(false)
{
}

MultiTextureQuadBatch::~MultiTextureQuadBatch()
{
    for (GLProgram*& program : _programs) {
        if (program)
            program->release();
        program = nullptr;
    }

    if (_unitBuffer)
        ktGL.deleteBuffers(1, &_unitBuffer);
    if (_vao) {
        ktGL.deleteVertexArraysOES(1, &_vao);
        GL::bindVAO(0);
    }
}

void MultiTextureQuadBatch::setMaxUnits(int units)
{
    _maxUnits = std::max(1, std::min(units, _glUnits));
}

MultiTextureQuadBatch::Span MultiTextureQuadBatch::findRun(const std::vector<QuadCommand*>& commands, size_t first,
                                                           const GLProgram* spriteProgram) const
{
    if (_maxUnits < 2 || _failed)
        return {commands.size(), false};
    if (!canMerge(commands[first], spriteProgram))
        return {first + 1, false};

    const Scan run = scanRun(commands, first, _maxUnits, spriteProgram);
    if (run.textures < 2)
        return {run.end, false};

    // Every unit the merged program tests adds a sample to each pixel of
    // the run; every texture change merged away saves a draw. Merge when
    // that gains (small sprites); larger ones are drawn per texture. Runs
    // are not cut shorter to test fewer units: consecutive draws would then
    // bind other textures on several units each, which costs more than the
    // samples it saves.
    const double changesPerQuad = static_cast<double>(run.changes) / static_cast<double>(run.quads);
    const double areaPerQuad = run.area / static_cast<double>(run.quads);
    const int units = kUnitSteps[stepIndexFor(run.textures)];
    const double saved = changesPerQuad * (1.0 - 1.0 / units) * kDrawCostInPixelSamples;
    return {run.end, saved > areaPerQuad * (units - 1)};
}

bool MultiTextureQuadBatch::setUp()
{
    if (_setUp)
        return !_failed;
    _setUp = true;
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    _glUnits = std::max(1, std::min(static_cast<int>(units), static_cast<int>(MAX_UNITS)));
    setMaxUnits(_maxUnits);
    return _maxUnits >= 2;
}

bool MultiTextureQuadBatch::setUpUnitStream(GLuint vertexBuffer, GLuint indexBuffer, bool withVAO)
{
    if (_unitBuffer)
        return true;
    ktGL.genBuffers(1, &_unitBuffer);
    if (withVAO) {
        // The quad arrays as the renderer's quad VAO has them, plus the units.
        ktGL.genVertexArraysOES(1, &_vao);
        GL::bindVAO(_vao);
        ktGL.bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setBatchVertexPointers();
        ktGL.bindBuffer(GL_ARRAY_BUFFER, _unitBuffer);
        ktGL.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD1);
        ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD1, 1, GL_UNSIGNED_BYTE, GL_FALSE, 1, nullptr);
        ktGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        GL::bindVAO(0);
        ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    }
    return true;
}

GLProgram* MultiTextureQuadBatch::programFor(int units)
{
    const int index = stepIndexFor(units);
    if (_programs[index])
        return _programs[index];
    auto* program = new GLProgram();
    const std::string fragment = fragmentSource(kUnitSteps[index]);
    if (!program->initWithByteArrays(kVertexSource, fragment.c_str()) || !program->link()) {
        log("MultiTextureQuadBatch: the %d-unit sprite program does not build; sprites of several textures are drawn "
            "apart",
            kUnitSteps[index]);
        program->release();
        _failed = true;
        return nullptr;
    }
    program->updateUniforms();
    for (int unit = 0; unit < kUnitSteps[index]; ++unit) {
        const std::string name = "u_textureUnits[" + std::to_string(unit) + "]";
        program->setUniformLocationWith1i(program->getUniformLocationForName(name.c_str()), unit);
    }
    _programs[index] = program;
    return program;
}

const std::vector<MultiTextureQuadBatch::Run>& MultiTextureQuadBatch::planRuns(
    const std::vector<QuadCommand*>& commands)
{
    if (!_setUp)
        setUp();
    _runs.clear();
    _unitsUploaded = false;
    _unitVertexEnd = 0;
    const GLProgram* spriteProgram = GLProgramCache::getInstance()->getBuiltInGLProgram(spriteProgramKey());
    int vertex = 0;
    for (size_t first = 0; first < commands.size();) {
        const Span span = findRun(commands, first, spriteProgram);
        int quads = 0;
        for (size_t i = first; i < span.end; ++i)
            quads += static_cast<int>(commands[i]->getQuadCount());
        if (!span.merged && !_runs.empty() && !_runs.back().merged) {
            // Commands drawn the usual way join the run before them.
            _runs.back().end = span.end;
            _runs.back().quads += quads;
            vertex += quads * 4;
            first = span.end;
            continue;
        }
        Run run;
        run.first = first;
        run.end = span.end;
        run.merged = span.merged;
        run.firstVertex = vertex;
        run.quads = quads;
        run.textureCount = 0;
        if (run.merged)
            assignUnits(commands, run);
        vertex += run.quads * 4;
        _runs.push_back(run);
        first = span.end;
    }
    return _runs;
}

void MultiTextureQuadBatch::assignUnits(const std::vector<QuadCommand*>& commands, Run& run)
{
    // Units in the order the textures first appear (so a scene drawn again
    // finds its textures bound already), the unit of every vertex in the
    // stream.
    const size_t vertexEnd = static_cast<size_t>(run.firstVertex) + static_cast<size_t>(run.quads) * 4;
    if (_units.size() < vertexEnd)
        _units.resize(vertexEnd);
    _unitVertexEnd = vertexEnd;
    GLubyte* unitOf = _units.data() + run.firstVertex;
    run.textureCount = 0;
    for (size_t i = run.first; i < run.end; ++i) {
        const GLuint texture = commands[i]->getTextureID();
        const int index = static_cast<int>(std::find(run.textures, run.textures + run.textureCount, texture)
                                           - run.textures);
        // findRun holds a run to _maxUnits textures.
        if (index == run.textureCount)
            run.textures[run.textureCount++] = texture;
        const size_t count = static_cast<size_t>(commands[i]->getQuadCount()) * 4;
        std::fill(unitOf, unitOf + count, static_cast<GLubyte>(index));
        unitOf += count;
    }
}

bool MultiTextureQuadBatch::drawRun(const QuadCommand* head, const Run& run, ptrdiff_t firstIndex, GLuint quadVAO,
                                    GLuint vertexBuffer, GLuint indexBuffer)
{
    if (!setUpUnitStream(vertexBuffer, indexBuffer, quadVAO != 0))
        return false;
    GLProgram* program = programFor(run.textureCount);
    if (!program)
        return false;

    // The stream of the whole batch goes up once, at its first merged run.
    if (!_unitsUploaded) {
        ktGL.bindBuffer(GL_ARRAY_BUFFER, _unitBuffer);
        ktGL.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_unitVertexEnd), _units.data(), GL_STREAM_DRAW);
        _unitsUploaded = true;
    }
    if (_vao) {
        GL::bindVAO(_vao);
    } else {
        ktGL.bindBuffer(GL_ARRAY_BUFFER, _unitBuffer);
        GL::enableVertexAttribs(kQuadAttribs | (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD1));
        ktGL.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD1, 1, GL_UNSIGNED_BYTE, GL_FALSE, 1, nullptr);
    }
    ktGL.bindBuffer(GL_ARRAY_BUFFER, 0);

    GL::blendFunc(head->getBlendType().src, head->getBlendType().dst);
    program->use();
    program->setUniformsForBuiltins(head->getModelView());
    // Unit 0 last: the active unit ends where single-texture draws bind.
    for (int unit = run.textureCount - 1; unit >= 0; --unit)
        GL::bindTexture2DN(static_cast<GLuint>(unit), run.textures[unit]);

    ktGL.drawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quads * 6), GL_UNSIGNED_SHORT,
                      reinterpret_cast<const void*>(static_cast<intptr_t>(firstIndex * sizeof(GLushort))));

    // Back to the quad arrays for the single-texture draws that follow.
    if (_vao)
        GL::bindVAO(quadVAO);
    else
        GL::enableVertexAttribs(kQuadAttribs);
    return true;
}

} // namespace kite
