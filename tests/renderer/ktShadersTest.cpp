// The built-in shader texts: the skinning and lighting code is written once
// in the shader folder and still reaches, linked and drawing, every program
// that uses it; the generator that embeds the texts refuses broken inputs
// with a message naming the file and line, and leaves no output behind.

#include "kite/renderer/ktShaders.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/ktGLStateCache.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace kite;
namespace fs = std::filesystem;

namespace {

using ktShadersPixel = std::array<uint8_t, 4>;

// The tests read the shader sources and run the generator from the source tree, two levels above
// the test data folder. These three constants are initialised in order, each built from one above
// it, so kSourceRoot must stay first.
const fs::path kSourceRoot = fs::path(KITE_TEST_DATA_DIR) / ".." / "..";
const fs::path kShaderDir = kSourceRoot / "kite" / "renderer" / "shaders";
const fs::path kGenerator = kSourceRoot / "tools" / "gen_shaders.py";

// Binary mode keeps line ends as they are. A file that can't be opened gives an empty string, so
// the caller's checks fail instead of this function.
std::string ktShadersReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// ---- the shared pieces ----------------------------------------------------------------------------------

TEST(ktShadersTest, SharedPiecesAreWrittenOnceAndReachEveryUser)
{
    // A marker includes the return type or qualifier, so it matches the definition and not the
    // calls. `users` are the finished texts that must contain the piece.
    struct Piece
    {
        const char* marker;
        const char* file; // the one file under the shader folder holding it
        std::vector<const char*> users;
    };
    const Piece pieces[] = {
        {"void skinningRows(", "include/skinning.glsl", {kt3D_SkinPositionTex_vert, kt3D_SkinPositionNormalTex_vert}},
        {"void passLightVectors(", "include/lightVectors.glsl", {kt3D_PositionNormalTex_vert, kt3D_SkinPositionNormalTex_vert}},
        {"vec4 lightColor()", "include/lighting.glsl", {kt3D_ColorNormal_frag, kt3D_ColorNormalTex_frag}},
        // The varyings both lit stages must declare alike.
        {"varying vec3 v_vertexToPointLightDirection[", "include/lightVaryings.glsl", {kt3D_PositionNormalTex_vert, kt3D_SkinPositionNormalTex_vert, kt3D_ColorNormal_frag, kt3D_ColorNormalTex_frag}},
    };

    // Maps each path relative to the shader folder to its contents. `generic_string` gives forward
    // slashes, as in the `file` entries above.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kShaderDir))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), kShaderDir).generic_string()] = ktShadersReadFile(entry.path());
    // Stops with the folder's name if the path is wrong or nearly empty, before the comparisons
    // below fail less clearly.
    ASSERT_GT(files.size(), 20u) << kShaderDir;

    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.marker);
        // A file is added once for each occurrence, so a piece written twice in one file fails
        // just like one copied to a second file.
        std::vector<std::string> holders;
        for (const auto& file : files)
            for (size_t i = 0; i < count(file.second, piece.marker); ++i)
                holders.push_back(file.first);
        EXPECT_EQ(std::vector<std::string> {piece.file}, holders);
        // Exactly one copy per text: none means the include was lost, and two would define the
        // same thing twice in one shader.
        for (const char* text : piece.users)
            EXPECT_EQ(1u, count(text, piece.marker)) << text;
    }
}

TEST(ktShadersTest, NoDirectiveOfTheGeneratorIsLeftInAText)
{
    // This list is kept by hand; a new built-in text is checked here once it has been added.
    const char* const texts[] = {
        ktPositionTextureColor_vert,
        ktPositionTextureColor_frag,
        ktPositionTextureColor_noMVP_vert,
        ktPositionTextureColorAlphaTest_frag,
        ktPositionColor_vert,
        ktPositionColor_frag,
        ktPositionColorTextureAsPointsize_vert,
        ktPositionTexture_vert,
        ktPositionTexture_frag,
        ktPositionTexture_uColor_frag,
        ktPositionTextureA8Color_frag,
        ktPosition_uColor_vert,
        ktPositionColorLengthTexture_vert,
        ktPositionColorLengthTexture_frag,
        ktLabelNormal_frag,
        ktLabelOutline_frag,
        ktLabelDistanceFieldNormal_frag,
        ktLabelDistanceFieldGlow_frag,
        ktPositionTexture_GrayScale_frag,
        kt3D_PositionTex_vert,
        kt3D_SkinPositionTex_vert,
        kt3D_Color_frag,
        kt3D_ColorTex_frag,
        kt3D_PositionNormalTex_vert,
        kt3D_SkinPositionNormalTex_vert,
        kt3D_ColorNormal_frag,
        kt3D_ColorNormalTex_frag,
        kt3D_Particle_vert,
        kt3D_Particle_tex_frag,
        kt3D_Particle_color_frag,
        kt3D_Skybox_vert,
        kt3D_Skybox_frag,
        kt3D_Terrain_vert,
        kt3D_Terrain_frag,
    };
    for (const char* text : texts) {
        // Must stop the test, because `strstr` on a null pointer is undefined.
        ASSERT_NE(nullptr, text);
        EXPECT_NE(nullptr, std::strstr(text, "void main()")) << text;
        // Standard GLSL ES has no #include, so a directive left in would reach the shader compiler
        // and break the program.
        EXPECT_EQ(nullptr, std::strstr(text, "#include")) << text;
    }
}

