// The particle-script compiler: the abstract tree of a script, the cache per
// file name, failures reported as failures, deep copies, and malformed or
// truncated scripts that must compile cleanly or fail without a crash.

#include "kite/particle3d/script/compiler/FxAbstractNode.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/compiler/FxScriptLexer.h"
#include "kite/particle3d/script/compiler/FxScriptParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Compiles small particle scripts written to a temporary folder and checks the abstract tree that
// comes back. The tests share the compiler behind Instance(), which caches by the path string it
// is given, so each script needs a path not used before if it is to be compiled rather than looked
// up. The helpers check a node's type, cast it, and flatten value lists to one string, which lets
// a test compare a whole property at once. The trees stay with the compiler; only the result of
// clone() is freed here.
const char* const kFxScriptCompilerTestScript = "// a small system\n"
                                                "import \"shared.pu\" from lib\n"
                                                "set $rate 20\n"
                                                "system demo\n"
                                                "{\n"
                                                "  scale 1 2 3\n"
                                                "  technique\n"
                                                "  {\n"
                                                "    material Fx/Spark\n"
                                                "    emitter Box\n"
                                                "    {\n"
                                                "      emission_rate $rate\n"
                                                "    }\n"
                                                "    affector Linear \"quoted name\" extra : base {\n"
                                                "    }\n"
                                                "  }\n"
                                                "}\n";

// Gives each test its own folder. Cached trees outlast the test that made them, so a fixed folder
// would let one test receive the tree of another.
class FxScriptCompilerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp() overwrites the six X characters in place, so this must be a writable array,
        // and dir can be taken from it only after the call.
        char pattern[] = "/tmp/kite-fxscript-XXXXXX";
        // A fatal failure in SetUp() keeps the test body from running, so no script is written to
        // a path with an empty folder.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
    }
    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = dir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the compiler opens the path. An existing file is truncated, which the cache test
        // uses to change a script.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string dir;
};

// A wrong type is recorded as a failure but doesn't stop the test: ASSERT_ macros can't be used in
// a function that returns a value.
const kite::FxObjectAbstractNode* fxScriptCompilerTestObject(const kite::FxAbstractNode* node)
{
    EXPECT_EQ(kite::FxAbstractNodeType::Object, node->type);
    return static_cast<const kite::FxObjectAbstractNode*>(node);
}

const kite::FxPropertyAbstractNode* fxScriptCompilerTestProperty(const kite::FxAbstractNode* node)
{
    EXPECT_EQ(kite::FxAbstractNodeType::Property, node->type);
    return static_cast<const kite::FxPropertyAbstractNode*>(node);
}

// Joins atom values with "|", so the line "scale 1 2 3" reads "1|2|3". A value that isn't an atom
// is reported as a failure.
std::string fxScriptCompilerTestValues(const kite::FxAbstractNodeList& values)
{
    std::string out;
    for (const auto* value : values) {
        EXPECT_EQ(kite::FxAbstractNodeType::Atom, value->type);
        out += (out.empty() ? "" : "|") + value->getValue();
    }
    return out;
}

