/*
 * Builds a GL program from two shader sources and feeds its uniforms. The order is compile, link,
 * then updateUniforms: linking fixes the attribute locations and fills the name tables, and
 * updateUniforms finds the built-in locations and sets the samplers. At draw time use comes first,
 * then setUniformsForBuiltins, which computes just the built-ins the shaders use. The uniform
 * setters share a cache of the bytes last sent to each location and skip the GL call when nothing
 * changed. Steps that ask the GL for answers run inside GLCallStream::run.
 */
#include "kite/renderer/GLProgram.h"

#include "kite/renderer/RendererContext.h"
#include "kite/math/Mat4.h"
#include "kite/platform/FileUtils.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/ktGLStateCache.h"
#include "kite/platform/GLCallStream.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>

namespace kite {

// These pointers must stay initialised from plain literals. DeprecatedProgramNames.cpp copies them
// while statics are being set up, and a value computed at run time might not be there yet.
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* const GLProgram::SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* const GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* const GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* const GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* const GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
const char* const GLProgram::SHADER_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
const char* const GLProgram::SHADER_3D_PARTICLE_COLOR = "Shader3DParticleColor";
const char* const GLProgram::SHADER_3D_SKYBOX = "Shader3DSkybox";
const char* const GLProgram::SHADER_3D_TERRAIN = "Shader3DTerrain";

// The KT_ prefix matters: parseUniforms leaves out names that start with it. KT_AmbientColor and
// KT_alpha_value are not declared in kUniformHeader, so a shader that uses them has to declare
// them itself.
const char* const GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "KT_AmbientColor";
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "KT_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "KT_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "KT_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "KT_NormalMatrix";
const char* const GLProgram::UNIFORM_NAME_TIME = "KT_Time";
const char* const GLProgram::UNIFORM_NAME_SIN_TIME = "KT_SinTime";
const char* const GLProgram::UNIFORM_NAME_COS_TIME = "KT_CosTime";
const char* const GLProgram::UNIFORM_NAME_RANDOM01 = "KT_Random01";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "KT_Texture0";
const char* const GLProgram::UNIFORM_NAME_SAMPLER1 = "KT_Texture1";
const char* const GLProgram::UNIFORM_NAME_SAMPLER2 = "KT_Texture2";
const char* const GLProgram::UNIFORM_NAME_SAMPLER3 = "KT_Texture3";
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "KT_alpha_value";

const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
// The two blend names have no entry in attributeBindings, so the linker picks their locations
// unless bindAttribLocation is called before link.
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

namespace {

// These go in front of the uniform header and the shader's own text, so they set the default
// precision for both. GLSL ES fragment shaders have no default precision for float, so without
// this line a plain float there would not compile.
const char kVertexPrecision[] = "precision highp float;\n precision highp int;\n";
const char kFragmentPrecision[] = "precision mediump float;\n precision mediump int;\n";

// Declares the built-in uniforms for every source.
const char kUniformHeader[] = "uniform mat4 KT_PMatrix;\n"
                              "uniform mat4 KT_MVMatrix;\n"
                              "uniform mat4 KT_MVPMatrix;\n"
                              "uniform mat3 KT_NormalMatrix;\n"
                              "uniform vec4 KT_Time;\n"
                              "uniform vec4 KT_SinTime;\n"
                              "uniform vec4 KT_CosTime;\n"
                              "uniform vec4 KT_Random01;\n"
                              "uniform sampler2D KT_Texture0;\n"
                              "uniform sampler2D KT_Texture1;\n"
                              "uniform sampler2D KT_Texture2;\n"
                              "uniform sampler2D KT_Texture3;\n"
                              "//KT INCLUDES END\n\n";

// One row of the fixed name-to-location table that is applied before each link.
struct AttributeBinding
{
    const char* name;
    GLuint location;
};

// The fixed attribute locations, in binding order; built once.
const std::vector<AttributeBinding>& attributeBindings()
{
    // The vector starts empty and call_once fills it on the first request, so threads arriving
    // together wait for one filling and then read a table that no longer changes.
    static std::vector<AttributeBinding> s_bindings;
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        s_bindings = {
            {GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::VERTEX_ATTRIB_POSITION},
            {GLProgram::ATTRIBUTE_NAME_COLOR, GLProgram::VERTEX_ATTRIB_COLOR},
            {GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::VERTEX_ATTRIB_TEX_COORD},
            {GLProgram::ATTRIBUTE_NAME_TEX_COORD1, GLProgram::VERTEX_ATTRIB_TEX_COORD1},
            {GLProgram::ATTRIBUTE_NAME_TEX_COORD2, GLProgram::VERTEX_ATTRIB_TEX_COORD2},
            {GLProgram::ATTRIBUTE_NAME_TEX_COORD3, GLProgram::VERTEX_ATTRIB_TEX_COORD3},
            {GLProgram::ATTRIBUTE_NAME_NORMAL, GLProgram::VERTEX_ATTRIB_NORMAL},
        };
    });
    return s_bindings;
}

} // namespace

