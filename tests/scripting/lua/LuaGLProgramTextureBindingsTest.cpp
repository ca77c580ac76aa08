// The script classes "kt.GLProgram", "kt.GLProgramCache" and
// "kt.TextureCache": a script compiles a program from source text or files,
// sets its uniforms and draws a sprite with it (the pixels show the shader's
// colour), reads the program caches, and loads textures synchronously and
// with addImageAsync (the function runs once, on the main thread); misuse
// raises the error texts (matched as the end of the message).

#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "kite/2d/sprite/Sprite.h"
#include "kite/director/Director.h"
#include "kite/math/Mat4.h"
#include "kite/platform/Image.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace kite {
namespace test {
namespace {

// The literal is wrapped in std::string first because two character pointers cannot be added with
// +. The closing slash lets SetUp append a bare file name such as "digits.png".
const std::string kGLProgramFonts = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/";
// Holds solid.vert and solid.frag. SetUp hands scripts both their paths and their text, so that
// the filename and the byte array variants of the program functions compile the same sources.
const std::string kGLProgramShaders = std::string(KITE_TEST_DATA_DIR) + "/scripting/lua/shaders/";

// The thread the test runs on: the main thread of the engine.
std::thread::id s_glProgramTestThread;

// onMainThread(): whether the script runs on the test's (main) thread.
int glProgramTestOnMainThread(lua_State* L)
{
    // Compares the calling thread with the id SetUp stored. A load function called on a loader
    // thread would therefore record false in the asynchronous test instead of passing unnoticed.
    lua_pushboolean(L, std::this_thread::get_id() == s_glProgramTestThread);
    // The number returned tells Lua how many values on top of the stack are results: here the one
    // boolean.
    return 1;
}

// Every test starts with the same script globals: the image and shader paths, the shader texts vs
// and fs, the matrix identity, the director and its texture cache tc. That cache belongs to the
// Director and not to the test, so a test that needs a picture to be uncached must remove it
// first.
class LuaGLProgramTextureBindingsTest : public LuaViewBindingFixture
{
protected:
    // The order matters: the base fixture comes first because everything after it uses
    // lua.state(), and the path globals must exist before the closing script, which opens vsFile
    // and fsFile.
    void SetUp() override
    {
        LuaViewBindingFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here before the Lua state is used.
        if (HasFatalFailure())
            return;
        // GoogleTest runs SetUp and the test body on the same thread, so the id taken here is also
        // the one that steps the frames.
        s_glProgramTestThread = std::this_thread::get_id();
        lua_State* L = lua.state();
        lua_register(L, "onMainThread", glProgramTestOnMainThread);
        // Module "kt" may not have its image class yet: a stand-in lets an
        // image reach scripts.
        luaL_getmetatable(L, "kt.Image");
        // The lookup pushes nil when no metatable is registered under that name, so testing for a
        // table tells the two cases apart. A value is pushed either way, which is why the pop
        // below is unconditional.
        const bool imageRegistered = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!imageRegistered)
            declareStandInClasses(L, {{"kt.Image", "kt.Ref"}});
        setText("digitsImage", kGLProgramFonts + "digits.png");
        setText("basicImage", kGLProgramFonts + "basic.png");
        setText("vsFile", kGLProgramShaders + "solid.vert");
        setText("fsFile", kGLProgramShaders + "solid.frag");
        // lua.run answers with the error text, empty on success. The assert around io.open turns
        // an unreadable shader into a failure here, before a test could compile nil. The helper
        // read stays local, while the names without local become globals for the later chunks.
        ASSERT_EQ("", lua.run(R"(
            local function read(path) local f = assert(io.open(path)) local t = f:read('*a') f:close() return t end
            vs, fs = read(vsFile), read(fsFile)
            identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
            director = kt.Director:getInstance()
            tc = director:getTextureCache()
        )"));
    }

    // GoogleTest calls this even when SetUp failed fatally. The loader is stopped before the base
    // fixture is taken down, so pending loads end while the script side they call into is still
    // there.
    void TearDown() override
    {
        // Nothing of a test's loads stays for the next one.
        Director::getInstance()->getTextureCache()->waitForQuit();
        LuaViewBindingFixture::TearDown();
    }

    void setText(const char* name, const std::string& text)
    {
        // Lua makes its own copy of the characters, so a temporary string may be passed. The copy
        // ends at the first zero byte, which is no loss for paths.
        lua_pushstring(lua.state(), text.c_str());
        lua_setglobal(lua.state(), name);
    }