// ---- skinned programs draw ------------------------------------------------------------------------------

class ktShadersDrawTest : public GLTestFixture
{
protected:
    AutoreleasePool _pool {"ktShadersDrawTest"};
};

// A quad over the left half of clip space, skinned by one constant joint
// choice, read back at four columns. Joints: 0 stays, 1 turns half round
// the y axis (the quad moves right and faces away from the light), 2 moves
// one to the right. Lit: ambient 0.2 plus a red 0.6 light shining along -z.
TEST_F(ktShadersDrawTest, SkinnedProgramsMoveAndLightTheMesh)
{
    const ktShadersPixel black {0, 0, 0, 255};
    // Facing the light, red gets 0.2 + 0.6 = 0.8, or 204 of 255, while green and blue keep the
    // ambient 0.2, or 51. Turned away, all three stay at 51.
    const ktShadersPixel lit {204, 51, 51, 255};
    const ktShadersPixel ambient {51, 51, 51, 255};
    const ktShadersPixel green {0, 255, 0, 255};
    // All four vertices get the same `indices` and `weights`, so the quad moves as one rigid
    // piece.
    struct Case
    {
        const char* key;
        std::array<float, 4> indices, weights;
        std::array<ktShadersPixel, 4> expected; // at clip x -0.75, -0.25, 0.25, 0.75
    };
    // Third row traced: half of "one to the right" plus half of "stay" shifts x by 0.5, so the
    // quad covers -0.5 to 0.5 and fills the two middle columns. In the second row x becomes -x, so
    // -1 to 0 turns into 0 to 1.
    const Case cases[] = {
        {"Shader3DSkinPositionNormalTexture", {0, 0, 0, 0}, {1, 0, 0, 0}, {lit, lit, black, black}},
        {"Shader3DSkinPositionNormalTexture", {1, 0, 0, 0}, {1, 0, 0, 0}, {black, black, ambient, ambient}},
        // Half of joint 2 and half of joint 0: half a step to the right.
        {"Shader3DSkinPositionNormalTexture", {2, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {black, lit, lit, black}},
        {"Shader3DSkinPositionTexture", {2, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {black, green, green, black}},
        // A joint with no weight counts for nothing, whatever it is.
        {"Shader3DSkinPositionTexture", {0, 1, 2, 1}, {1, 0, 0, 0}, {green, green, black, black}},
    };

    // Joint rows: identity, half turn about y, one to the right.
    std::vector<GLfloat> palette(180 * 4, 0.0f);
    // A joint takes twelve floats: three rows of four, with the translation last. The row {1, 0,
    // 0, 1} gives x + 1. The palette's 180 rows have room for 60 joints; those after the third
    // stay zero.
    const GLfloat joints[3][12] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
        {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0},
        {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0},
    };
    // Joint j starts at float j * 12, so joint 2 begins at 24, which is row 6.
    for (int j = 0; j < 3; ++j)
        std::copy(joints[j], joints[j] + 12, palette.begin() + j * 12);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2D(texture);
    // One white texel leaves the colour it is multiplied with unchanged, whatever the texture
    // coordinates are.
    const GLubyte white[] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter needs mipmaps. With just level 0 loaded the texture would be
    // incomplete and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Corners in strip order: bottom left, bottom right, top left, top right, with x from -1 to 0.
    const GLfloat positions[] = {-1, -1, 0, 0, -1, 0, -1, 1, 0, 0, 1, 0};
    const GLfloat uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // The normals point along +z, straight against a light shining along -z, so the unturned quad
    // gets the full directional light.
    const GLfloat normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};

    // With the projection and, below, the model-view matrix both identity, skinned positions are
    // clip coordinates already.
    Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, Mat4::IDENTITY);
    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    // Each case clears the colour buffer alone, so with the depth test on, depth left by an
    // earlier quad could hide the next one.
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " joint " + std::to_string(c.indices[0]) + " weight "
                     + std::to_string(c.weights[0]));
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(c.key);
        ASSERT_NE(nullptr, program);
        // Must come before the uniforms are set, because GL's uniform calls write to the program
        // in use.
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        // Reports a missing uniform by name but lets the case go on, so one run can show several
        // missing names.
        auto location = [&](const char* name) {
            const GLint at = program->getUniformLocation(name);
            EXPECT_NE(-1, at) << name;
            return at;
        };
        program->setUniformLocationWith4fv(location("u_matrixPalette"), palette.data(), 180);
        // Lit programs are recognised by having the ambient uniform. This goes round the
        // `location` helper because -1 is a normal answer here and not a failure.
        const bool isLit = program->getUniformLocation("u_AmbientLightSourceColor") != -1;
        // White for the lit program, so its colours come from the lights alone; green for the
        // unlit one, so it can't be mistaken for a lit result.
        program->setUniformLocationWith4f(location("u_color"), isLit ? 1 : 0, 1, isLit ? 1 : 0, 1);
        if (isLit) {
            // One light of each kind is compiled in; only the ambient and
            // the directional one give colour.
            program->setUniformLocationWith3f(location("u_AmbientLightSourceColor"), 0.2f, 0.2f, 0.2f);
            program->setUniformLocationWith3f(location("u_DirLightSourceColor"), 0.6f, 0, 0);
            // This is the direction the light travels in. After the half turn the normal points
            // along it too, so the directional part drops out and the ambient colour remains.
            program->setUniformLocationWith3f(location("u_DirLightSourceDirection"), 0, 0, -1);
            // The point and spot lights are set to black explicitly, as a program keeps its
            // uniform values from earlier draws.
            program->setUniformLocationWith3f(location("u_PointLightSourceColor"), 0, 0, 0);
            program->setUniformLocationWith3f(location("u_PointLightSourcePosition"), 0, 0, 10);
            program->setUniformLocationWith1f(location("u_PointLightSourceRangeInverse"), 0);
            program->setUniformLocationWith3f(location("u_SpotLightSourceColor"), 0, 0, 0);
            program->setUniformLocationWith3f(location("u_SpotLightSourcePosition"), 0, 0, 10);
            program->setUniformLocationWith3f(location("u_SpotLightSourceDirection"), 0, 0, -1);
            program->setUniformLocationWith1f(location("u_SpotLightSourceInnerAngleCos"), 1);
            program->setUniformLocationWith1f(location("u_SpotLightSourceOuterAngleCos"), 0);
            program->setUniformLocationWith1f(location("u_SpotLightSourceRangeInverse"), 0);
        }

        // The source replaces the target, so the pixels read back are the shader's output with
        // nothing mixed in.
        GL::blendFunc(GL_ONE, GL_ZERO);
        // The blend attributes are left out on purpose: for a disabled array GL reads the constant
        // set by `glVertexAttrib4fv`.
        GL::enableVertexAttribs((1 << GLProgram::VERTEX_ATTRIB_POSITION) | (1 << GLProgram::VERTEX_ATTRIB_TEX_COORD)
                                | (1 << GLProgram::VERTEX_ATTRIB_NORMAL));
        // With no buffer bound, the pointers below are addresses in client memory. With one bound,
        // GL would take them as offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, uvs);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, 0, normals);
        // Every vertex takes the same joints: constant attributes, at the
        // locations the linker chose (the blend attributes are not bound).
        VertexAttrib* indices = program->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_BLEND_INDEX);
        VertexAttrib* weights = program->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT);
        // Both are dereferenced next, so a program without them has to end the test here.
        ASSERT_NE(nullptr, indices);
        ASSERT_NE(nullptr, weights);
        glVertexAttrib4fv(indices->index, c.indices.data());
        glVertexAttrib4fv(weights->index, c.weights.data());

        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Back to the default constants, which other programs' unused
        // attributes at these locations read.
        glVertexAttrib4f(indices->index, 0, 0, 0, 1);
        glVertexAttrib4f(weights->index, 0, 0, 0, 1);

        // Middles of four equal quarters of a 256-pixel row. Clip x -0.75 gives (-0.75 + 1) / 2 *
        // 256 = 32, and 0.25 gives 160. They lie well away from the quad's edges, so edge rounding
        // doesn't matter.
        const int columns[4] = {32, 96, 160, 224};
        for (int i = 0; i < 4; ++i) {
            // Each channel may differ by up to 2, to allow for rounding in the shader and the
            // framebuffer.
            const ktShadersPixel got = GLTestContext::readPixel(columns[i], 128);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(c.expected[i][k], got[k], 2) << "column " << columns[i] << " channel " << k;
        }
    }

    // Deleted through the state cache, the way it was bound, so that the cache doesn't go on
    // taking a dead name for the bound texture.
    GL::deleteTexture(texture);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// ---- the generator --------------------------------------------------------------------------------------

class ktShadersGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // `mkdtemp` overwrites the six X in place, so it needs a writable string. `_dir` is set
        // after it succeeds, with the name it chose.
        std::string pattern = ::testing::TempDir() + "ktShadersXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        _dir = pattern;
    }

    void TearDown() override
    {
        // The overload taking an error code reports failure there instead of throwing, so a failed
        // clean-up doesn't fail the test.
        std::error_code ignored;
        fs::remove_all(_dir, ignored);
    }

    // `name` is relative to the shaders folder and may hold a subfolder such as
    // "include/outer.glsl", which is made on demand. The temporary stream closes at the end of its
    // statement, so the file is complete before the generator reads it.
    void write(const std::string& name, const std::string& text)
    {
        const fs::path path = _dir / "shaders" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Runs the generator on shaders/builtins.txt with the options given; its
    // exit code, and what it printed in `output`.
    int run(std::string& output, const std::string& options = "")
    {
        // The paths are quoted for the shell but `options` goes in as it is, so a caller must
        // quote any special characters. 2>&1 brings error messages into `output` as well.
        const std::string command = std::string(KITE_PYTHON) + " '" + kGenerator.string() + "' '" + (_dir / "shaders/builtins.txt").string()
            + "' '" + out().string() + "' " + options + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return -1;
        char buffer[512];
        output.clear();
        // Reads to the end before `pclose`; closing early could cut the generator off while it is
        // still printing.
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        const int status = pclose(pipe);
        // A generator ended by a signal gives -1, like a pipe that won't open. No test expects -1,
        // so neither passes for a reported error.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Lies outside the shaders folder, so a test can delete its inputs without touching the
    // output. `write` doesn't create this folder; unless a test does, the generator has to.
    fs::path out() const { return _dir / "out" / "ktShaders.cpp"; }

    fs::path _dir;
};

TEST_F(ktShadersGeneratorTest, ResolvesNestedIncludesAndSharesTextsNamedTwice)
{
    // Mixes a comment, an empty line and wide spacing, and lists a.vert under two symbols.
    write("builtins.txt", "# comment\n\nktA_vert  a.vert\nktB_vert  a.vert\nktC_frag  c.frag\n");
    write("a.vert", "// about a\n#include \"outer.glsl\"\nvoid main() { gl_Position = vec4(outer()); }\n");
    // The file holds vec4("\"), which is not valid GLSL but has both characters that need escaping
    // in a C++ string.
    write("c.frag", "void main() { gl_FragColor = vec4(\"\\\"); }\n");
    // The odd spacing and the trailing comment must still be read as an include, and the comment
    // must not reach the output.
    write("include/outer.glsl", "// about outer\n  #  include \"inner.glsl\"  // the inner piece\nfloat outer() { return inner(); }\n");
    write("include/inner.glsl", "float inner() { return 1.0; }\n");

    std::string output;
    ASSERT_EQ(0, run(output)) << output;
    const std::string text = ktShadersReadFile(out());
    // `rfind` with position 0 looks at the very start alone, so a result of 0 means "starts with".
    EXPECT_EQ(0u, text.rfind("// Generated by tools/gen_shaders.py", 0)) << text;
    // Each shader line becomes a string literal of its own ending in \n. One match shows that the
    // text is stored once although two symbols use it.
    EXPECT_EQ(1u, count(text, "\"float inner() { return 1.0; }\\n\"\n")) << text;
    // An include is expanded where it stands, innermost first, so each function is defined before
    // the one that calls it.
    EXPECT_LT(text.find("float inner()"), text.find("float outer()"));
    EXPECT_LT(text.find("float outer()"), text.find("void main() { gl_Position"));
    EXPECT_EQ(0u, count(text, ".glsl"));
    EXPECT_EQ(0u, count(text, "inner piece"));
    EXPECT_EQ(0u, count(text, "about"));
    EXPECT_EQ(1u, count(text, "vec4(\\\"\\\\\\\")")) << text; // quotes and backslashes escaped
    // Both symbols point to one array named after the file; the third has its own.
    EXPECT_EQ(1u, count(text, "const char* const ktA_vert = s_a_vert;"));
    EXPECT_EQ(1u, count(text, "const char* const ktB_vert = s_a_vert;"));
    EXPECT_EQ(1u, count(text, "const char* const ktC_frag = s_c_frag;"));
}

TEST_F(ktShadersGeneratorTest, DefinesTheSymbolsInTheHeaderAndNamespaceItIsGiven)
{
    write("builtins.txt", "ktA_frag a.frag\n");
    write("a.frag", "void main() {}\n");
    std::string output;
    ASSERT_EQ(0, run(output, "--header=app/x/XShaders.h --namespace=kite::x")) << output;
    const std::string text = ktShadersReadFile(out());
    EXPECT_EQ(1u, count(text, "#include \"app/x/XShaders.h\"\n")) << text;
    EXPECT_EQ(1u, count(text, "namespace kite::x {\n")) << text;
    EXPECT_EQ(1u, count(text, "} // namespace kite::x\n")) << text;
    // The given header must replace the default include, not be added next to it.
    EXPECT_EQ(0u, count(text, "ktShaders.h")) << text;

    // In turn: a name starting with a digit, a namespace ending in ::, a quote that would break
    // the #include line, an unknown option, and an option without its value.
    for (const char* bad : {"--namespace=1x", "--namespace=kite::", "--header=a\"b.h", "--colour=red", "--header"}) {
        SCOPED_TRACE(bad);
        // Exit code 2 marks a bad command line, while broken input files give 1 in the next test.
        // The single quotes let the double quote in a"b.h pass through the shell to the generator.
        EXPECT_EQ(2, run(output, std::string("'") + bad + "'"));
        EXPECT_EQ(std::string::npos, output.find("Traceback")) << output;
    }
}

TEST_F(ktShadersGeneratorTest, BrokenInputsFailWithTheFileAndLineAndLeaveNoOutput)
{
    // `files` maps names under the shaders folder to contents; `message` is a part of the expected
    // output, not all of it.
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> files;
        const char* message;
    };
    const std::string list = "ktA_vert a.vert\n";
    // Lines count from 1 and include comments and blanks: the bad include after "// doc" and "void
    // f();" is a.vert:3. An error in a nested file names that file, not the shader that led to it.
    // In the cycle, x includes y and y includes x again, so it is reported at y.glsl:1.
    const Case cases[] = {
        {"missing include", {{"builtins.txt", list}, {"a.vert", "// doc\nvoid f();\n#include \"nope.glsl\"\n"}}, "a.vert:3: cannot find include \"nope.glsl\""},
        {"missing nested include",
         {{"builtins.txt", list}, {"a.vert", "#include \"outer.glsl\"\n"}, {"include/outer.glsl", "float x;\n#include \"nope.glsl\"\n"}},
         "outer.glsl:2: cannot find include \"nope.glsl\""},
        {"include cycle",
         {{"builtins.txt", list}, {"a.vert", "#include \"x.glsl\"\n"}, {"include/x.glsl", "#include \"y.glsl\"\n"}, {"include/y.glsl", "#include \"x.glsl\"\n"}},
         "y.glsl:1: include cycle"},
        {"include without quotes", {{"builtins.txt", list}, {"a.vert", "#include <x.glsl>\n"}}, "a.vert:1: malformed include"},
        {"missing shader file", {{"builtins.txt", "\nktA_vert gone.vert\n"}}, "builtins.txt:2: cannot find shader file"},
        {"symbol listed twice", {{"builtins.txt", list + list}, {"a.vert", "void main() {}\n"}}, "builtins.txt:2: ktA_vert is already defined at line 1"},
        {"line without a file", {{"builtins.txt", "ktA_vert\n"}}, "builtins.txt:1: expected a symbol"},
        {"empty list", {{"builtins.txt", "# nothing\n"}}, "no shaders listed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left from the case before could supply the very include or shader that this case
        // needs to be missing.
        fs::remove_all(_dir / "shaders");
        for (const auto& file : c.files)
            write(file.first, file.second);
        // A stale output from an earlier run must not survive a failed one.
        fs::create_directories(out().parent_path());
        std::ofstream(out()) << "stale";

        std::string output;
        EXPECT_EQ(1, run(output));
        // The error has to be the first thing printed, with no other output ahead of it.
        EXPECT_EQ(0u, output.rfind("tools/gen_shaders.py: error: ", 0)) << output;
        EXPECT_NE(std::string::npos, output.find(c.message)) << output;
        // A Python traceback would mean the generator crashed on the input instead of reporting
        // it.
        EXPECT_EQ(std::string::npos, output.find("Traceback")) << output;
        // Failing isn't enough: the old output must be gone too, or a later build step could pick
        // it up as current.
        EXPECT_FALSE(fs::exists(out()));
    }
}

} // namespace
