#pragma once
// Reads a particle or material script, lexes, parses and converts it into
// abstract nodes, and keeps the result per file name: every system made from
// the same name reuses one tree, which lives until program exit.

#include "kite/particle3d/script/compiler/FxAbstractNode.h"

#include <list>
#include <map>
#include <string>

namespace kite {

struct FxConcreteNode;

class FxScriptCompiler
{
public:
    // Deeper nesting of objects and values than this fails the compile, so
    // that a malformed script cannot exhaust the stack.
    static constexpr int MAX_NESTING = 256;

    static FxScriptCompiler* Instance();

    FxScriptCompiler() = default;
    ~FxScriptCompiler();
    FxScriptCompiler(const FxScriptCompiler&) = delete;
    FxScriptCompiler& operator=(const FxScriptCompiler&) = delete;

    // The cached tree of file (compiled on first use), or null when the file
    // is missing, empty or yields no nodes. isFirstCompile is true only when
    // this call compiled and cached the tree.
    const FxAbstractNodeList* compile(const std::string& file, bool& isFirstCompile);
    // Converts nodes and caches the tree under file (replacing an entry of
    // that name); false, caching nothing, when nodes is empty or too deep.
    bool compile(const std::list<FxConcreteNode*>& nodes, const std::string& file);

    bool visitList(const std::list<FxConcreteNode*>& nodes);
    bool visit(FxConcreteNode* node);

private:
    std::map<std::string, FxAbstractNodeList> _compiledScripts;
    FxAbstractNode* _current = nullptr;
    FxAbstractNodeList* _nodes = nullptr;
    int _depth = 0;
};

} // namespace kite
