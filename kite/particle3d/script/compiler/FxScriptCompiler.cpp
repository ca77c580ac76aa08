/*
 * Turns a script file into a cached tree of abstract nodes: the text is lexed and parsed into
 * concrete nodes, which visit then converts. visit and visitList call each other, with _current
 * naming the node that receives new children, _depth the nesting and _nodes the top-level list.
 * The second compile sets these up first, so the two must not be called outside it.
 */
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"

#include "kite/particle3d/script/compiler/FxScriptLexer.h"
#include "kite/particle3d/script/compiler/FxScriptParser.h"
#include "kite/platform/FileUtils.h"

#include <cstdio>
#include <iterator>
#include <vector>

namespace kite {

namespace {

void fxScriptCompilerDeleteNodes(FxAbstractNodeList& nodes)
{
    for (FxAbstractNode* node : nodes)
        delete node;
    nodes.clear();
}

} // namespace

FxScriptCompiler* FxScriptCompiler::Instance()
{
    static FxScriptCompiler compiler;
    return &compiler;
}

FxScriptCompiler::~FxScriptCompiler()
{
    for (auto& entry : _compiledScripts)
        fxScriptCompilerDeleteNodes(entry.second);
}

const FxAbstractNodeList* FxScriptCompiler::compile(const std::string& file, bool& isFirstCompile)
{
    auto found = _compiledScripts.find(file);
    if (found != _compiledScripts.end()) {
        isFirstCompile = false;
        // A map entry keeps its address when others are added, so callers may hold on to the list
        // pointer.
        return &found->second;
    }

    const std::string text = FileUtils::getInstance()->getStringFromFile(file);
    std::vector<FxScriptToken*> tokens;
    FxScriptLexer lexer;
    lexer.openLexer(text, file, tokens);
    std::list<FxConcreteNode*> concrete;
    FxScriptParser parser;
    parser.parse(concrete, tokens);

    const bool compiled = compile(concrete, file);

    // The abstract nodes hold their own copies of the strings, so the concrete nodes and tokens
    // can go whether or not the conversion worked.
    for (FxConcreteNode* node : concrete)
        delete node;
    for (FxScriptToken* token : tokens)
        delete token;

    isFirstCompile = compiled;
    return compiled ? &_compiledScripts[file] : nullptr;
}

bool FxScriptCompiler::compile(const std::list<FxConcreteNode*>& nodes, const std::string& file)
{
    if (nodes.empty())
        return false;

    FxAbstractNodeList converted;
    _nodes = &converted;
    _current = nullptr;
    _depth = 0;
    const bool ok = visitList(nodes);
    _nodes = nullptr;
    _current = nullptr;
    if (!ok) {
        fxScriptCompilerDeleteNodes(converted);
        return false;
    }

    // Replacing an entry deletes its nodes but keeps the list object, so a list pointer handed out
    // earlier then shows the new nodes, while pointers to the old nodes must no longer be used.
    FxAbstractNodeList& entry = _compiledScripts[file];
    fxScriptCompilerDeleteNodes(entry);
    entry.swap(converted);
    return true;
}

bool FxScriptCompiler::visitList(const std::list<FxConcreteNode*>& nodes)
{
    for (FxConcreteNode* node : nodes) {
        if (!visit(node))
            return false;
    }
    return true;
}

bool FxScriptCompiler::visit(FxConcreteNode* node)
{
    // Depth 0 is the top level, so nodes at depths 0 to 255 are converted and the first one at 256
    // fails the whole compile.
    if (_depth >= MAX_NESTING) {
        std::printf("script nested too deeply at line %d in %s\n", static_cast<int>(node->line), node->file.c_str());
        return false;
    }

    FxAbstractNode* created = nullptr;
    const auto& children = node->children;
    // The concrete tree has no object type: an object is a node whose last two children are a left
    // and a right brace. For emitter Box { rate 5 } the children of emitter are Box, { and }, with
    // rate below the {. A node with children but no such pair becomes a property, and one without
    // children an atom.
    const bool isObject = children.size() >= 2 && children.back()->type == FxConcreteNodeType::RightBrace
        && (*std::prev(children.end(), 2))->type == FxConcreteNodeType::LeftBrace;

    // Every new node is in the tree before its own children are visited, so
    // that a failed visit leaves nothing unowned.
    auto insert = [this](FxAbstractNode* made, FxConcreteNode* from) {
        made->line = from->line;
        made->file = from->file;
        // _current is only ever null, a property or an object, so the cast in the last branch
        // holds.
        if (!_current)
            _nodes->push_back(made);
        else if (_current->type == FxAbstractNodeType::Property)
            static_cast<FxPropertyAbstractNode*>(_current)->values.push_back(made);
        else
            static_cast<FxObjectAbstractNode*>(_current)->children.push_back(made);
    };

    bool ok = true;
    if (children.empty()) {
        auto* atom = new FxAtomAbstractNode(_current);
        atom->value = node->token;
        created = atom;
        insert(created, node);
    } else if (isObject) {
        auto* object = new FxObjectAbstractNode(_current);
        object->cls = node->token;
        created = object;
        insert(created, node);

        // The header: the class keyword, an optional name (a word), then
        // values up to the left brace.
        FxConcreteNode* body = nullptr;
        auto it = children.begin();
        // In emitter Box the word Box becomes the name; a quoted first item is not a Word and goes
        // into values instead.
        if (it != children.end() && (*it)->type == FxConcreteNodeType::Word) {
            object->name = (*it)->token;
            ++it;
        }
        for (; it != children.end(); ++it) {
            if ((*it)->type == FxConcreteNodeType::LeftBrace) {
                body = *it;
                break;
            }
            auto* atom = new FxAtomAbstractNode(object);
            atom->value = (*it)->token;
            atom->file = (*it)->file;
            atom->line = (*it)->line;
            object->values.push_back(atom);
        }

        FxAbstractNode* previous = _current;
        _current = object;
        ++_depth;
        if (body)
            ok = visitList(body->children);
        --_depth;
        _current = previous;
    } else {
        auto* property = new FxPropertyAbstractNode(_current);
        property->name = node->token;
        created = property;
        insert(created, node);

        FxAbstractNode* previous = _current;
        _current = property;
        ++_depth;
        ok = visitList(children);
        --_depth;
        _current = previous;
    }
    return ok;
}

} // namespace kite