// Makes no GL call: name 0 means no program yet. The renderer context current at this moment is
// kept, and setUniformsForBuiltins later takes its matrices and frame count from it, so a context
// must be current before a program is constructed.
GLProgram::GLProgram()
    : _glProgramName(0)
    , _vertexShaderName(0)
    , _fragmentShaderName(0)
    , _builtinFlags {}
    , _context(RendererContext::current())
    , _linkCount(0)
{
    // -1: no built-in uniform is known until updateUniforms looks them up.
    for (GLint& location : _builtinUniformLocations)
        location = -1;
}

// After reset the names are 0, so destroying the program then deletes nothing in the GL.
GLProgram::~GLProgram()
{
    deleteShaders();
    if (_glProgramName)
        GL::deleteProgram(_glProgramName);
    _uniformValueCache.clear();
    _uniformsByName.clear();
    _attributesByName.clear();
}

// Returns an autoreleased program, which the caller must retain to keep, or null when compiling or
// linking fails. On failure autorelease has not been called yet, so the object can be deleted
// directly.
GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    auto* program = new GLProgram();
    if (program->build(vShaderByteArray, fShaderByteArray)) {
        program->autorelease();
        return program;
    }
    delete program;
    return nullptr;
}

// Has the same ownership and null result as createWithByteArrays, but calls the steps one by one,
// because the files are read before any GL work begins.
GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename)
{
    auto* program = new GLProgram();
    if (program->initWithFilenames(vShaderFilename, fShaderFilename) && program->link()) {
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    delete program;
    return nullptr;
}

bool GLProgram::build(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    bool built = false;
    // Wraps all three steps in one run, so their queries are asked together. The result comes back
    // through a captured local that is read right after, so this relies on run returning only when
    // the lambda has finished. The && stops at the first failure, and the uniforms are looked up
    // only in a linked program.
    GLCallStream::run([&] {
        built = initWithByteArrays(vShaderByteArray, fShaderByteArray) && link();
        if (built)
            updateUniforms();
    });
    return built;
}

// The GL's names, statuses and locations are answers: asked on the GL thread
// in one go (where calls are queued), a build waits for it once a step, not
// once a query.
bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    bool made = false;
    GLCallStream::run([&] { made = initWithByteArraysHere(vShaderByteArray, fShaderByteArray); });
    return made;
}

// Compiles and attaches what it is given; a null source skips that stage and is not a failure
// here. When a compile fails, the program and shader names are kept, so the shader logs can still
// be read; the destructor or the next initialisation deletes them.
bool GLProgram::initWithByteArraysHere(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    // A second initialisation replaces the GL objects of the first.
    deleteShaders();
    if (_glProgramName) {
        GL::deleteProgram(_glProgramName);
        _glProgramName = 0;
    }

    _glProgramName = ktGL.createProgram();

    if (vShaderByteArray && !compileShader(&_vertexShaderName, GL_VERTEX_SHADER, vShaderByteArray))
        return false;
    if (fShaderByteArray && !compileShader(&_fragmentShaderName, GL_FRAGMENT_SHADER, fShaderByteArray))
        return false;

    if (_vertexShaderName)
        ktGL.attachShader(_glProgramName, _vertexShaderName);
    if (_fragmentShaderName)
        ktGL.attachShader(_glProgramName, _fragmentShaderName);

    // The cache is keyed by location, and locations in the new program have nothing to do with the
    // old ones. An entry left from before could match the first value sent and suppress an upload
    // the new program needs.
    _uniformValueCache.clear();
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename)
{
    std::string vertexSource;
    std::string fragmentSource;
    // Without a FileUtils both sources stay empty, and the check below reports the failure.
    if (FileUtils* fileUtils = FileUtils::getInstance()) {
        vertexSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(vShaderFilename));
        fragmentSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(fShaderFilename));
    }
    // An unreadable (or empty) file is a failure in itself: the GL would
    // accept an empty source behind the header and fail only at link time,
    // if at all.
    if (vertexSource.empty() || fragmentSource.empty())
        return false;
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str());
}

