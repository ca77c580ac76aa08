/*
 * Keeps GL programs under string keys and builds the 27 default ones from a table of shader
 * sources. The first getInstance call creates the shared cache and fills it; each table row then
 * goes through initialisation, an attribute binding for one type, linking and the uniform lookup,
 * inside a GLCallStream::run closure. Two maps hold references: lookups read _programsByKey and
 * addGLProgram changes it, while _builtInByKey remembers the programs made here, so a replaced
 * default can be told apart. After a context loss the programs are rebuilt in place, so pointers
 * held elsewhere stay valid.
 */
#include "kite/renderer/GLProgramCache.h"

#include "kite/base/Configuration.h"
#include "kite/base/Macros.h"
#include "kite/platform/GLCallStream.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/ktShaders.h"

#include <cstdio>

namespace kite {

namespace {

GLProgramCache* s_sharedProgramCache = nullptr;

struct BuiltinProgram
{
    // The addresses of these constants are known without reading them, so the table does not
    // depend on when other translation units initialise. The values are read only when a program
    // is built.
    const char* const* key;
    const char* const* vertexSource;
    const char* const* fragmentSource;
    bool lit; // the light macros go in front of both sources
};

// The built-in programs, indexed by type. Pointers to the names, since the
// names are constants of other translation units.
const BuiltinProgram kBuiltinPrograms[] = {
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &ktPositionTextureColor_vert, &ktPositionTextureColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &ktPositionTextureColor_noMVP_vert, &ktPositionTextureColor_noMVP_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &ktPositionTextureColor_vert, &ktPositionTextureColorAlphaTest_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &ktPositionTextureColor_noMVP_vert, &ktPositionTextureColorAlphaTest_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR, &ktPositionColor_vert, &ktPositionColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, &ktPositionColorTextureAsPointsize_vert, &ktPositionColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &ktPositionTextureColor_noMVP_vert, &ktPositionColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE, &ktPositionTexture_vert, &ktPositionTexture_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &ktPositionTexture_uColor_vert, &ktPositionTexture_uColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &ktPositionTextureA8Color_vert, &ktPositionTextureA8Color_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_U_COLOR, &ktPosition_uColor_vert, &ktPosition_uColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &ktPositionColorLengthTexture_vert, &ktPositionColorLengthTexture_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &ktLabel_vert, &ktLabelDistanceFieldNormal_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &ktLabel_vert, &ktLabelDistanceFieldGlow_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_GRAYSCALE, &ktPositionTextureColor_noMVP_vert, &ktPositionTexture_GrayScale_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_NORMAL, &ktLabel_vert, &ktLabelNormal_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_OUTLINE, &ktLabel_vert, &ktLabelOutline_frag, false},
    {&GLProgram::SHADER_3D_POSITION, &kt3D_PositionTex_vert, &kt3D_Color_frag, false},
    {&GLProgram::SHADER_3D_POSITION_TEXTURE, &kt3D_PositionTex_vert, &kt3D_ColorTex_frag, false},
    {&GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &kt3D_SkinPositionTex_vert, &kt3D_ColorTex_frag, false},
    {&GLProgram::SHADER_3D_POSITION_NORMAL, &kt3D_PositionNormalTex_vert, &kt3D_ColorNormal_frag, true},
    {&GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, &kt3D_PositionNormalTex_vert, &kt3D_ColorNormalTex_frag, true},
    {&GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, &kt3D_SkinPositionNormalTex_vert, &kt3D_ColorNormalTex_frag, true},
    {&GLProgram::SHADER_3D_PARTICLE_TEXTURE, &kt3D_Particle_vert, &kt3D_Particle_tex_frag, false},
    {&GLProgram::SHADER_3D_PARTICLE_COLOR, &kt3D_Particle_vert, &kt3D_Particle_color_frag, false},
    {&GLProgram::SHADER_3D_SKYBOX, &kt3D_Skybox_vert, &kt3D_Skybox_frag, false},
    {&GLProgram::SHADER_3D_TERRAIN, &kt3D_Terrain_vert, &kt3D_Terrain_frag, false},
};

// A type number is a row's position in the table, so reordering rows changes what callers of
// loadDefaultGLProgram get and which row kPositionUColorType means.
constexpr int kBuiltinProgramCount = static_cast<int>(sizeof(kBuiltinPrograms) / sizeof(kBuiltinPrograms[0]));
// A new row needs a new entry in kLoadOrder too. With 28 rows and 27 listed values the last
// element would be 0: type 0 would come up twice and type 27 would never be loaded.
static_assert(kBuiltinProgramCount == 27, "one entry per built-in program type");

// Type 10 binds this extra name to location 0 before linking.
constexpr int kPositionUColorType = 10;

// The order in which loadDefaultGLPrograms builds the programs.
const int kLoadOrder[kBuiltinProgramCount] = {
    0,
    1,
    2,
    3,
    4,
    5,
    6,
    7,
    8,
    9,
    10,
    11,
    12,
    13,
    14,
    15,
    16,
    17,
    18,
    19,
    20,
    21,
    22,
    24,
    23,
    25,
    26,
};

} // namespace

GLProgramCache::GLProgramCache() = default;

GLProgramCache::~GLProgramCache()
{
    // A default program is normally in both maps with one reference for each, so each loop gives
    // back only its own map's share.
    for (auto& entry : _programsByKey)
        entry.second->release();
    _programsByKey.clear();
    for (auto& entry : _builtInByKey)
        entry.second->release();
    _builtInByKey.clear();
}

