// A particle or material script through the lexer, the parser and the
// compiler: every input must give a tree or a clean failure, and the
// compiled tree must hang together (each node's parent is its holder).

#include "kite/particle3d/script/compiler/FxAbstractNode.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/compiler/FxScriptLexer.h"
#include "kite/particle3d/script/compiler/FxScriptParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

namespace {

void fxScriptFuzzerCheck(const kite::FxAbstractNode* node, const kite::FxAbstractNode* parent)
{
    if (node->parent != parent)
        abort();
    const kite::FxAbstractNodeList* lists[2] = {nullptr, nullptr};
    if (node->type == kite::FxAbstractNodeType::Object) {
        auto* object = static_cast<const kite::FxObjectAbstractNode*>(node);
        lists[0] = &object->children;
        lists[1] = &object->values;
    } else if (node->type == kite::FxAbstractNodeType::Property) {
        lists[0] = &static_cast<const kite::FxPropertyAbstractNode*>(node)->values;
    } else if (node->type != kite::FxAbstractNodeType::Atom) {
        abort();
    }
    for (const auto* list : lists) {
        if (list) {
            for (const auto* child : *list)
                fxScriptFuzzerCheck(child, node);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser's messages go to standard output; keep the run quiet.
    static bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<kite::FxScriptToken*> tokens;
    kite::FxScriptLexer().openLexer(text, "fuzz.pu", tokens);
    std::list<kite::FxConcreteNode*> concrete;
    kite::FxScriptParser().parse(concrete, tokens);

    // One cache entry, replaced by every input.
    kite::FxScriptCompiler* compiler = kite::FxScriptCompiler::Instance();
    if (compiler->compile(concrete, "fuzz.pu")) {
        bool first = true;
        const kite::FxAbstractNodeList* nodes = compiler->compile("fuzz.pu", first);
        if (!nodes || first || nodes->empty())
            abort();
        for (const auto* node : *nodes) {
            fxScriptFuzzerCheck(node, nullptr);
            delete node->clone();
        }
    }

    for (auto* node : concrete)
        delete node;
    for (auto* token : tokens)
        delete token;
    return 0;
}
