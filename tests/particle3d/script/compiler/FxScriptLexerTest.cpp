// The particle-script lexer: token kinds and lines, comments, line ends,
// quotes with their escapes and the text ending inside a quote.

#include "kite/particle3d/script/compiler/FxScriptLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the lexer on short texts and compares the kind, text and line of the tokens it produces.
// The lexer fills a vector with heap tokens that the caller must delete, which this holder does
// when it goes out of scope. The lexing helper copies what the tests need into plain pairs before
// that happens, so no test handles a token pointer.
struct FxScriptLexerTestTokens
{
    std::vector<kite::FxScriptToken*> tokens;
    ~FxScriptLexerTestTokens()
    {
        for (auto* token : tokens)
            delete token;
    }
};

// Gives kind and text per token. If lines is passed, the line numbers are appended in the same
// order, so index i means the same token in both.
std::vector<std::pair<kite::FxTokenType, std::string>> fxScriptLexerTestLex(const std::string& text,
                                                                            std::vector<unsigned>* lines = nullptr)
{
    FxScriptLexerTestTokens owned;
    kite::FxScriptLexer().openLexer(text, "test.pu", owned.tokens);
    std::vector<std::pair<kite::FxTokenType, std::string>> result;
    for (auto* token : owned.tokens) {
        EXPECT_EQ("test.pu", token->file);
        result.emplace_back(token->type, token->lexeme);
        if (lines)
            lines->push_back(token->line);
    }
    return result;
}

using T = kite::FxTokenType;

TEST(FxScriptLexerTest, ClassifiesTokensAndCountsLines)
{
    std::vector<unsigned> lines;
    auto tokens = fxScriptLexerTestLex("system demo\n{\n\t$v \"a b\" : x{y}\n}", &lines);
    // Braces end a word without a space, so "x{y}" gives four tokens. A variable keeps its "$" and
    // a quote its quotation marks.
    const std::vector<std::pair<T, std::string>> expected = {
        {T::Word, "system"},
        {T::Word, "demo"},
        {T::Newline, "\n"},
        {T::LeftBrace, "{"},
        {T::Newline, "\n"},
        {T::Variable, "$v"},
        {T::Quote, "\"a b\""},
        {T::Colon, ":"},
        {T::Word, "x"},
        {T::LeftBrace, "{"},
        {T::Word, "y"},
        {T::RightBrace, "}"},
        {T::Newline, "\n"},
        {T::RightBrace, "}"},
    };
    EXPECT_EQ(expected, tokens);
    // A newline token carries the line that it ends: the first is on 1, while the brace after it
    // is on 2.
    EXPECT_EQ((std::vector<unsigned> {1, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4}), lines);
}

TEST(FxScriptLexerTest, CommentsAndLineEnds)
{
    // A line comment swallows its line end; a block comment still counts lines.
    std::vector<unsigned> lines;
    auto tokens = fxScriptLexerTestLex("\n\n\r\nspeed 5 // note\nfoo /* a\r\nb */ bar\r\n\r\nend", &lines);
    const std::vector<std::pair<T, std::string>> expected = {
        {T::Newline, "\n"},
        {T::Word, "speed"},
        {T::Word, "5"},
        {T::Word, "foo"},
        {T::Word, "bar"},
        {T::Newline, "\r"},
        {T::Word, "end"},
    };
    EXPECT_EQ(expected, tokens);
    EXPECT_EQ((std::vector<unsigned> {1, 4, 4, 5, 6, 6, 8}), lines);

    // Comment characters inside a word belong to it; a lone "/" is a word
    // unless it ends the text.
    EXPECT_EQ((std::vector<std::pair<T, std::string>> {{T::Word, "a//b"}, {T::Word, "c/*d"}, {T::Word, "/"}, {T::Word, "/x"}}),
              fxScriptLexerTestLex("a//b c/*d / /x /"));
}

TEST(FxScriptLexerTest, QuotesKeepTheirTextAndEscapes)
{
    // An escaped quotation mark loses its backslash, but a backslash followed by n stays as two
    // characters, and a real line break is kept.
    EXPECT_EQ((std::vector<std::pair<T, std::string>> {{T::Quote, "\"say \"hi\" \\n\nnext\""}, {T::Quote, "\"\""}}),
              fxScriptLexerTestLex("\"say \\\"hi\\\" \\n\nnext\" \"\""));

    testing::internal::CaptureStdout();
    auto tokens = fxScriptLexerTestLex("name \"never closed");
    // The unfinished quote yields a message and no token; the word before it survives.
    EXPECT_EQ("Exception\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ((std::vector<std::pair<T, std::string>> {{T::Word, "name"}}), tokens);
}

} // namespace
