#pragma once
// Splits the text of a particle or material script into tokens: braces,
// colons, variables ("$name"), words, quoted texts and line ends. Line and
// block comments are dropped; runs of line ends give one newline token.

#include <cstdint>
#include <string>
#include <vector>

namespace kite {

enum class FxTokenType
{
    LeftBrace = 0,
    RightBrace = 1,
    Colon = 2,
    Variable = 3,
    Word = 4,
    Quote = 5,
    Newline = 6,
};

// One token on the heap; whoever holds the vector deletes them.
struct FxScriptToken
{
    std::string lexeme; // as lexed: a quote keeps its two quote characters
    std::string file;
    FxTokenType type = FxTokenType::Word;
    uint32_t line = 0;
};

class FxScriptLexer
{
public:
    FxScriptLexer() {}
    ~FxScriptLexer() {}

    // Appends the tokens of text; source goes into every token's file.
    void openLexer(const std::string& text, const std::string& source, std::vector<FxScriptToken*>& tokens);
    // Classifies one lexeme and appends it (a repeated newline is dropped).
    void setToken(const std::string& lexeme, int line, const std::string& source, std::vector<FxScriptToken*>* tokens);
};

} // namespace kite