// Stores the shader name in the caller's field before compiling, so that after a failure shaderLog
// can still ask the GL what went wrong.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source)
{
    if (!source)
        return false;

    *shader = ktGL.createShader(type);
    // The GL joins the strings in this order. GLSL wants a #version directive ahead of all other
    // code, so the shader's own text cannot carry one.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
        kUniformHeader,
        source,
    };
    // The null length array tells the GL that each of the three strings ends with a NUL.
    ktGL.shaderSource(*shader, 3, sources, nullptr);
    ktGL.compileShader(*shader);

    GLint status = GL_FALSE;
    ktGL.getShaderiv(*shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

// A binding takes effect at the next link, so this must run before linkProgram. Names the shader
// does not have are allowed. Code such as setBatchVertexPointers relies on these locations being
// the same in each program.
void GLProgram::bindPredefinedVertexAttribs()
{
    for (const AttributeBinding& binding : attributeBindings())
        ktGL.bindAttribLocation(_glProgramName, binding.location, binding.name);
}

bool GLProgram::link()
{
    bool linked = false;
    GLCallStream::run([&] { linked = linkHere(); });
    return linked;
}

// Needs a program object from an earlier initialisation and returns false without one. A failed
// link empties both name tables, so lookups do not find entries of an earlier link.
bool GLProgram::linkHere()
{
    if (!_glProgramName)
        return false;

    bindPredefinedVertexAttribs();
    ktGL.linkProgram(_glProgramName);

    GLint status = GL_FALSE;
    ktGL.getProgramiv(_glProgramName, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        parseVertexAttribs();
        parseUniforms();
    } else {
        _attributesByName.clear();
        _uniformsByName.clear();
    }

    // The linked program no longer needs the shader objects; while attached they are only marked
    // for deletion. Their names become 0 here, also after a failed link, so the shader logs come
    // back empty from now on and must be read before linking.
    deleteShaders();
    // Counts attempts, failed ones included; a call without a program object returned earlier and
    // is not counted.
    ++_linkCount;
    return status == GL_TRUE;
}

void GLProgram::parseVertexAttribs()
{
    _attributesByName.clear();

    GLint activeAttributes = 0;
    GLint maxLength = 0;
    ktGL.getProgramiv(_glProgramName, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0)
        return;
    ktGL.getProgramiv(_glProgramName, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength <= 0)
        return;

    // The GL's maximum counts the terminator while the returned length does not, so writing at
    // name[length] stays in bounds. For a_position the length is 10, the maximum at least 11 and
    // the buffer at least 12.
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1);
    for (GLint i = 0; i < activeAttributes; ++i) {
        GLsizei length = 0;
        VertexAttrib attribute {};
        ktGL.getActiveAttrib(_glProgramName, static_cast<GLuint>(i), maxLength, &length,
                             &attribute.size, &attribute.type, name.data());
        name[static_cast<size_t>(length)] = '\0';
        attribute.name = std::string(name.data());
        // The loop index numbers the active attributes and is not a location, so the location is
        // asked by name. An answer of -1 would be stored as the largest GLuint.
        attribute.index = static_cast<GLuint>(getAttribLocation(attribute.name));
        _attributesByName[attribute.name] = attribute;
    }
}

// Fills the table of the shader's own uniforms, which getUniform reads. Those the linker dropped
// as unused are not reported by the GL and so are missing from it.
void GLProgram::parseUniforms()
{
    _uniformsByName.clear();

    GLint activeUniforms = 0;
    GLint maxLength = 0;
    ktGL.getProgramiv(_glProgramName, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms <= 0)
        return;
    ktGL.getProgramiv(_glProgramName, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength <= 0)
        return;

    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1);
    for (GLint i = 0; i < activeUniforms; ++i) {
        GLsizei length = 0;
        Uniform uniform {};
        ktGL.getActiveUniform(_glProgramName, static_cast<GLuint>(i), maxLength, &length,
                              &uniform.size, &uniform.type, name.data());
        name[static_cast<size_t>(length)] = '\0';
        std::string uniformName(name.data());

        // The built-ins have their own table.
        if (uniformName.compare(0, 3, "KT_") == 0)
            continue;

        // An array comes back as "name[0]": keep it under its bare name.
        const size_t bracket = uniformName.rfind('[');
        if (bracket != std::string::npos)
            uniformName.erase(bracket);

        uniform.name = uniformName;
        uniform.location = getUniformLocation(uniformName);
        // Reads and drops a recorded GL error, so that it does not turn up at a later, unrelated
        // check.
        ktGL.getError();
        _uniformsByName[uniformName] = uniform;
    }
}

