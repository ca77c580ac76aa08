#pragma once
// The plain records every model reader fills: mesh data (interleaved float
// vertices, their layout, one 16-bit index list and box per mesh part),
// materials (textures per material), node trees whose model parts name a mesh
// part and a material, and skin and 3D animation data. The sprites, meshes and
// skeletons are built from them; the records stay valid after the reader is
// gone. The owning containers delete what they hold in resetData and in their
// destructors.

#include "kite/math/AABB.h"
#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kite {

// Vertex attribute slots of the model layouts (parseGLProgramAttribute).
enum ModelVertexAttribSlot
{
    MODEL_ATTRIB_POSITION = 0,
    MODEL_ATTRIB_COLOR = 1,
    MODEL_ATTRIB_TEX_COORD = 2,
    MODEL_ATTRIB_TEX_COORD1 = 3,
    MODEL_ATTRIB_TEX_COORD2 = 4,
    MODEL_ATTRIB_TEX_COORD3 = 5,
    MODEL_ATTRIB_NORMAL = 6,
    MODEL_ATTRIB_BLEND_WEIGHT = 7,
    MODEL_ATTRIB_BLEND_INDEX = 8,
};

struct MeshVertexAttrib
{
    int32_t size = 0; // components per vertex
    uint32_t type = 0; // GL component type (GL_FLOAT in practice)
    int32_t semantic = 0; // vertex attribute slot, -1 for an unknown name
    int32_t byteSize = 0; // size * 4
};

struct MeshData
{
    std::vector<float> vertices;
    int32_t vertexFloatCount = 0;
    std::vector<std::vector<uint16_t>> partIndices;
    std::vector<std::string> partIds;
    std::vector<AABB> partBoxes;
    int32_t partCount = 0;
    std::vector<MeshVertexAttrib> attributes;
    int32_t attributeCount = 0;

    // Bytes per interleaved vertex: the sum of the attributes' byte sizes.
    int getPerVertexSize() const;
    // Whole vertices in `vertices` for that layout (0 without a layout).
    size_t getVertexCount() const;
    void resetData();
};

struct MeshDatas
{
    std::vector<MeshData*> meshDatas;

    MeshDatas() = default;
    MeshDatas(const MeshDatas&) = delete;
    MeshDatas& operator=(const MeshDatas&) = delete;
    ~MeshDatas() { resetData(); }
    void resetData();
};

struct NTextureData
{
    // Texture usages (parseGLTextureType).
    enum Usage
    {
        Unknown = 0,
        None = 1,
        Diffuse = 2,
        Emissive = 3,
        Ambient = 4,
        Specular = 5,
        Shininess = 6,
        Normal = 7,
        Bump = 8,
        Transparency = 9,
        Reflection = 10,
    };

    std::string id;
    std::string filename; // already joined with the model's folder
    int32_t usage = Unknown;
    uint32_t wrapS = 0;
    uint32_t wrapT = 0;
};

struct NMaterialData
{
    std::vector<NTextureData> textures;
    std::string id;

    // The first texture of that usage, or null.
    const NTextureData* getTextureData(int32_t usage) const;
};

struct MaterialDatas
{
    std::vector<NMaterialData> materials;

    // The first material with that id, or null.
    const NMaterialData* getMaterialData(const std::string& id) const;
    void resetData() { materials.clear(); }
};

class ModelData
{
public:
    virtual ~ModelData() = default;
    virtual void resetData();

    std::string meshPartId;
    std::string materialId;
    std::vector<std::string> boneNames;
    std::vector<Mat4> invBindPoses; // parallel to boneNames
};

class NodeData
{
public:
    NodeData() = default;
    NodeData(const NodeData&) = delete;
    NodeData& operator=(const NodeData&) = delete;
    virtual ~NodeData() { resetData(); }
    virtual void resetData();

    std::string id;
    Mat4 transform; // relative to the parent
    std::vector<ModelData*> parts;
    std::vector<NodeData*> children;
};

class NodeDatas
{
public:
    NodeDatas() = default;
    NodeDatas(const NodeDatas&) = delete;
    NodeDatas& operator=(const NodeDatas&) = delete;
    virtual ~NodeDatas() { resetData(); }
    void resetData();

    std::vector<NodeData*> skeleton; // roots of bone hierarchies
    std::vector<NodeData*> nodes; // roots of the visible trees
};

// Bones of a skin. A bone's combined index is its position among the skin
// bones, or the skin bone count plus its position among the node bones;
// nodeBoneNames and nodeBoneOriginMatrices are kept parallel.
struct SkinData
{
    std::vector<std::string> skinBoneNames;
    std::vector<std::string> nodeBoneNames;
    std::vector<Mat4> inverseBindPoses;
    std::vector<Mat4> skinBoneOriginMatrices;
    std::vector<Mat4> nodeBoneOriginMatrices;
    std::map<int, std::vector<int>> boneChildren;
    int rootBoneIndex = -1;

    int getSkinBoneNameIndex(const std::string& name) const;
    int getBoneNameIndex(const std::string& name) const;
    void addSkinBoneNames(const std::string& name);
    void addNodeBoneNames(const std::string& name);
    // Sets the origin matrix of a bone that is not a skin bone, adding it
    // (with that matrix) when it is new; returns its combined index.
    int setNodeBoneOrigin(const std::string& name, const Mat4& matrix);
    // The combined index of a bone met as a parent or a child: a bone not
    // known yet is added as a node bone with an identity origin.
    int boneIndexAdding(const std::string& name);
    void resetData();
};

struct Animation3DData
{
    struct Vec3Key
    {
        Vec3Key() = default;
        Vec3Key(float time, const Vec3& value)
            : _time(time)
            , _key(value)
        {}
        float _time = 0;
        Vec3 _key;
    };
    struct QuatKey
    {
        QuatKey() = default;
        QuatKey(float time, const Quaternion& value)
            : _time(time)
            , _key(value)
        {}
        float _time = 0;
        Quaternion _key;
    };

    std::map<std::string, std::vector<Vec3Key>> translationKeys;
    std::map<std::string, std::vector<QuatKey>> rotationKeys;
    std::map<std::string, std::vector<Vec3Key>> scaleKeys;
    float totalTime = 0;

    void resetData();
};

} // namespace kite
