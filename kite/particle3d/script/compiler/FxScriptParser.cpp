/*
 * Turns the flat token list into a tree of concrete nodes that hold copies of the token text, so
 * the tokens may be deleted afterwards. parse walks the tokens with an index and two states: Ready
 * waits for a statement, Object collects what follows a keyword. parent names the node that
 * receives the next child: in Ready the open left brace, or null at the top level, and in Object
 * the keyword's node. The caller owns the top-level nodes.
 */
#include "kite/particle3d/script/compiler/FxScriptParser.h"

#include <cstdio>

namespace kite {

FxConcreteNode::~FxConcreteNode()
{
    // Iterative, so that a deeply nested script cannot exhaust the stack.
    std::list<FxConcreteNode*> pending;
    pending.swap(children);
    while (!pending.empty()) {
        FxConcreteNode* node = pending.front();
        pending.pop_front();
        // Taking over the node's children before deleting it leaves its own destructor an empty
        // list, so the destructor calls never nest more than one deep.
        pending.splice(pending.end(), node->children);
        delete node;
    }
}

namespace {

FxConcreteNode* fxScriptParserMakeNode(const FxScriptToken* token, FxConcreteNodeType type)
{
    auto* node = new FxConcreteNode();
    node->token = token->lexeme;
    node->file = token->file;
    node->line = token->line;
    node->type = type;
    return node;
}

// A statement's target, source or value: a word stays a word; anything else
// is taken as a quote and loses its first and last characters.
FxConcreteNode* fxScriptParserMakeValue(const FxScriptToken* token)
{
    if (token->type == FxTokenType::Word)
        return fxScriptParserMakeNode(token, FxConcreteNodeType::Word);
    FxConcreteNode* node = fxScriptParserMakeNode(token, FxConcreteNodeType::Quote);
    // The five characters "box" give box. The size test keeps size() - 2 from wrapping round for a
    // single character, which becomes an empty string.
    node->token = node->token.size() >= 2 ? node->token.substr(1, node->token.size() - 2) : std::string();
    return node;
}

bool fxScriptParserIsValue(const FxScriptToken* token)
{
    return token->type == FxTokenType::Word || token->type == FxTokenType::Quote;
}

void fxScriptParserAddChild(FxConcreteNode* parent, FxConcreteNode* child)
{
    child->parent = parent;
    parent->children.push_back(child);
}

} // namespace

void FxScriptParser::parse(std::list<FxConcreteNode*>& nodes, const std::vector<FxScriptToken*>& tokens)
{
    enum class State
    {
        Ready,
        Object,
    };
    State state = State::Ready;
    FxConcreteNode* parent = nullptr;
    const size_t end = tokens.size();

    auto insert = [&](FxConcreteNode* node) {
        if (parent) {
            fxScriptParserAddChild(parent, node);
        } else {
            node->parent = nullptr;
            nodes.push_back(node);
        }
    };
    // A right brace goes to target's children, or to the top level.
    auto closeInto = [&](FxConcreteNode* target, const FxScriptToken* token) {
        FxConcreteNode* brace = fxScriptParserMakeNode(token, FxConcreteNodeType::RightBrace);
        if (target) {
            fxScriptParserAddChild(target, brace);
        } else {
            nodes.push_back(brace);
        }
        // parent becomes the node around the closed object, so the next statement is added as that
        // object's sibling.
        parent = target ? target->parent : nullptr;
    };

    size_t i = 0;
    while (i < end) {
        const FxScriptToken* token = tokens[i];
        if (state == State::Ready) {
            // import and set are statements only in Ready; while a keyword's values are being
            // collected they are ordinary words.
            if (token->type == FxTokenType::Word && token->lexeme == "import") {
                FxConcreteNode* import = fxScriptParserMakeNode(token, FxConcreteNodeType::Import);
                // import <target> <skipped> <source>
                if (i + 1 >= end || !fxScriptParserIsValue(tokens[i + 1]))
                    std::printf("Except,expected import target at line :%d,ScriptParser::parse", static_cast<int>(import->line));
                if (i + 1 < end)
                    fxScriptParserAddChild(import, fxScriptParserMakeValue(tokens[i + 1]));
                if (i + 3 >= end || !fxScriptParserIsValue(tokens[i + 3]))
                    std::printf("expected import source at line :%d,ScriptParser::parse", static_cast<int>(import->line));
                if (i + 3 < end)
                    fxScriptParserAddChild(import, fxScriptParserMakeValue(tokens[i + 3]));
                insert(import);
                i += 4;
                continue;
            }
            if (token->type == FxTokenType::Word && token->lexeme == "set") {
                // set $size 5 gives a VariableAssign node with the children $size and 5. The state
                // stays Ready, so the next token starts a new statement.
                FxConcreteNode* assign = fxScriptParserMakeNode(token, FxConcreteNodeType::VariableAssign);
                if (i + 1 >= end || tokens[i + 1]->type != FxTokenType::Variable)
                    std::printf("Exception");
                if (i + 1 < end)
                    fxScriptParserAddChild(assign, fxScriptParserMakeNode(tokens[i + 1], FxConcreteNodeType::Variable));
                if (i + 2 >= end || !fxScriptParserIsValue(tokens[i + 2]))
                    std::printf("expected variable value at line %d ScriptParser::parse\n", static_cast<int>(assign->line));
                if (i + 2 < end)
                    fxScriptParserAddChild(assign, fxScriptParserMakeValue(tokens[i + 2]));
                insert(assign);
                i += 3;
                continue;
            }
            if (token->type == FxTokenType::Word) {
                FxConcreteNode* word = fxScriptParserMakeNode(token, FxConcreteNodeType::Word);
                insert(word);
                parent = word;
                state = State::Object;
            } else if (token->type == FxTokenType::RightBrace) {
                // In Ready a non-null parent is the open left brace, and its parent is the object.
                // The right brace thus becomes the left one's sibling, the pair by which
                // FxScriptCompiler recognises an object. Other token types met in Ready are passed
                // over.
                closeInto(parent ? parent->parent : nullptr, token);
            }
            ++i;
            continue;
        }

        switch (token->type) {
        case FxTokenType::Newline: {
            // Looks past blank lines without consuming them. With system A, a line end and then {,
            // the state stays Object and the brace lands below system. With another token, or at
            // the end of the list, the statement is finished and parent steps back out.
            size_t next = i + 1;
            while (next < end && tokens[next]->type == FxTokenType::Newline)
                ++next;
            // A "{" on a later line still opens this object's body.
            if (next >= end || tokens[next]->type != FxTokenType::LeftBrace) {
                parent = parent ? parent->parent : nullptr;
                state = State::Ready;
            }
            ++i;
            break;
        }
        case FxTokenType::LeftBrace: {
            FxConcreteNode* brace = fxScriptParserMakeNode(token, FxConcreteNodeType::LeftBrace);
            insert(brace);
            // Statements of the body hang below the brace and not the keyword, which keeps them
            // apart from the header values.
            parent = brace;
            state = State::Ready;
            ++i;
            break;
        }
        case FxTokenType::RightBrace: {
            // A body may close on the line of its last property. In system A { rate 5 } parent is
            // rate, whose parent is the left brace; the step below goes on to system, where the
            // right brace belongs. Without an open brace the target is null and the right brace
            // goes to the top level.
            FxConcreteNode* target = parent ? parent->parent : nullptr;
            if (target && target->type == FxConcreteNodeType::LeftBrace && target->parent)
                target = target->parent;
            closeInto(target, token);
            state = State::Ready;
            ++i;
            break;
        }
        case FxTokenType::Colon: {
            FxConcreteNode* colon = fxScriptParserMakeNode(token, FxConcreteNodeType::Colon);
            size_t next = i + 1;
            while (next < end && tokens[next]->type == FxTokenType::Newline)
                ++next;
            if (next >= end || !fxScriptParserIsValue(tokens[next]))
                std::printf("expected object identifier at line %d ScriptParser::parse\n", static_cast<int>(colon->line));
            // The base names after a colon keep their quotes.
            while (next < end && fxScriptParserIsValue(tokens[next])) {
                FxConcreteNodeType type = tokens[next]->type == FxTokenType::Word ? FxConcreteNodeType::Word
                                                                                  : FxConcreteNodeType::Quote;
                fxScriptParserAddChild(colon, fxScriptParserMakeNode(tokens[next], type));
                ++next;
            }
            insert(colon);
            i = next;
            break;
        }
        case FxTokenType::Variable:
            insert(fxScriptParserMakeNode(token, FxConcreteNodeType::Variable));
            ++i;
            break;
        case FxTokenType::Quote:
            insert(fxScriptParserMakeValue(token));
            ++i;
            break;
        case FxTokenType::Word:
            insert(fxScriptParserMakeNode(token, FxConcreteNodeType::Word));
            ++i;
            break;
        }
    }
}

} // namespace kite