// Zeroing the names makes a second call harmless, which matters because initialisation, link and
// the destructor all come through here.
void GLProgram::deleteShaders()
{
    if (_vertexShaderName) {
        ktGL.deleteShader(_vertexShaderName);
        _vertexShaderName = 0;
    }
    if (_fragmentShaderName) {
        ktGL.deleteShader(_fragmentShaderName);
        _fragmentShaderName = 0;
    }
}

void GLProgram::updateUniforms()
{
    GLCallStream::run([this] { updateUniformsHere(); });
}

// Needs a linked program. It leaves that program in use, because setting the samplers requires it.
void GLProgram::updateUniformsHere()
{
    // The position in this list is the index into _builtinUniformLocations, so the order must
    // follow the UNIFORM_ constants. A new constant needs its name at the same place.
    static const char* const kBuiltinNames[UNIFORM_MAX] = {
        UNIFORM_NAME_AMBIENT_COLOR,
        UNIFORM_NAME_P_MATRIX,
        UNIFORM_NAME_MV_MATRIX,
        UNIFORM_NAME_MVP_MATRIX,
        UNIFORM_NAME_NORMAL_MATRIX,
        UNIFORM_NAME_TIME,
        UNIFORM_NAME_SIN_TIME,
        UNIFORM_NAME_COS_TIME,
        UNIFORM_NAME_RANDOM01,
        UNIFORM_NAME_SAMPLER0,
        UNIFORM_NAME_SAMPLER1,
        UNIFORM_NAME_SAMPLER2,
        UNIFORM_NAME_SAMPLER3,
    };
    for (int i = 0; i < UNIFORM_MAX; ++i)
        _builtinUniformLocations[i] = ktGL.getUniformLocation(_glProgramName, kBuiltinNames[i]);

    // The header declares these uniforms in every source, but the linker drops the unused ones and
    // their location is -1. A shader that reads only KT_MVPMatrix thus costs one matrix product
    // per draw, with no inverse and no time or random values.
    _builtinFlags.projectionUsed = _builtinUniformLocations[UNIFORM_P_MATRIX] != -1;
    _builtinFlags.mvUsed = _builtinUniformLocations[UNIFORM_MV_MATRIX] != -1;
    _builtinFlags.mvpUsed = _builtinUniformLocations[UNIFORM_MVP_MATRIX] != -1;
    _builtinFlags.normalMatrixUsed = _builtinUniformLocations[UNIFORM_NORMAL_MATRIX] != -1;
    _builtinFlags.timeUsed = _builtinUniformLocations[UNIFORM_TIME] != -1
        || _builtinUniformLocations[UNIFORM_SIN_TIME] != -1
        || _builtinUniformLocations[UNIFORM_COS_TIME] != -1;
    _builtinFlags.randomUsed = _builtinUniformLocations[UNIFORM_RANDOM01] != -1;

    // glUniform writes to the program in use, so this has to come before the samplers are set.
    use();

    // Ties each sampler to the texture unit of its number, for example KT_Texture2 to unit 2. This
    // needs the four sampler constants to be consecutive.
    for (int unit = 0; unit < 4; ++unit) {
        const GLint location = _builtinUniformLocations[UNIFORM_SAMPLER0 + unit];
        if (location != -1)
            setUniformLocationWith1i(location, unit);
    }
}

void GLProgram::use()
{
    GL::useProgram(_glProgramName);
}

// Finds the shader's own uniforms, arrays under their bare name; a KT_ name gives null. The
// pointer leads into the table, which link clears, so do not keep it across a link.
Uniform* GLProgram::getUniform(const std::string& name)
{
    auto it = _uniformsByName.find(name);
    return it != _uniformsByName.end() ? &it->second : nullptr;
}