TEST_F(FxScriptCompilerTest, BuildsTheAbstractTree)
{
    const std::string path = write("demo.pu", kFxScriptCompilerTestScript);
    bool first = false;
    // A well-formed script must compile without printing anything, so standard output is captured
    // around the call alone.
    testing::internal::CaptureStdout();
    const kite::FxAbstractNodeList* nodes = kite::FxScriptCompiler::Instance()->compile(path, first);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    ASSERT_NE(nullptr, nodes);
    EXPECT_TRUE(first);
    // import, set and system are the top nodes; the leading comment leaves no node.
    ASSERT_EQ(3u, nodes->size());

    auto it = nodes->begin();
    auto* import = fxScriptCompilerTestProperty(*it++);
    EXPECT_EQ("import", import->name);
    // The word "from" is dropped and the quotes around the file name are gone; target and source
    // remain, in that order.
    EXPECT_EQ("shared.pu|lib", fxScriptCompilerTestValues(import->values));
    auto* set = fxScriptCompilerTestProperty(*it++);
    EXPECT_EQ("set", set->getValue());
    // The variable keeps its "$" and is stored as a plain value next to the 20.
    EXPECT_EQ("$rate|20", fxScriptCompilerTestValues(set->values));

    auto* system = fxScriptCompilerTestObject(*it++);
    EXPECT_EQ("system", system->getValue());
    EXPECT_EQ("demo", system->name);
    EXPECT_EQ(path, system->file);
    // Lines count from 1 and include the comment: comment 1, import 2, set 3, system 4.
    EXPECT_EQ(4u, system->line);
    EXPECT_EQ(nullptr, system->parent);
    EXPECT_EQ(nullptr, system->context);
    ASSERT_EQ(2u, system->children.size());
    auto* scale = fxScriptCompilerTestProperty(system->children.front());
    EXPECT_EQ("scale", scale->name);
    EXPECT_EQ(6u, scale->line);
    EXPECT_EQ(system, scale->parent);
    EXPECT_EQ("1|2|3", fxScriptCompilerTestValues(scale->values));
    // Parent links reach down to the atoms: a value points to the property that holds it.
    EXPECT_EQ(scale, scale->values.front()->parent);

    auto* technique = fxScriptCompilerTestObject(system->children.back());
    // "technique" is followed directly by its brace, so there is no word to take as a name and the
    // name stays empty.
    EXPECT_EQ("", technique->name);
    ASSERT_EQ(3u, technique->children.size());
    auto child = technique->children.begin();
    EXPECT_EQ("Fx/Spark", fxScriptCompilerTestValues(fxScriptCompilerTestProperty(*child++)->values));
    auto* emitter = fxScriptCompilerTestObject(*child++);
    EXPECT_EQ("Box", emitter->name);
    // "Box" was used up as the name, so nothing is left over for the values.
    EXPECT_TRUE(emitter->values.empty());
    ASSERT_EQ(1u, emitter->children.size());
    // The reference is not replaced by 20, although "set $rate 20" comes earlier; the tree holds
    // the variable's name.
    EXPECT_EQ("$rate", fxScriptCompilerTestValues(fxScriptCompilerTestProperty(emitter->children.front())->values));
    // The header's first word is the type; a quoted name is not a name.
    auto* affector = fxScriptCompilerTestObject(*child++);
    EXPECT_EQ("Linear", affector->name);
    // What follows the name stays in order as values. The colon is among them, but "base" after it
    // is not.
    EXPECT_EQ("quoted name|extra|:", fxScriptCompilerTestValues(affector->values));
    EXPECT_TRUE(affector->children.empty());
}

TEST_F(FxScriptCompilerTest, CachesPerFileNameAndReportsFailure)
{
    auto* compiler = kite::FxScriptCompiler::Instance();
    const std::string path = write("cached.pu", "technique\n{\n  material A\n}\n");
    bool first = false;
    const kite::FxAbstractNodeList* nodes = compiler->compile(path, first);
    ASSERT_NE(nullptr, nodes);
    EXPECT_TRUE(first);

    // Later edits are not seen; another name of the same file is compiled anew.
    write("cached.pu", "other 1\n");
    // The same pointer comes back although the file now holds other text, and first turns false to
    // mark a cached result.
    EXPECT_EQ(nodes, compiler->compile(path, first));
    EXPECT_FALSE(first);
    // "/./" leads to the same file but makes a different string, so the lookup misses and the new
    // text is read.
    const kite::FxAbstractNodeList* again = compiler->compile(dir + "/./cached.pu", first);
    ASSERT_NE(nullptr, again);
    EXPECT_NE(nodes, again);
    EXPECT_TRUE(first);
    EXPECT_EQ("other", again->front()->getValue());

    // Missing, empty and comment-only scripts fail, say so and are not cached.
    const std::string missing = dir + "/missing.pu";
    for (const std::string& name : {missing, write("empty.pu", ""), write("comment.pu", "// nothing\n/* at all */")}) {
        // Set to true beforehand, so the check below proves that a failing compile() itself writes
        // false.
        first = true;
        EXPECT_EQ(nullptr, compiler->compile(name, first)) << name;
        EXPECT_FALSE(first) << name;
    }
    // The path that just failed now has a file. Success shows that the failure left no entry
    // behind that would block a later attempt.
    write("missing.pu", "renderer Billboard\n{\n}\n");
    ASSERT_NE(nullptr, compiler->compile(missing, first));
    EXPECT_TRUE(first);
}