GLProgramCache* GLProgramCache::getInstance()
{
    if (!s_sharedProgramCache) {
        s_sharedProgramCache = new GLProgramCache();
        // The pointer is set before loading, so a getInstance call made during the load returns
        // this cache instead of starting a second one.
        s_sharedProgramCache->loadDefaultGLPrograms();
    }
    return s_sharedProgramCache;
}

void GLProgramCache::destroyInstance()
{
    GLProgramCache* cache = s_sharedProgramCache;
    // Cleared before the release, so from here on getInstance creates a new cache rather than
    // returning the one being released.
    s_sharedProgramCache = nullptr;
    KT_SAFE_RELEASE_NULL(cache);
}

void GLProgramCache::loadDefaultGLPrograms()
{
    // Every build asks the GL for names, statuses and locations: made on the
    // GL thread in one go, the whole set waits for it once, not once a query.
    GLCallStream::run([this] { loadDefaultGLProgramsHere(); });
}

void GLProgramCache::loadDefaultGLProgramsHere()
{
    for (int type : kLoadOrder) {
        const std::string key = *kBuiltinPrograms[type].key;
        // A key that is already taken keeps its program and nothing is built for it.
        if (_programsByKey.count(key))
            continue;
        auto* program = new GLProgram();
        // The result of the build is not reported, so a program that failed to compile or link is
        // stored as well and lookups return it.
        buildDefaultGLProgram(program, type);
        // The map keeps the construction reference.
        _programsByKey.emplace(key, program);
        program->retain();
        _builtInByKey.emplace(key, program);
    }
}

void GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type)
{
    // Valid types are 0 to 26; a null program or a type such as 27 is ignored without a message.
    if (!program || type < 0 || type >= kBuiltinProgramCount)
        return;
    // The closure holds a plain pointer and takes no reference, so the caller must keep the
    // program alive until it has run.
    GLCallStream::run([this, program, type] { buildDefaultGLProgram(program, type); });
}

void GLProgramCache::buildDefaultGLProgram(GLProgram* program, int type)
{
    const BuiltinProgram& builtin = kBuiltinPrograms[type];
    bool initialised;
    if (builtin.lit) {
        // initWithByteArrays puts the engine's header in front of what it gets, so the final order
        // is header, light macros, shader source. The joined strings must outlive that call, which
        // receives pointers into them.
        const std::string macros = getShaderMacrosForLight();
        const std::string vertexSource = macros + *builtin.vertexSource;
        const std::string fragmentSource = macros + *builtin.fragmentSource;
        initialised = program->initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str());
    } else {
        initialised = program->initWithByteArrays(*builtin.vertexSource, *builtin.fragmentSource);
    }
    if (!initialised)
        return;

    // The binding needs the GL program that initialisation created and takes effect only at the
    // next link, so it must stay between the two.
    if (type == kPositionUColorType)
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);

    // Uniform locations exist only in a successfully linked program.
    if (program->link())
        program->updateUniforms();
}

void GLProgramCache::reloadDefaultGLPrograms()
{
    GLCallStream::run([this] { reloadDefaultGLProgramsHere(); });
}

void GLProgramCache::reloadDefaultGLProgramsHere()
{
    for (int type = 0; type < kBuiltinProgramCount; ++type) {
        GLProgram* program = getGLProgram(*kBuiltinPrograms[type].key);
        // addGLProgram with a null program can have removed the key.
        if (!program)
            continue;
        // The old GL objects went with the old context: forget, then rebuild.
        // Holders of the program see the new tables through its link count.
        program->reset();
        buildDefaultGLProgram(program, type);
    }
}

// Returns a borrowed pointer without retaining it, or null for an unknown key.
GLProgram* GLProgramCache::getGLProgram(const std::string& key)
{
    auto it = _programsByKey.find(key);
    return it != _programsByKey.end() ? it->second : nullptr;
}

// Returns the default program only while its key still leads to it. After addGLProgram(custom,
// key), getGLProgram gives custom and this gives null. The reference kept in _builtInByKey
// prevents a new object from reusing the old address and matching by accident.
GLProgram* GLProgramCache::getBuiltInGLProgram(const std::string& key)
{
    auto it = _builtInByKey.find(key);
    if (it == _builtInByKey.end())
        return nullptr;
    GLProgram* stored = getGLProgram(key);
    return stored == it->second ? stored : nullptr;
}

// Puts a program under a key, replacing what was there; a null program just removes the key. The
// cache takes its own reference and the caller keeps theirs.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    auto it = _programsByKey.find(key);
    if (it != _programsByKey.end()) {
        // Storing the same program again must not reach the release below, which could drop its
        // last reference before the retain.
        if (it->second == program)
            return;
        GLProgram* old = it->second;
        _programsByKey.erase(it);
        old->release();
    }
    if (program) {
        program->retain();
        _programsByKey.emplace(key, program);
    }
}

std::string GLProgramCache::getShaderMacrosForLight() const
{
    const Configuration* configuration = Configuration::getInstance();
    // The fixed text takes 98 characters and three ints at most 11 each, so 131 plus the
    // terminator fits in 256.
    char text[256];
    snprintf(text, sizeof(text),
             "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n"
             "\n#define MAX_POINT_LIGHT_NUM %d \n"
             "\n#define MAX_SPOT_LIGHT_NUM %d \n",
             configuration->getMaxSupportDirLightInShader(), configuration->getMaxSupportPointLightInShader(),
             configuration->getMaxSupportSpotLightInShader());
    return text;
}

} // namespace kite