// Null when the linked program has no such active attribute. As with getUniform, the pointer does
// not outlive the next link.
VertexAttrib* GLProgram::getVertexAttrib(const std::string& name)
{
    auto it = _attributesByName.find(name);
    return it != _attributesByName.end() ? &it->second : nullptr;
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const
{
    return ktGL.getAttribLocation(_glProgramName, attributeName.c_str());
}

GLint GLProgram::getUniformLocation(const std::string& attributeName) const
{
    return ktGL.getUniformLocation(_glProgramName, attributeName.c_str());
}

// A null name gives -1, the GL's own answer for an unknown uniform, and the setters ignore that
// location. Unlike getUniform, this finds KT_ names too.
GLint GLProgram::getUniformLocationForName(const char* name) const
{
    if (!name)
        return -1;
    return ktGL.getUniformLocation(_glProgramName, name);
}

// Call it between initialisation and link, as it has no effect on a program already linked. link
// binds the predefined names afterwards, so for those the fixed location wins.
void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const
{
    ktGL.bindAttribLocation(_glProgramName, index, attributeName.c_str());
}

std::string GLProgram::shaderLog(GLuint shader) const
{
    // No shader (never compiled, or deleted by link): no log.
    if (!shader)
        return std::string();
    GLint length = 0;
    ktGL.getShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length < 1)
        return std::string();
    // The buffer is zero-filled and one longer than the GL may write, so the text is terminated
    // even if the GL writes nothing.
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    ktGL.getShaderInfoLog(shader, length, &written, text.data());
    return std::string(text.data());
}

std::string GLProgram::getVertexShaderLog() const
{
    return shaderLog(_vertexShaderName);
}

std::string GLProgram::getFragmentShaderLog() const
{
    return shaderLog(_fragmentShaderName);
}

// Uses the model-view on top of the context's stack, for callers that do not carry a matrix of
// their own as BatchCommand does.
void GLProgram::setUniformsForBuiltins()
{
    setUniformsForBuiltins(_context->getMatrixStacks().getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW));
}

