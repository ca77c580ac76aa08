#pragma once
// Reads 3D model bundles, binary (".c3b") and JSON text (".c3t"), into the
// model records, and converts what the OBJ reader gives (".obj"). A reader
// holds one loaded file; the section readers pick the branch for the file's
// version text. Main thread only.
//
// Outside data is checked before use: counts are held against the bytes or
// array elements that carry them, section offsets against the file, index
// lists against the vertices they point into, blend indices against the
// bones of the skins that draw them, bone links against the bones read,
// matrices and names against their limits. What does not hold is
// refused or cut with one log line naming the file. Texture names join the
// model's folder only when they stay inside it (no absolute path, no ".."
// part); others are refused and leave the texture's file name empty.

#include "kite/3d/Bundle3DData.h"
#include "kite/3d/BundleReader.h"
#include "kite/base/Data.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kite {

struct BundleReference
{
    std::string id;
    uint32_t type = 0;
    uint32_t offset = 0;
};

class Bundle3D
{
public:
    // Section types of the binary form.
    enum : uint32_t
    {
        SectionNodes = 2,
        SectionAnimations = 3,
        SectionMaterials = 16,
        SectionMeshes = 34,
        SectionSkin = 36,
    };

    // Deepest node or bone hierarchy read; deeper files are refused.
    static constexpr int kMaxHierarchyDepth = 256;

    static Bundle3D* createBundle();
    static void destroyBundle(Bundle3D* bundle);

    virtual void clear();
    // Reads the file at a full path and keeps it for the section readers.
    virtual bool load(const std::string& path);
    virtual bool loadSkinData(const std::string& id, SkinData* skindata);
    virtual bool loadAnimationData(const std::string& id, Animation3DData* animationdata);
    virtual bool loadMeshDatas(MeshDatas& meshdatas);
    virtual bool loadNodes(NodeDatas& nodedatas);
    virtual bool loadMaterials(MaterialDatas& materialdatas);
    virtual ~Bundle3D();

    // The OBJ conversion: one mesh for the file, one part, material and node
    // per shape. `mtlBasePath` may be null (then the file's folder).
    static bool loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                        const std::string& fullPath, const char* mtlBasePath = nullptr);

    // The box of the first three floats of every indexed vertex; indices
    // whose vertex does not fit in `vertices` are passed over.
    static AABB calculateAABB(const std::vector<float>& vertices, int stride, const std::vector<uint16_t>& indices);

    // False (logged) when a vertex that a model part draws names a bone its
    // skin lacks: every blend index must be below the part's bone count
    // (none for the parts drawn without a skin: those of the bone trees and
    // those without bones), or the skinning programs read palette rows no
    // skin uploaded. Called once the meshes and the nodes are read.
    bool checkBlendIndices(const MeshDatas& meshdatas, const NodeDatas& nodedatas) const;

    static unsigned int parseGLType(const std::string& str);
    // parseGLType of a vertex attribute's type name; 0 (logged with the
    // file) for a name that is no component type a GL ES 2.0 vertex
    // attribute has: the mesh is refused, or its draw would read the
    // attribute through whatever pointer it kept.
    static unsigned int parseVertexAttribType(const std::string& str, const std::string& file);
    static int parseGLProgramAttribute(const std::string& str);
    static int parseGLTextureType(const std::string& str);

    const std::string& getVersion() const { return version; }
    bool isBinaryLoaded() const { return isBinary; }

protected:
    Bundle3D();

    bool loadJson(const std::string& path);
    bool loadBinary(const std::string& path);

    bool loadMeshDatasBinary(MeshDatas& meshdatas);
    bool loadMeshDatasBinary_0_1(MeshDatas& meshdatas);
    bool loadMaterialsBinary(MaterialDatas& materialdatas);
    bool loadMaterialsBinary_0_1(MaterialDatas& materialdatas);
    bool loadMaterialsBinary_0_2(MaterialDatas& materialdatas);
    bool loadNodesBinary(NodeDatas& nodedatas);
    // Null when the record cannot be read; `stopped` is then set, since the
    // bytes after it have no known start.
    NodeData* parseNodesRecursivelyBinary(bool& skeleton, bool singleSprite, int depth, bool& stopped);
    // False (logged) when `count` elements of at least `bytesEach` bytes
    // cannot fit in what is left of the file.
    bool countFits(uint64_t count, uint64_t bytesEach, const char* what);
    bool loadSkinDataBinary(SkinData* skindata);
    bool loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata);
    BundleReference* seekToFirstType(unsigned int type, const std::string& id = "");

    bool loadMeshDataJson_0_1(MeshDatas& meshdatas);
    bool loadMeshDatasJson(MeshDatas& meshdatas);
    bool loadMaterialDataJson_0_1(MaterialDatas& materialdatas);
    bool loadMaterialDataJson_0_2(MaterialDatas& materialdatas);
    bool loadMaterialsJson(MaterialDatas& materialdatas);
    bool loadNodesJson(NodeDatas& nodedatas);
    NodeData* parseNodesRecursivelyJson(const rapidjson::Value& jvalue, bool singleSprite, int depth = 0);
    bool loadSkinDataJson(SkinData* skindata);
    bool loadAnimationDataJson(const std::string& id, Animation3DData* animationdata);

    // One diffuse texture clamped at the edges, the texture of the old forms.
    static NTextureData makeDiffuseTexture(const std::string& filename);
    // Appends a material of no id whose one diffuse texture is `name`.
    void appendDiffuseMaterial(MaterialDatas& materialdatas, const std::string& name) const;
    // The old versions keep no nodes: they are built from the skin.
    bool loadNodesFromSkin(NodeDatas& nodedatas);
    // `name` joined with the model's folder; "" for "" and for a name that
    // leaves the folder (logged).
    std::string textureFileName(const std::string& name) const;
    // False (logged) when an index of some part has no vertex in the mesh.
    bool checkIndices(const MeshData& mesh) const;

    std::string modelDirectory;
    std::string loadedPath;
    std::string version;
    std::unique_ptr<char[]> jsonText;
    rapidjson::Document document;
    std::unique_ptr<Data> binaryData;
    BundleReader reader;
    uint32_t referenceCount = 0;
    std::unique_ptr<BundleReference[]> references;
    bool isBinary = false;
};

// Reads one bone hierarchy object of a text bundle and its descendants.
bool getChildMap(std::map<int, std::vector<int>>& boneChildren, SkinData* skinData, const rapidjson::Value& val,
                 int depth = 0);

} // namespace kite
