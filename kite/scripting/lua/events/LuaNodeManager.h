#pragma once
// kite::LuaNodeManager: the script touch settings of all nodes that have
// some, found by node object id. The list holds each settings object; the
// manager deletes itself when its list becomes empty. Main thread only.

#include "kite/base/Ref.h"
#include "kite/base/Vector.h"

namespace kite {

class LuaEventNode;
class Node;

class LuaNodeManager : public Ref
{
public:
    // The manager, made on first use.
    static LuaNodeManager* getInstance();
    // The manager when one exists, else null: for lookups that must not make
    // one (queries, node destruction).
    static LuaNodeManager* getInstanceIfExists();

    // The settings of node (by object id, linear search); when it has none
    // and create is true, new default settings are appended and returned.
    LuaEventNode* getLuaNodeByNode(Node* node, bool create);
    // Erases the entry (releasing it); an empty list destroys the manager.
    void removeLuaNode(LuaEventNode* luaNode);

    const Vector<LuaEventNode*>& getLuaNodes() const { return _eventNodes; }

    // Switches touch off for every node with settings, detaches and drops the
    // settings: for when nodes can no longer report their destruction (the
    // script engine goes away), so that none is left pointing at a freed node.
    static void removeAllLuaNodes();

    ~LuaNodeManager() override;

private:
    LuaNodeManager();

    Vector<LuaEventNode*> _eventNodes;
};

// The node's settings without making any: null when it has none.
LuaEventNode* findLuaEventNode(Node* node);

} // namespace kite