// The program must already be in use, as in BatchCommand::execute. Values whose bytes have not
// changed since the last call are not sent again.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView)
{
    const Mat4& projection = _context->getMatrixStacks().getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);

    if (_builtinFlags.projectionUsed)
        setUniformLocationWithMatrix4fv(_builtinUniformLocations[UNIFORM_P_MATRIX], projection.m, 1);

    if (_builtinFlags.mvUsed)
        setUniformLocationWithMatrix4fv(_builtinUniformLocations[UNIFORM_MV_MATRIX], modelView.m, 1);

    if (_builtinFlags.mvpUsed) {
        // With column vectors the right-hand matrix acts first: model-view, then projection.
        const Mat4 mvp = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtinUniformLocations[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }

    if (_builtinFlags.normalMatrixUsed) {
        // Inverse transpose of the model-view without its translation.
        Mat4 mv = modelView;
        // Matrices are stored by columns, so elements 12 to 14 are the translation, which must not
        // move a direction. The inverse transpose keeps normals perpendicular under uneven
        // scaling: a scale of 2 along x becomes 0.5 for the normal's x.
        mv.m[12] = mv.m[13] = mv.m[14] = 0.0f;
        mv = mv.getInversed();
        mv.transpose();
        // Takes the upper-left 3x3 column by column, passing over elements 3, 7 and 11, the bottom
        // row of the 4x4.
        const GLfloat normal[9] = {
            mv.m[0],
            mv.m[1],
            mv.m[2],
            mv.m[4],
            mv.m[5],
            mv.m[6],
            mv.m[8],
            mv.m[9],
            mv.m[10],
        };
        setUniformLocationWithMatrix3fv(_builtinUniformLocations[UNIFORM_NORMAL_MATRIX], normal, 1);
    }

    if (_builtinFlags.timeUsed) {
        // Animation time advances with the frames drawn, not with the clock.
        const float time = static_cast<float>(_context->getTotalFrames() * _context->getAnimationInterval());
        // For example, 120 frames at an interval of 1/60 make time 2, and KT_Time becomes (0.2, 2,
        // 4, 8).
        setUniformLocationWith4f(_builtinUniformLocations[UNIFORM_TIME], time / 10.0f, time, time * 2.0f,
                                 time * 4.0f);
        setUniformLocationWith4f(_builtinUniformLocations[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f,
                                 time / 2.0f, std::sin(time));
        setUniformLocationWith4f(_builtinUniformLocations[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f,
                                 time / 2.0f, std::cos(time));
    }

    if (_builtinFlags.randomUsed) {
        // The divisor is 2 to the power 31. Where RAND_MAX is 2147483647 the results run from 0 to
        // 1, and 1 itself can occur, because the largest values round up when converted to float.
        constexpr float kScale = 1.0f / 2147483648.0f;
        const float r0 = static_cast<float>(rand()) * kScale;
        const float r1 = static_cast<float>(rand()) * kScale;
        const float r2 = static_cast<float>(rand()) * kScale;
        const float r3 = static_cast<float>(rand()) * kScale;
        setUniformLocationWith4f(_builtinUniformLocations[UNIFORM_RANDOM01], r0, r1, r2, r3);
    }
}

// Forgets the GL names without deleting them, for when the objects are already gone with their
// context; called while they still exist, it would leak them. The built-in flags stay set, but
// with locations of -1 the setters send nothing until updateUniforms runs again.
void GLProgram::reset()
{
    _glProgramName = 0;
    _vertexShaderName = 0;
    _fragmentShaderName = 0;
    // -1, not 0: location 0 is a real location, and nothing may reach it
    // before the program is loaded again.
    for (GLint& location : _builtinUniformLocations)
        location = -1;
    _uniformValueCache.clear();
}

std::string GLProgram::getDescription() const
{
    char text[160];
    snprintf(text, sizeof(text), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
             reinterpret_cast<size_t>(this), static_cast<int>(_glProgramName),
             static_cast<int>(_vertexShaderName), static_cast<int>(_fragmentShaderName));
    return text;
}

// Tells a setter whether it must call the GL, and records the new bytes when it says yes. A
// negative location, null data or a size of zero gives false. The record is right only while
// uniforms are written through these setters; a direct ktGL.uniform call would leave it stale.
bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, size_t bytes)
{
    if (location < 0 || !data || bytes == 0)
        return false;

    auto it = _uniformValueCache.find(location);
    if (it == _uniformValueCache.end()) {
        const auto* bytesIn = static_cast<const uint8_t*>(data);
        _uniformValueCache.emplace(location, std::vector<uint8_t>(bytesIn, bytesIn + bytes));
        return true;
    }

    std::vector<uint8_t>& stored = it->second;
    // A shorter value touches only the front of the record. After two vec4 (32 bytes), sending one
    // vec4 compares and replaces 16 bytes; the other 16 still describe the second element, which
    // the GL has kept as well.
    if (stored.size() >= bytes) {
        // The comparison is of bytes, not numbers: 0.0 and -0.0 differ and cause an upload.
        if (memcmp(stored.data(), data, bytes) == 0)
            return false;
        memcpy(stored.data(), data, bytes);
        return true;
    }

    // A longer value than any sent before: it counts as changed.
    stored.resize(bytes);
    memcpy(stored.data(), data, bytes);
    return true;
}

// This and the setters below need the program to be in use: the cache records the value for this
// program, while the GL writes it to the current one.
void GLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (updateUniformLocation(location, &i1, sizeof(i1)))
        ktGL.uniform1i(location, i1);
}

// The size is bytes per element times the count, so three ivec2 are 4 * 2 * 3 = 24 bytes. A count
// of zero makes no GL call.
void GLProgram::setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(GLint) * 2 * numberOfArrays))
        ktGL.uniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(GLint) * 3 * numberOfArrays))
        ktGL.uniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(GLint) * 4 * numberOfArrays))
        ktGL.uniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformLocation(location, &f1, sizeof(f1)))
        ktGL.uniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    // Packed into an array so that the components are compared as one block; a change in one sends
    // them all.
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        ktGL.uniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3)
{
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        ktGL.uniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        ktGL.uniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * numberOfArrays))
        ktGL.uniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays))
        ktGL.uniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

// Shares its cache entry with setUniformLocationWith4f: the same four floats sent through either
// one are not sent again through the other.
void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
        ktGL.uniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices)
{
    // A 2x2 matrix is 4 floats, 16 bytes. OpenGL ES 2 accepts only GL_FALSE for transpose, so
    // matrices must arrive in column order.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 4 * numberOfMatrices))
        ktGL.uniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices)
{
    // Expects 9 tightly packed floats (36 bytes) a matrix, as setUniformsForBuiltins prepares
    // them; a Mat4's array does not fit.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices))
        ktGL.uniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices)
{
    // Each matrix is 64 bytes, so an array of three compares 192 bytes, and a change in one of
    // them uploads all three.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices))
        ktGL.uniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

} // namespace kite
