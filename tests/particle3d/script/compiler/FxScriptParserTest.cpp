// The particle-script parser: the shape of objects and property lines that
// the compiler relies on, statements, and the messages for malformed or
// truncated statements (which never read past the last token).

#include "kite/particle3d/script/compiler/FxScriptLexer.h"
#include "kite/particle3d/script/compiler/FxScriptParser.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

// The tree in one line: "text" for a leaf, "text(child child)" otherwise,
// with the node's kind as a prefix digit.
std::string fxScriptParserTestDump(const kite::FxConcreteNode* node)
{
    // The kind is one digit directly before the text, so "25" means kind 2 with the text "5".
    std::string out = std::to_string(static_cast<int>(node->type)) + node->token;
    if (!node->children.empty()) {
        out += "(";
        bool first = true;
        for (const auto* child : node->children) {
            // Checked at each level of the recursion, so a dump also proves the parent links of
            // the whole tree.
            EXPECT_EQ(node, child->parent);
            out += (first ? "" : " ") + fxScriptParserTestDump(child);
            first = false;
        }
        out += ")";
    }
    return out;
}

struct FxScriptParserTestResult
{
    std::string tree;
    std::string output;
};

// Lexes and parses a text, then returns the dumped tree with whatever the parser printed. Tokens
// and top nodes are deleted here, so the result holds strings only.
FxScriptParserTestResult fxScriptParserTestParse(const std::string& text)
{
    std::vector<kite::FxScriptToken*> tokens;
    kite::FxScriptLexer().openLexer(text, "p.pu", tokens);
    std::list<kite::FxConcreteNode*> nodes;
    // Capturing starts after the lexer has run, so output holds the parser's messages alone.
    testing::internal::CaptureStdout();
    kite::FxScriptParser().parse(nodes, tokens);
    FxScriptParserTestResult result;
    result.output = testing::internal::GetCapturedStdout();
    for (const auto* node : nodes) {
        EXPECT_EQ(nullptr, node->parent);
        // The dump has to come before the delete below, because it walks the children.
        result.tree += (result.tree.empty() ? "" : " ") + fxScriptParserTestDump(node);
        delete node;
    }
    for (auto* token : tokens)
        delete token;
    return result;
}

TEST(FxScriptParserTest, ObjectsAndPropertyLines)
{
    // Word 2, left brace 5, right brace 6, quote 4, variable 0.
    auto result = fxScriptParserTestParse("system demo\n{\n  technique\n  {\n    emitter Box e1 {\n      rate 5 $v\n"
                                          "      name \"two words\"\n    }\n  }\n}\n");
    // An object's name and extra words are children of its type word, followed by both braces. The
    // contents hang under the left brace, and the right brace is its sibling. A line end closes a
    // property, which is why "rate" and "name" are separate nodes.
    EXPECT_EQ("2system(2demo 5{(2technique(5{(2emitter(2Box 2e1 5{(2rate(25 0$v) 2name(4two words)) 6})) 6})) 6})",
              result.tree);
    EXPECT_EQ("", result.output);

    // A line comment joins the next line to the property; a "{" outside an
    // object header is ignored.
    EXPECT_EQ("2a(21 2b 2c) 2d(22)", fxScriptParserTestParse("{\na 1 // note\nb c\nd 2\n").tree);
    EXPECT_EQ("2x(5{ 6}) 2d(22)", fxScriptParserTestParse("x {\n}\n{\nd 2\n").tree);
}

TEST(FxScriptParserTest, StatementsAndBaseNames)
{
    auto result = fxScriptParserTestParse("import \"my file.pu\" from lib\nset $speed 10\nset $name \"a b\"\n"
                                          "emitter Box e : \"base\" other\n{\n}\n");
    // "from" leaves no node. Quotes are stripped from the import target and the set value, but a
    // quoted base name keeps them. Base names hang under the colon, and the header continues over
    // the line end to its brace.
    EXPECT_EQ("3import(4my file.pu 2lib) 1set(0$speed 210) 1set(0$name 4a b) "
              "2emitter(2Box 2e 7:(4\"base\" 2other) 5{ 6})",
              result.tree);
    EXPECT_EQ("", result.output);
}

TEST(FxScriptParserTest, MalformedAndTruncatedStatementsPrintTheirMessages)
{
    // Statements that lack a part still give a node with the parts that were found. A brace where
    // a value belongs becomes a kind 4 child with empty text, shown as a bare "4". An object left
    // open has no right brace node and prints nothing, and stray right braces become top nodes.
    const struct
    {
        const char* text;
        const char* tree;
        // Compared exactly, line ends included: the import messages have none, so two of them run
        // together.
        const char* output;
    } cases[] = {
        {"import", "3import", "Except,expected import target at line :1,ScriptParser::parse"
                              "expected import source at line :1,ScriptParser::parse"},
        {"\nimport a", "3import(2a)", "expected import source at line :2,ScriptParser::parse"},
        {"import a from", "3import(2a)", "expected import source at line :1,ScriptParser::parse"},
        {"import { from }", "3import(4 4)", "Except,expected import target at line :1,ScriptParser::parse"
                                            "expected import source at line :1,ScriptParser::parse"},
        {"set", "1set", "Exceptionexpected variable value at line 1 ScriptParser::parse\n"},
        {"set $v", "1set(0$v)", "expected variable value at line 1 ScriptParser::parse\n"},
        {"set x y", "1set(0x 2y)", "Exception"},
        {"set $v {", "1set(0$v 4)", "expected variable value at line 1 ScriptParser::parse\n"},
        {"a :", "2a(7:)", "expected object identifier at line 1 ScriptParser::parse\n"},
        {"a : \n\n", "2a(7:)", "expected object identifier at line 1 ScriptParser::parse\n"},
        {"a { b", "2a(5{(2b))", ""},
        {"} }", "6} 6}", ""},
    };
    for (const auto& c : cases) {
        auto result = fxScriptParserTestParse(c.text);
        EXPECT_EQ(c.tree, result.tree) << c.text;
        EXPECT_EQ(c.output, result.output) << c.text;
    }
}

} // namespace