    // The centre pixel after the node alone is drawn over black.
    std::array<uint8_t, 4> drawnCentre(Node* node)
    {
        // Draws without a running scene: visit only queues the node's commands, and render
        // executes them. The pixel must therefore be read after render, and the clear must come
        // before it, or an earlier drawing could show through.
        Renderer* renderer = Director::getInstance()->getRenderer();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // With the identity as parent transform, the node's own position and scale alone decide
        // where it lands.
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        return GLTestContext::readPixel(GLTestContext::kWidth / 2, GLTestContext::kHeight / 2);
    }

    // Runs frames until the script's expression is true, for at most five seconds.
    bool framesUntil(const std::string& expression)
    {
        // The steady clock does not jump when the system time is changed, so the limit stays five
        // seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The expression is tried before any frame runs, so one that already holds costs no frame.
        // Any answer other than the text "true" counts as not yet, and so an expression that can
        // never be true ends at the deadline with false.
        while (lua.eval(expression) != "true") {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Finished loads reach their script functions while frames run on this thread, so
            // sleeping alone would never make the expression true. The short pause after the frame
            // leaves the loader time to work.
            lua.stepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// Checks the path from script to pixels: the program is set on a sprite, its state carries the
// uniforms, and the centre pixel shows which colour the shader chose. The sprite is placed at
// (128, 128) and enlarged 40 times so that it covers the pixel being read.
TEST_F(LuaGLProgramTextureBindingsTest, ScriptProgramDrawsASpriteInTheShadersColour)
{
    ASSERT_EQ("", lua.run(R"(
        p = kt.GLProgram:createWithByteArrays(vs, fs)
        s = kt.Sprite:create(digitsImage)
        s:setPosition(128, 128)
        s:setScale(40, 40)
        s:setGLProgram(p)
        s:getGLProgramState():setUniformInt('u_mode', 3):setUniformVec4('u_colour', {x = 0, y = 1, z = 0, w = 1})
    )"));
    Sprite* sprite = global<Sprite>("s", "kt.Sprite");
    GLProgram* program = global<GLProgram>("p", "kt.GLProgram");
    ASSERT_NE(nullptr, sprite);
    ASSERT_NE(nullptr, program);
    // Both C++ pointers come out of script globals, so equality shows that the sprite uses the
    // very program the script made and not a copy or a default.
    EXPECT_EQ(program, sprite->getGLProgram());
    // With u_mode 3 the shader shows u_colour, so (0, 1, 0, 1) must read back as 0, 255, 0.
    auto pixel = drawnCentre(sprite);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[1]);
    EXPECT_EQ(0, pixel[2]);
    // The integer uniform picks the other colour.
    ASSERT_EQ("", lua.run("s:getGLProgramState():setUniformInt('u_mode', 2)"));
    // Only u_mode has changed since the last drawing, so the move from green to blue can come from
    // nothing but the integer uniform reaching the shader.
    pixel = drawnCentre(sprite);
    EXPECT_EQ(0, pixel[1]);
    EXPECT_EQ(255, pixel[2]);

    // The program's own integer setter sends its value to the GL.
    const GLint mode = program->getUniformLocation("u_mode");
    // GL answers -1 for a name that is not an active uniform and silently ignores values sent to
    // that location, so the check must come before the setter is tried.
    ASSERT_GE(mode, 0);
    lua_pushinteger(lua.state(), mode);
    lua_setglobal(lua.state(), "mode");
    // The call to use comes first because the GL sets uniforms on the program in use. The "and
    // 'self'" idiom turns a true comparison into a readable word, and a setter that returned
    // something else would give "false".
    EXPECT_EQ("self", lua.eval("rawequal(p:use():setUniformLocationI32(mode, 7), p) and 'self'"));
    GLint sent = 0;
    // Asks the GL for the value stored in the program itself. Seven differs from the 3 and 2 sent
    // through the program state, so a value left from the drawings cannot pass for it.
    glGetUniformiv(program->getProgram(), mode, &sent);
    EXPECT_EQ(7, sent);
}

TEST_F(LuaGLProgramTextureBindingsTest, ProgramsCompileFromTextsAndFilesAndAnswer)
{
    // Three ways to a program: p comes compiled and linked from one call, while q and r are made
    // empty and need an init and then link. The fragment source of bad breaks the grammar on
    // purpose, so that its init fails and leaves a log to look at.
    ASSERT_EQ("", lua.run(R"(
        p = kt.GLProgram:createWithByteArrays(vs, fs)
        q = kt.GLProgram:new()
        made = tostring(q:initWithByteArrays(vs, fs)) .. ' ' .. tostring(q:link())
        q:updateUniforms()
        bad = kt.GLProgram:new()
        badInit = bad:initWithByteArrays(vs, 'void main() { oops }')
        r = kt.GLProgram:new()
        fromFiles = tostring(r:initWithFilenames(vsFile, fsFile)) .. ' ' .. tostring(r:link())
    )"));
    // In the chained rows each method returns its receiver, so one rawequal at the end covers the
    // whole chain. The doubled backslash in the zero byte row leaves \0 for Lua to read, which
    // puts a real zero byte before text that would not compile.
    expectValues({
        {"tolua.type(p) .. ' ' .. tolua.type(q)", "kt.GLProgram kt.GLProgram"},
        {"made", "true true"},
        {"fromFiles", "true true"},
        {"p:getAttribLocation('a_position')", "0"},
        {"p:getAttribLocation('a_texCoord')", "-1"},
        // The logs go with the shaders once the program is linked.
        {"'[' .. p:getVertexShaderLog() .. p:getFragmentShaderLog() .. ']'", "[]"},
        {"tostring(badInit) .. ' ' .. tostring(#bad:getFragmentShaderLog() > 0)", "false true"},
        {"tostring(kt.GLProgram:new():link())", "false"},
        {"tostring(kt.GLProgram:createWithByteArrays(vs, 'not a shader'))", "nil"},
        // A source ends at its first zero byte.
        {"tolua.type(kt.GLProgram:createWithByteArrays(vs, fs .. '\\0 not a shader'))", "kt.GLProgram"},
        {"tolua.type(kt.GLProgram:createWithFilenames(vsFile, fsFile))", "kt.GLProgram"},
        {"tostring(kt.GLProgram:createWithFilenames('no such.vert', fsFile))", "nil"},
        {"tostring(kt.GLProgram:new():initWithFilenames(vsFile, 'no such.frag'))", "false"},
        {"rawequal(p:use():updateUniforms():setUniformsForBuiltins():setUniformsForBuiltins(identity), p) and 'self'",
         "self"},
        {"rawequal(q:bindAttribLocation('a_position', 0):reset(), q) and 'self'", "self"},
        // Only the Lua name of the integer setter is in the table.
        {"type(kt.GLProgram.setUniformLocationI32) .. ' ' .. type(kt.GLProgram.setUniformLocationWith1i)",
         "function nil"},
    });
    // Every link binds the engine's own attributes to their fixed locations,
    // over what a script bound before.
    ASSERT_EQ("", lua.run("b = kt.GLProgram:new() b:initWithByteArrays(vs, fs) b:bindAttribLocation('a_position', 5)"));
    // In GL a requested attribute location takes effect only at the next link. The script asks for
    // 5 and then links, and the answer 0 shows that the engine's own binding was the last one made
    // before linking.
    EXPECT_EQ("true 0", lua.eval("tostring(b:link()) .. ' ' .. b:getAttribLocation('a_position')"));
}

TEST_F(LuaGLProgramTextureBindingsTest, ProgramErrors)
{
    ASSERT_EQ("", lua.run("p = kt.GLProgram:createWithByteArrays(vs, fs) node = kt.Node:create()"));
    // The reported counts leave out the receiver, which is why a class function called with a dot
    // and nothing at all reports -1. A matrix argument of the wrong type is reported as a wrong
    // count, because the one-argument form is passed over and the closing message is reached. The
    // renamed setter still reports its C++ name.
    expectErrors({
        {"p:setUniformsForBuiltins(identity, 1)",
         "kt.GLProgram:setUniformsForBuiltins has wrong number of arguments: 2, was expecting 0 \n"},
        {"p:setUniformsForBuiltins('matrix')",
         "kt.GLProgram:setUniformsForBuiltins has wrong number of arguments: 1, was expecting 0 \n"},
        {"p:setUniformLocationI32(1)",
         "kt.GLProgram:setUniformLocationWith1i has wrong number of arguments: 1, was expecting 2 \n"},
        {"p:setUniformLocationI32('where', 3)", "invalid arguments in function 'lua_kite_GLProgram_setUniformLocationWith1i'"},
        {"p:getAttribLocation()", "kt.GLProgram:getAttribLocation has wrong number of arguments: 0, was expecting 1 \n"},
        {"p:initWithByteArrays(vs, {})", "invalid arguments in function 'lua_kite_GLProgram_initWithByteArrays'"},
        {"p:bindAttribLocation('a_position', 'first')", "invalid arguments in function 'lua_kite_GLProgram_bindAttribLocation'"},
        {"p:link(1)", "kt.GLProgram:link has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.GLProgram:new(vs)", "kt.GLProgram:GLProgram has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.GLProgram:createWithByteArrays(vs)",
         "kt.GLProgram:createWithByteArrays has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.GLProgram:createWithFilenames(vsFile, {})", "invalid arguments in function 'lua_kite_GLProgram_createWithFilenames'"},
        {"kt.GLProgram.createWithFilenames()",
         "kt.GLProgram:createWithFilenames has wrong number of arguments: -1, was expecting 2\n "},
        // Receivers of another class, or none.
        {"kt.GLProgram.use(node)", "invalid arguments in function 'lua_kite_GLProgram_use'"},
        {"kt.GLProgram.link(nil)", "invalid arguments in function 'lua_kite_GLProgram_link'"},
    });
}

TEST_F(LuaGLProgramTextureBindingsTest, ProgramCachesStoreProgramsByKey)
{
    // The two caches are separate objects: shared is the engine's single instance, own belongs to
    // the script. The key must spell the same name as the C++ constant used below, or the
    // comparison with builtin would fail.
    ASSERT_EQ("", lua.run(R"(
        shared = kt.GLProgramCache:getInstance()
        own = kt.GLProgramCache:new()
        p = kt.GLProgram:createWithByteArrays(vs, fs)
        key = 'ShaderPositionTextureColor'
    )"));
    // Fetched through C++ and handed to the script, so that the rows can tell the shared cache's
    // program from the one own loads for itself under the same key.
    GLProgram* builtin = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(nullptr, builtin);
    setGlobal("builtin", builtin, "kt.GLProgram");
    // The rows build on one another. Own must be seen empty before loadDefaultGLPrograms fills it,
    // and the comparisons with builtin come before destroyInstance, after which shared no longer
    // stands for a living cache.
    expectValues({
        {"tolua.type(shared) .. ' ' .. tolua.type(own)", "kt.GLProgramCache kt.GLProgramCache"},
        {"rawequal(shared, kt.GLProgramCache:getInstance()) and not rawequal(shared, own)", "true"},
        {"rawequal(shared:getGLProgram(key), builtin)", "true"},
        {"tostring(shared:getGLProgram('no program has this key'))", "nil"},
        // A cache of its own starts empty and loads the built-in programs anew.
        {"tostring(own:getGLProgram(key))", "nil"},
        {"rawequal(own:addGLProgram(p, 'mine'), own) and rawequal(own:getGLProgram('mine'), p)", "true"},
        {"rawequal(own:loadDefaultGLPrograms(), own) and tolua.type(own:getGLProgram(key))", "kt.GLProgram"},
        {"rawequal(own:getGLProgram(key), builtin)", "false"},
        {"rawequal(own:reloadDefaultGLPrograms(), own) and tolua.type(own:getGLProgram(key))", "kt.GLProgram"},
        {"rawequal(kt.GLProgramCache:destroyInstance(), kt.GLProgramCache)", "true"},
        // The shared cache is made again, with its programs, on the next call.
        {"rawequal(kt.GLProgramCache:getInstance(), shared)", "false"},
        {"tolua.type(kt.GLProgramCache:getInstance():getGLProgram(key))", "kt.GLProgram"},
    });
    // The first row relies on destroyInstance having run above. A value of the wrong class, such
    // as a cache given as the program, has the right count and so reports invalid arguments,
    // whereas the calls with too few or too many arguments report the count.
    expectErrors({
        // The box of the destroyed shared cache holds nothing.
        {"shared:getGLProgram(key)", "invalid arguments in function 'lua_kite_GLProgramCache_getGLProgram'"},
        // A program to store is required.
        {"own:addGLProgram(nil, 'mine')", "invalid arguments in function 'lua_kite_GLProgramCache_addGLProgram'"},
        {"own:addGLProgram(own, 'mine')", "invalid arguments in function 'lua_kite_GLProgramCache_addGLProgram'"},
        {"own:addGLProgram(p)", "kt.GLProgramCache:addGLProgram has wrong number of arguments: 1, was expecting 2 \n"},
        {"own:getGLProgram()", "kt.GLProgramCache:getGLProgram has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.GLProgramCache:getInstance(1)",
         "kt.GLProgramCache:getInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.GLProgramCache:destroyInstance(true)",
         "kt.GLProgramCache:destroyInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.GLProgramCache:new(1)", "kt.GLProgramCache:GLProgramCache has wrong number of arguments: 1, was expecting 0 \n"},
    });
    // After the refused calls own still works: storing p again under a key already present returns
    // the cache, and an unknown key answers nil.
    EXPECT_EQ("nil", lua.eval("tostring(own:addGLProgram(p, 'mine'):getGLProgram('other'))"));
}

TEST_F(LuaGLProgramTextureBindingsTest, TextureCachesLoadAndForgetTextures)
{
    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(kGLProgramFonts + "basic.png"));
    // Comes after the load, when the test gives up its own reference to the image.
    image->autorelease();
    // The class name is what the binding of addImage checks, which is why SetUp makes sure that
    // "kt.Image" exists.
    setGlobal("img", image, "kt.Image");
    ASSERT_EQ("", lua.run(R"(
        t = tc:addImage(digitsImage)
        own = kt.TextureCache:new()
    )"));
    // The rows run against one growing and shrinking cache. Own starts with 0 textures, holds 2
    // after 'made' and the digits picture, and is empty again once both are removed. The form
    // "addImage(...) ~= nil and ..." loads a picture first, so that the removal after it has
    // something to remove. removeUnusedTextures also ends at 0, since nothing but the cache holds
    // that texture.
    expectValues({
        {"tolua.type(t) .. ' ' .. tolua.type(own)", "kt.Texture2D kt.TextureCache"},
        {"rawequal(tc:addImage(digitsImage), t) and rawequal(tc:getTextureForKey(digitsImage), t)", "true"},
        {"tostring(tc:addImage('no such picture.png'))", "nil"},
        {"tostring(tc:reloadTexture(digitsImage)) .. ' ' .. tostring(tc:reloadTexture('no such picture.png'))",
         "true false"},
        // A cache of its own does not hold what the Director's holds.
        {"tostring(own:getTextureForKey(digitsImage))", "nil"},
        {"own:getDescription()", "<TextureCache | Number of textures = 0>"},
        {"tolua.type(own:addImage(img, 'made'))", "kt.Texture2D"},
        {"rawequal(own:getTextureForKey('made'), own:addImage(img, 'made'))", "true"},
        {"own:getTextureForKey('made'):getPixelsWide() .. ' ' .. tostring(own:getCachedTextureInfo():find('made', 1, true) ~= nil)",
         std::to_string(image->getWidth()) + " true"},
        {"own:addImage(digitsImage) ~= nil and own:getDescription()", "<TextureCache | Number of textures = 2>"},
        {"tostring(own:removeTextureForKey('made'):getTextureForKey('made'))", "nil"},
        {"tostring(own:removeTexture(own:getTextureForKey(digitsImage)):getTextureForKey(digitsImage))", "nil"},
        {"own:addImage(digitsImage) ~= nil and own:removeAllTextures():getDescription()",
         "<TextureCache | Number of textures = 0>"},
        {"own:addImage(digitsImage) ~= nil and own:removeUnusedTextures():getDescription()",
         "<TextureCache | Number of textures = 0>"},
        {"rawequal(own:unbindImageAsync(digitsImage):unbindAllImageAsync():waitForQuit(), own) and 'self'", "self"},
    });
    // addImage has two forms, a path alone or an image with a key. Arguments that fit neither end
    // in the count message, even where the count is right: addImage({}) reports 1 while expecting
    // 1. Functions with a single form report invalid arguments for a wrong type instead.
    expectErrors({
        {"own:addImage()", "kt.TextureCache:addImage has wrong number of arguments: 0, was expecting 1 \n"},
        {"own:addImage(img, 'k', 1)", "kt.TextureCache:addImage has wrong number of arguments: 3, was expecting 1 \n"},
        // The image of addImage and the texture of removeTexture are required.
        {"own:addImage(nil, 'k')", "kt.TextureCache:addImage has wrong number of arguments: 2, was expecting 1 \n"},
        {"own:addImage(own, 'k')", "kt.TextureCache:addImage has wrong number of arguments: 2, was expecting 1 \n"},
        {"own:addImage({})", "kt.TextureCache:addImage has wrong number of arguments: 1, was expecting 1 \n"},
        {"own:removeTexture(nil)", "invalid arguments in function 'lua_kite_TextureCache_removeTexture'"},
        {"own:removeTexture(img)", "invalid arguments in function 'lua_kite_TextureCache_removeTexture'"},
        {"own:getTextureForKey()", "kt.TextureCache:getTextureForKey has wrong number of arguments: 0, was expecting 1 \n"},
        {"own:reloadTexture({})", "invalid arguments in function 'lua_kite_TextureCache_reloadTexture'"},
        {"kt.TextureCache:new(1)", "kt.TextureCache:TextureCache has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.TextureCache.waitForQuit(kt.Node:create())", "invalid arguments in function 'lua_kite_TextureCache_waitForQuit'"},
    });
}

TEST_F(LuaGLProgramTextureBindingsTest, AsynchronousLoadsCallTheirFunctionOnceOnTheMainThread)
{
    // The picture is removed first because a cached one would be answered at once, without the
    // loader. Each call records its name, what it received and its thread in one string, so a
    // second call or a wrong thread shows up in the final comparison.
    ASSERT_EQ("", lua.run(R"(
        calls = {}
        local function record(name)
            return function(texture)
                calls[#calls + 1] = name .. ' ' .. (texture and tolua.type(texture) or 'nil') .. ' ' .. tostring(onMainThread())
            end
        end
        tc:removeTextureForKey(basicImage)
        tc:addImageAsync(basicImage, record('basic'))
        tc:addImageAsync('no such picture.png', record('missing'))
        -- Not a function: the load runs and calls nothing.
        tc:addImageAsync(digitsImage, 42)
    )"));
    // A path that is no string names no file.
    EXPECT_EQ("", lua.run("tc:addImageAsync({}, 42) tc:addImageAsync(true, 42)"));
    // A fatal check, since the comparisons below make no sense before both functions have been
    // called.
    ASSERT_TRUE(framesUntil("#calls == 2"));
    // Further frames give a repeated call, or one caused by the loads given 42, the chance to
    // appear before the count is compared.
    lua.stepFrames(3);
    // The entries also fix the order: the load requested first reports first, and the unreadable
    // picture still calls its function, with nil.
    EXPECT_EQ("2 basic kt.Texture2D true|missing nil true", lua.eval("#calls .. ' ' .. table.concat(calls, '|')"));
    // The asynchronous load also stores its texture in the cache, which the next step relies on to
    // get its answer within the call.
    EXPECT_EQ("true", lua.eval("tc:getTextureForKey(basicImage) ~= nil"));
    // A cached file answers before the call returns.
    EXPECT_EQ("3 cached kt.Texture2D true",
              lua.eval("(function() tc:addImageAsync(basicImage, function(t) calls[#calls + 1] = 'cached ' .. "
                       "tolua.type(t) .. ' ' .. tostring(onMainThread()) end) return #calls .. ' ' .. calls[3] end)()"));
}

// Uses a cache of its own, so stopping the loader does not touch the Director's. The table kept
// has weak keys and so does not keep the function alive. Once the local f is cleared, only a
// reference held by the binding or the cache could save it from the collector. No frame runs
// between the request and waitForQuit, so the load cannot have been delivered.
TEST_F(LuaGLProgramTextureBindingsTest, DroppedAsynchronousLoadsLetTheirFunctionGo)
{
    // The loader stops before the load is delivered: the function is never
    // called, and the cache keeps no hold on it.
    ASSERT_EQ("", lua.run(R"(
        called = 0
        kept = setmetatable({}, {__mode = 'k'})
        own = kt.TextureCache:new()
        local f = function() called = called + 1 end
        kept[f] = true
        own:addImageAsync(basicImage, f)
        own:waitForQuit()
        f = nil
        collectgarbage() collectgarbage()
    )"));
    // Gives a late delivery the chance to happen, which would raise called above 0.
    lua.stepFrames(3);
    // next answers nil for an empty table, so "0 nil" means both that the function never ran and
    // that it has been collected.
    EXPECT_EQ("0 nil", lua.eval("called .. ' ' .. tostring(next(kept))"));
    // addImageAsync words its errors differently from the other cache functions: the count message
    // repeats the class, and a receiver of another class is reported as an invalid 'self'.
    expectErrors({
        {"own:addImageAsync(basicImage)",
         "kt.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 1, was expecting 2\n"},
        {"kt.TextureCache.addImageAsync(kt.Node:create(), basicImage, print)",
         "invalid 'self' in function 'kt.TextureCache:addImageAsync'"},
    });
}

} // namespace
} // namespace test
} // namespace kite
