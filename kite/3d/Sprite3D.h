#pragma once
// The scene-graph node that shows a 3D model (".c3b", ".c3t" or ".obj"):
// meshes, skins and a skeleton built from the model's records, one program
// per vertex layout (the lit variants while a light of the running scene
// shares a bit with the light mask), culling against the visiting camera,
// one mesh command per visible mesh each frame, and attach nodes that glue
// nodes to bones. Models are read once per path (Sprite3DCache).

#include "kite/2d/Layer.h"
#include "kite/2d/Node.h"
#include "kite/base/Types.h"
#include "kite/base/Vector.h"
#include "kite/math/AABB.h"
#include "kite/math/Mat4.h"

#include <string>
#include <unordered_map>

namespace kite {

class AttachNode;
class Mesh;
class MeshIndexData;
class MeshVertexData;
class ModelData;
class NodeData;
class NodeDatas;
class Skeleton3D;
class Texture2D;
struct MaterialDatas;
struct MeshDatas;

class Sprite3D : public Node, public BlendProtocol
{
public:
    // Null when the model cannot be loaded.
    static Sprite3D* create(const std::string& modelPath);

    bool initWithFile(const std::string& path);
    // Reads a model file into the three record sets.
    static bool loadFromFile(const std::string& path, NodeDatas* nodedatas, MeshDatas* meshdatas,
                             MaterialDatas* materialdatas);

    void setTexture(const std::string& texFile);
    void setTexture(Texture2D* texture);

    Mesh* getMeshByIndex(int index) const;
    Mesh* getMeshByName(const std::string& name) const;
    long getMeshCount() const { return _meshes.size(); }
    const Vector<Mesh*>& getMeshes() const { return _meshes; }
    Skeleton3D* getSkeleton() const { return _skeleton; }

    // The attach node of a bone, made on first request; null when the
    // skeleton has no bone of that name.
    AttachNode* getAttachNode(const std::string& boneName);
    void removeAllAttachNode();

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    void setGLProgramState(GLProgramState* glProgramState) override;
    void setGLProgram(GLProgram* glprogram) override;

    // World-space box of the visible meshes.
    const AABB& getAABB() const;
    Rect getBoundingBox() const override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Meshes of a sprite that runs actions write depth even when transparent.
    Action* runAction(Action* action) override;

    void setLightMask(unsigned int mask) { _lightMask = mask; }
    unsigned int getLightMask() const { return _lightMask; }

    void setForceDepthWrite(bool value) { _forceDepthWrite = value; }
    bool isForceDepthWrite() const { return _forceDepthWrite; }

    MeshIndexData* getMeshIndexData(const std::string& indexId) const;

protected:
    Sprite3D();
    ~Sprite3D() override;

    bool loadFromCache(const std::string& path);
    bool initFrom(const NodeDatas& nodedatas, const MeshDatas& meshdatas, const MaterialDatas& materialdatas);
    void createNode(NodeData* nodedata, Node* root, const MaterialDatas& materialdatas, bool singleSprite);
    Sprite3D* createSprite3DNode(NodeData* nodedata, ModelData* modeldata, const MaterialDatas& materialdatas);
    void createAttachSprite3DNode(NodeData* nodedata, const MaterialDatas& materialdatas);
    // A program state per vertex data, lit or not, given to the meshes.
    void genGLProgramState(bool useLight = false);
    void onAABBDirty() { _aabbDirty = true; }
    void clearModel();

    Skeleton3D* _skeleton = nullptr;
    Vector<MeshVertexData*> _meshVertexDatas;
    std::unordered_map<std::string, AttachNode*> _attachments;
    BlendFunc _blend;
    Vector<Mesh*> _meshes;
    mutable AABB _aabb;
    mutable Mat4 _nodeToWorldTransform;
    mutable bool _aabbDirty = true;
    unsigned int _lightMask = 0xFFFFFFFFu;
    bool _shaderUsingLight = false;
    bool _forceDepthWrite = false;
};

} // namespace kite