TEST_F(FxScriptCompilerTest, CloneCopiesDeeply)
{
    const std::string path = write("clone.pu", "system s\n{\n  emitter Point p 1 2\n  {\n    angle 10\n  }\n}\n");
    bool first = false;
    const kite::FxAbstractNodeList* nodes = kite::FxScriptCompiler::Instance()->compile(path, first);
    ASSERT_NE(nullptr, nodes);
    auto* system = static_cast<kite::FxObjectAbstractNode*>(nodes->front());
    auto* emitter = static_cast<kite::FxObjectAbstractNode*>(system->children.front());
    auto* angle = emitter->children.front();
    // Only a recognisable non-null address to compare with; the test never uses it as a Ref.
    auto* marker = reinterpret_cast<kite::Ref*>(emitter);
    emitter->context = marker;
    angle->context = marker;

    // The caller owns the clone, unlike the nodes from compile(), so the copy is deleted here.
    std::unique_ptr<kite::FxAbstractNode> copy(emitter->clone());
    auto* object = fxScriptCompilerTestObject(copy.get());
    // The root of the copy keeps the original's parent and context. Nodes below it are treated
    // differently, as the checks on the child show.
    EXPECT_EQ(system, object->parent);
    EXPECT_EQ(marker, object->context);
    EXPECT_EQ("emitter", object->cls);
    EXPECT_EQ("Point", object->name);
    EXPECT_EQ("p|1|2", fxScriptCompilerTestValues(object->values));
    EXPECT_EQ(path, object->file);
    EXPECT_EQ(3u, object->line);
    ASSERT_EQ(1u, object->children.size());
    auto* property = fxScriptCompilerTestProperty(object->children.front());
    EXPECT_NE(angle, property);
    // The copied child points to the copied emitter, not to the original, and so on down to its
    // atoms.
    EXPECT_EQ(object, property->parent);
    // The original child had the marker as its context, yet its copy starts with null: only the
    // node that clone() was called on carries the context over.
    EXPECT_EQ(nullptr, property->context);
    EXPECT_EQ("10", fxScriptCompilerTestValues(property->values));
    EXPECT_EQ(property, property->values.front()->parent);
    // The originals remain in the compiler's cache after this test, so the fake contexts must be
    // taken out again.
    emitter->context = nullptr;
    angle->context = nullptr;
}

TEST_F(FxScriptCompilerTest, MalformedScriptsCompileOrFailCleanly)
{
    auto* compiler = kite::FxScriptCompiler::Instance();
    const std::string script = kFxScriptCompilerTestScript;
    // Broken scripts may print messages. They are captured to keep the test log readable and then
    // dropped unchecked.
    testing::internal::CaptureStdout();
    // Every truncation, then scripts of stray braces and colons.
    for (size_t length = 0; length <= script.size(); ++length) {
        bool first = false;
        // The length is part of the file name because a repeated name would return the cached tree
        // of an earlier cut.
        const kite::FxAbstractNodeList* nodes = compiler->compile(write("cut" + std::to_string(length) + ".pu", script.substr(0, length)), first);
        // Either outcome is accepted for a cut script, but the two results must agree: on a new
        // path, first is true exactly when a tree is returned.
        EXPECT_EQ(nodes != nullptr, first) << length;
    }
    int index = 0;
    for (const char* text : {"}}}\n{{{", ": : :", "a {\n} }\n}", "$x \"y\" {\n:", "import\nset\n", "a \"b"}) {
        bool first = false;
        const kite::FxAbstractNodeList* nodes = compiler->compile(write("odd" + std::to_string(index++) + ".pu", text), first);
        EXPECT_EQ(nodes != nullptr, first) << text;
        // Success must bring at least one node; a script that yields nothing has to be reported as
        // null.
        EXPECT_TRUE(nodes == nullptr || !nodes->empty()) << text;
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(FxScriptCompilerTest, TooDeeplyNestedScriptFails)
{
    std::string text;
    // 5000 objects are opened and none is closed.
    for (int depth = 0; depth < 5000; ++depth)
        text += "a{\n";
    bool first = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, kite::FxScriptCompiler::Instance()->compile(write("deep.pu", text), first));
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(first);
    EXPECT_NE(std::string::npos, output.find("nested too deeply")) << output;

    // Nesting within the bound compiles.
    text.clear();
    // These 20 levels are left unclosed too, so the failure above comes from the depth and not
    // from the missing braces.
    for (int depth = 0; depth < 20; ++depth)
        text += "a{\n";
    EXPECT_NE(nullptr, kite::FxScriptCompiler::Instance()->compile(write("shallow.pu", text), first));
    EXPECT_TRUE(first);
}

} // namespace
