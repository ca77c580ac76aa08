#pragma once
// Builds the concrete tree of a script from its tokens: statements ("import",
// "set"), object headers with their braces and property lines. Malformed
// statements print a message on standard output and parsing goes on; the
// parser never reads past the last token.

#include "kite/particle3d/script/compiler/FxScriptLexer.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace kite {

enum class FxConcreteNodeType
{
    Variable = 0,
    VariableAssign = 1,
    Word = 2,
    Import = 3,
    Quote = 4,
    LeftBrace = 5,
    RightBrace = 6,
    Colon = 7,
};

// A node owns its children; deleting it deletes the whole subtree.
struct FxConcreteNode
{
    FxConcreteNode() = default;
    FxConcreteNode(const FxConcreteNode&) = delete;
    FxConcreteNode& operator=(const FxConcreteNode&) = delete;
    ~FxConcreteNode();

    std::string token;
    std::string file;
    uint32_t line = 0;
    FxConcreteNodeType type = FxConcreteNodeType::Word;
    std::list<FxConcreteNode*> children;
    FxConcreteNode* parent = nullptr;
};

class FxScriptParser
{
public:
    FxScriptParser() {}
    ~FxScriptParser() {}

    // Appends the top-level nodes; every other node hangs below one of them.
    void parse(std::list<FxConcreteNode*>& nodes, const std::vector<FxScriptToken*>& tokens);
};

} // namespace kite
