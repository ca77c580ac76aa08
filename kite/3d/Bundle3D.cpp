/*
 * Picks the reader for a loaded model file and holds what the binary and text readers share. load
 * reads a file and records its form and path; the section methods then empty their output and
 * choose a branch by isBinary and version, so load must have succeeded before them. Old versions
 * have their node tree built from the skin data. checkIndices and checkBlendIndices test records
 * already read, while loadObj is static and fills the same records from an OBJ file. The parse
 * functions turn names in the files into GL values, attribute slots and texture usages.
 */
#include "kite/3d/Bundle3D.h"

#include "kite/3d/ModelPaths.h"
#include "kite/3d/ObjLoader.h"
#include "kite/base/Log.h"
#include "kite/renderer/VertexAttribValue.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

namespace kite {

namespace {

MeshVertexAttrib bundleFloatAttribute(int size, int semantic)
{
    MeshVertexAttrib attribute;
    attribute.size = size;
    attribute.type = GL_FLOAT;
    attribute.semantic = semantic;
    attribute.byteSize = size * 4;
    return attribute;
}

// Attaches the node of `index` and its children; each node is attached at
// most once, so links that repeat a bone or run in a circle add nothing.
void bundleAttachChildren(int index, const SkinData& skin, std::vector<NodeData*>& nodes, std::vector<bool>& attached)
{
    // An explicit stack replaces recursion, so a long bone chain costs heap memory and not call
    // depth. Indices on it are valid ones: the caller checks the root, and children are checked
    // before they are pushed.
    std::vector<int> pending {index};
    while (!pending.empty()) {
        const int parent = pending.back();
        pending.pop_back();
        const auto links = skin.boneChildren.find(parent);
        if (links == skin.boneChildren.end())
            continue;
        for (int child : links->second) {
            if (child < 0 || static_cast<size_t>(child) >= nodes.size() || attached[child])
                continue;
            // Marked before it is pushed, so an index enters the stack once at most; with root 0
            // and links 0 to 1 and 1 to 0, the second link is skipped.
            attached[child] = true;
            nodes[parent]->children.push_back(nodes[child]);
            pending.push_back(child);
        }
    }
}

} // namespace

NTextureData Bundle3D::makeDiffuseTexture(const std::string& filename)
{
    NTextureData texture;
    texture.filename = filename;
    texture.usage = NTextureData::Diffuse;
    texture.wrapS = GL_CLAMP_TO_EDGE;
    texture.wrapT = GL_CLAMP_TO_EDGE;
    return texture;
}

// A name that textureFileName refuses still yields a material, with an empty file name, so the
// materials keep their number and order.
void Bundle3D::appendDiffuseMaterial(MaterialDatas& materialdatas, const std::string& name) const
{
    NMaterialData material;
    material.textures.push_back(makeDiffuseTexture(textureFileName(name)));
    materialdatas.materials.push_back(material);
}

Bundle3D* Bundle3D::createBundle()
{
    return new (std::nothrow) Bundle3D();
}

void Bundle3D::destroyBundle(Bundle3D* bundle)
{
    delete bundle;
}

Bundle3D::Bundle3D() = default;

Bundle3D::~Bundle3D()
{
    clear();
}

void Bundle3D::clear()
{
    // The branch follows the form of the file held so far, which is why load calls this before it
    // changes isBinary. The version text stays as it was.
    if (isBinary) {
        binaryData.reset();
        references.reset();
        referenceCount = 0;
        // The reader was set up on the bytes just released, so it is pointed at nothing.
        reader.init(nullptr, 0);
    } else {
        // A fresh document gives back the parsed values' memory, which the
        // document's pool would otherwise keep.
        rapidjson::Document empty;
        document.Swap(empty);
        jsonText.reset();
    }
}

bool Bundle3D::load(const std::string& path)
{
    if (path.empty())
        return false;
    // A file already held is not read again, so changes on disk go unnoticed until another path is
    // loaded or a load fails.
    if (path == loadedPath)
        return true;
    const size_t slash = path.rfind('/');
    modelDirectory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

    std::string extension;
    // The last four characters are compared in lower case, so Hero.C3B is taken as binary. With
    // another ending nothing is cleared or read, and load fails.
    if (path.size() >= 4) {
        extension = path.substr(path.size() - 4);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    // Named in the readers' log lines; kept only when the file is read.
    loadedPath = path;
    bool loaded = false;
    if (extension == ".c3t") {
        clear();
        isBinary = false;
        loaded = loadJson(path);
    } else if (extension == ".c3b") {
        clear();
        isBinary = true;
        loaded = loadBinary(path);
    }
    // An empty path after a failure keeps the shortcut above from reporting success when the same
    // file is tried again.
    loadedPath = loaded ? path : std::string();
    return loaded;
}

bool Bundle3D::loadMeshDatas(MeshDatas& meshdatas)
{
    meshdatas.resetData();
    if (isBinary) {
        if (version == "0.1" || version == "0.2")
            return loadMeshDatasBinary_0_1(meshdatas);
        return loadMeshDatasBinary(meshdatas);
    }
    // These two versions share one mesh layout here, though loadMaterials sends them to different
    // material readers.
    if (version == "1.2" || version == "0.2")
        return loadMeshDataJson_0_1(meshdatas);
    return loadMeshDatasJson(meshdatas);
}

bool Bundle3D::loadMaterials(MaterialDatas& materialdatas)
{
    materialdatas.resetData();
    if (isBinary) {
        if (version == "0.1")
            return loadMaterialsBinary_0_1(materialdatas);
        if (version == "0.2")
            return loadMaterialsBinary_0_2(materialdatas);
        return loadMaterialsBinary(materialdatas);
    }
    if (version == "1.2")
        return loadMaterialDataJson_0_1(materialdatas);
    if (version == "0.2")
        return loadMaterialDataJson_0_2(materialdatas);
    return loadMaterialsJson(materialdatas);
}

bool Bundle3D::loadNodes(NodeDatas& nodedatas)
{
    nodedatas.resetData();
    if (version == "0.1" || version == "0.2" || version == "1.2")
        return loadNodesFromSkin(nodedatas);
    // The section reader's result is not passed on: a binary file without a node section leaves
    // both lists empty and the result is still true.
    if (isBinary)
        loadNodesBinary(nodedatas);
    else
        loadNodesJson(nodedatas);
    return true;
}

bool Bundle3D::loadSkinData(const std::string& id, SkinData* skindata)
{
    if (!skindata)
        return false;
    skindata->resetData();
    return isBinary ? loadSkinDataBinary(skindata) : loadSkinDataJson(skindata);
}

bool Bundle3D::loadAnimationData(const std::string& id, Animation3DData* animationdata)
{
    if (!animationdata)
        return false;
    animationdata->resetData();
    return isBinary ? loadAnimationDataBinary(id, animationdata) : loadAnimationDataJson(id, animationdata);
}

// Bones are numbered with the skin bones first and the node bones after them, the numbering that
// boneChildren and rootBoneIndex are used with. With 3 skin bones and 2 node bones, index 4 is
// nodeBoneNames[1]. The result is one bone tree plus one visible node whose part carries the skin;
// without a readable skin there is just a node with an unskinned part, and the method succeeds
// either way.
bool Bundle3D::loadNodesFromSkin(NodeDatas& nodedatas)
{
    SkinData skin;
    if (loadSkinData("", &skin)) {
        const size_t skinBones = skin.skinBoneNames.size();
        std::vector<NodeData*> bones;
        for (size_t i = 0; i < skinBones + skin.nodeBoneNames.size(); ++i) {
            auto* node = new NodeData();
            if (i < skinBones) {
                node->id = skin.skinBoneNames[i];
                node->transform = skin.skinBoneOriginMatrices[i];
            } else {
                node->id = skin.nodeBoneNames[i - skinBones];
                node->transform = skin.nodeBoneOriginMatrices[i - skinBones];
            }
            bones.push_back(node);
        }
        // Children are attached from the root down, so no node gets two
        // parents and the hierarchy has no circle.
        std::vector<bool> attached(bones.size(), false);
        const int root = skin.rootBoneIndex;
        if (root >= 0 && static_cast<size_t>(root) < bones.size()) {
            attached[root] = true;
            bundleAttachChildren(root, skin, bones, attached);
            nodedatas.skeleton.push_back(bones[root]);
        }
        size_t detached = 0;
        for (size_t i = 0; i < bones.size(); ++i) {
            // A bone left unattached was not reached from the root, so it was given no children
            // and no other node points to it; it can be deleted on its own.
            if (!attached[i]) {
                delete bones[i];
                ++detached;
            }
        }
        if (detached)
            log("Bundle3D: %zu bones of %s are not below the root bone; they are left out", detached,
                loadedPath.c_str());

        auto* node = new NodeData();
        auto* part = new ModelData();
        part->boneNames = skin.skinBoneNames;
        part->invBindPoses = skin.inverseBindPoses;
        node->parts.push_back(part);
        nodedatas.nodes.push_back(node);
    } else {
        auto* node = new NodeData();
        node->parts.push_back(new ModelData());
        nodedatas.nodes.push_back(node);
    }
    return true;
}

std::string Bundle3D::textureFileName(const std::string& name) const
{
    if (name.empty())
        return std::string();
    if (!modelNameStaysInFolder(name)) {
        log("Bundle3D: %s names the texture %s outside its folder; it is not used", loadedPath.c_str(),
            escapeForLog(name).c_str());
        return std::string();
    }
    return modelDirectory + name;
}

bool Bundle3D::checkIndices(const MeshData& mesh) const
{
    const size_t vertexCount = mesh.getVertexCount();
    for (const std::vector<uint16_t>& indices : mesh.partIndices) {
        for (uint16_t index : indices) {
            // The last vertex is vertexCount - 1: a mesh of 100 vertices accepts index 99 and
            // refuses 100.
            if (index >= vertexCount) {
                log("Bundle3D: a mesh part of %s uses vertex %u of %zu; the mesh is refused", loadedPath.c_str(),
                    index, vertexCount);
                return false;
            }
        }
    }
    return true;
}

bool Bundle3D::checkBlendIndices(const MeshDatas& meshdatas, const NodeDatas& nodedatas) const
{
    // Every model part with the bone count it is drawn with: the parts of
    // the visible trees have their skins, the parts of the bone trees are
    // drawn on attach nodes without one.
    std::vector<std::pair<const ModelData*, size_t>> parts;
    std::vector<std::pair<const NodeData*, bool>> pending;
    for (const NodeData* node : nodedatas.nodes)
        pending.emplace_back(node, true);
    for (const NodeData* node : nodedatas.skeleton)
        pending.emplace_back(node, false);
    // Both kinds of tree are walked with one stack, and a child takes over the visible flag of its
    // root.
    while (!pending.empty()) {
        const auto [node, visible] = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        for (const ModelData* part : node->parts) {
            // A bone count of 0 makes the range test below fail for whatever blend index such a
            // part has.
            if (part)
                parts.emplace_back(part, visible ? part->boneNames.size() : 0);
        }
        for (const NodeData* child : node->children)
            pending.emplace_back(child, visible);
    }

    for (const MeshData* mesh : meshdatas.meshDatas) {
        if (!mesh)
            continue;
        size_t offset = 0;
        const MeshVertexAttrib* blendIndex = nullptr;
        for (const MeshVertexAttrib& attribute : mesh->attributes) {
            if (attribute.semantic == MODEL_ATTRIB_BLEND_INDEX) {
                blendIndex = &attribute;
                break;
            }
            // Counts the floats in front of the blend indices: after a position and a normal of 12
            // bytes each the offset is 6.
            offset += static_cast<size_t>(attribute.byteSize / 4);
        }
        const size_t stride = static_cast<size_t>(mesh->getPerVertexSize() / 4);
        if (!blendIndex || stride == 0)
            continue;
        for (size_t i = 0; i < mesh->partIndices.size(); ++i) {
            // A part without an id is the one of the old forms, named "" too.
            const std::string& id = i < mesh->partIds.size() ? mesh->partIds[i] : std::string();
            for (const auto& [part, bones] : parts) {
                if (part->meshPartId != id)
                    continue;
                for (uint16_t vertex : mesh->partIndices[i]) {
                    // With a stride of 14 floats and an offset of 10, the blend indices of vertex
                    // 2 start at float 38.
                    const size_t first = stride * vertex + offset;
                    for (size_t c = 0; c < static_cast<size_t>(blendIndex->size) && first + c < mesh->vertices.size();
                         ++c) {
                        const float bone = mesh->vertices[first + c];
                        // Written as a positive range test so that a NaN, which fails both
                        // comparisons, is refused too.
                        if (bone >= 0.0f && bone < static_cast<float>(bones))
                            continue;
                        log("Bundle3D: a vertex of mesh part \"%s\" in %s names bone %g of a skin of %zu; the model is "
                            "refused",
                            escapeForLog(id).c_str(), loadedPath.c_str(), static_cast<double>(bone), bones);
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

AABB Bundle3D::calculateAABB(const std::vector<float>& vertices, int stride, const std::vector<uint16_t>& indices)
{
    AABB box;
    // The stride comes in bytes: 32 bytes are 8 floats, so the vertex of index 3 starts at float
    // 24.
    const size_t floatsPerVertex = stride > 0 ? static_cast<size_t>(stride / 4) : 0;
    for (uint16_t index : indices) {
        const size_t first = floatsPerVertex * index;
        if (first + 3 > vertices.size())
            continue;
        const Vec3 point(vertices[first], vertices[first + 1], vertices[first + 2]);
        box.updateMinMax(&point, 1);
    }
    return box;
}

// The outputs are emptied first, so a failed read leaves them empty. The shapes share the file's
// one vertex array and differ in their index lists. The decimal shape number links a shape's mesh
// part, material and node part: the third shape uses "2" for the three, which keeps shapes apart
// even if their names repeat.
bool Bundle3D::loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                       const std::string& fullPath, const char* mtlBasePath)
{
    meshdatas.resetData();
    materialdatas.resetData();
    nodedatas.resetData();

    std::string mtlPath;
    if (mtlBasePath) {
        mtlPath = mtlBasePath;
    } else {
        const size_t separator = fullPath.find_last_of("\\/");
        if (separator != std::string::npos)
            mtlPath = fullPath.substr(0, separator + 1);
    }

    ObjLoader::shapes_t shapes;
    const std::string error = ObjLoader::LoadObj(shapes, fullPath.c_str(), mtlPath.c_str());
    if (!error.empty()) {
        log("Bundle3D: %s", trim(error).c_str());
        return false;
    }

    auto* mesh = new MeshData();
    // Attributes are added in the order in which the loop below writes their floats; changing one
    // without the other would make the declared vertex layout wrong.
    if (!shapes.positions.empty())
        mesh->attributes.push_back(bundleFloatAttribute(3, MODEL_ATTRIB_POSITION));
    if (!shapes.normals.empty())
        mesh->attributes.push_back(bundleFloatAttribute(3, MODEL_ATTRIB_NORMAL));
    if (!shapes.texcoords.empty())
        mesh->attributes.push_back(bundleFloatAttribute(2, MODEL_ATTRIB_TEX_COORD));
    // Normals and texture coordinates follow the positions only where every
    // vertex has one; a vertex past the end of either list gets zeros.
    const size_t vertexCount = shapes.positions.size() / 3;
    // Eight floats cover the largest vertex: 3 for position, 3 for normal, 2 for texture
    // coordinates.
    mesh->vertices.reserve(vertexCount * 8);
    for (size_t k = 0; k < vertexCount; ++k) {
        mesh->vertices.insert(mesh->vertices.end(), &shapes.positions[3 * k], &shapes.positions[3 * k] + 3);
        if (!shapes.normals.empty()) {
            // With 4 vertices and 9 normal floats, vertices 0 to 2 get their normals and vertex 3
            // gets zeros.
            for (size_t c = 0; c < 3; ++c)
                mesh->vertices.push_back(3 * k + c < shapes.normals.size() ? shapes.normals[3 * k + c] : 0.0f);
        }
        if (!shapes.texcoords.empty()) {
            for (size_t c = 0; c < 2; ++c)
                mesh->vertices.push_back(2 * k + c < shapes.texcoords.size() ? shapes.texcoords[2 * k + c] : 0.0f);
        }
    }
    meshdatas.meshDatas.push_back(mesh);

    const size_t slash = fullPath.rfind('/');
    const std::string textureDirectory = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
    const int stride = mesh->getPerVertexSize();
    for (size_t i = 0; i < shapes.shapes.size(); ++i) {
        const ObjLoader::shape_t& shape = shapes.shapes[i];
        const std::string id = std::to_string(i);

        NMaterialData material;
        material.id = id;
        std::string textureName;
        if (!shape.material.diffuseTexture.empty()) {
            if (!modelNameStaysInFolder(shape.material.diffuseTexture))
                log("Bundle3D: %s names the texture %s outside its folder; it is not used", fullPath.c_str(),
                    escapeForLog(shape.material.diffuseTexture).c_str());
            else
                textureName = textureDirectory + shape.material.diffuseTexture;
        }
        material.textures.push_back(makeDiffuseTexture(textureName));
        materialdatas.materials.push_back(material);

        mesh->partIndices.push_back(shape.mesh.indices);
        mesh->partIds.push_back(id);
        mesh->partBoxes.push_back(calculateAABB(mesh->vertices, stride, shape.mesh.indices));

        auto* node = new NodeData();
        node->id = shape.name;
        auto* part = new ModelData();
        part->meshPartId = id;
        part->materialId = id;
        node->parts.push_back(part);
        nodedatas.nodes.push_back(node);
    }
    return true;
}

// The table mixes component types and texture wrap modes, and 0 stands for an unknown name.
// loadMaterialsBinary stores that 0 as a wrap mode, while for parseVertexAttribType it means that
// the attribute is refused.
unsigned int Bundle3D::parseGLType(const std::string& str)
{
    static const struct
    {
        const char* text;
        unsigned int value;
    } kTypes[] = {
        {"GL_BYTE", GL_BYTE},
        {"GL_UNSIGNED_BYTE", GL_UNSIGNED_BYTE},
        {"GL_SHORT", GL_SHORT},
        {"GL_UNSIGNED_SHORT", GL_UNSIGNED_SHORT},
        {"GL_INT", GL_INT},
        {"GL_UNSIGNED_INT", GL_UNSIGNED_INT},
        {"GL_FLOAT", GL_FLOAT},
        {"REPEAT", GL_REPEAT},
        {"CLAMP", GL_CLAMP_TO_EDGE},
    };
    for (const auto& type : kTypes) {
        if (str == type.text)
            return type.value;
    }
    return 0;
}

unsigned int Bundle3D::parseVertexAttribType(const std::string& str, const std::string& file)
{
    const unsigned int type = parseGLType(str);
    // A name found in the table is not enough, since REPEAT and GL_INT are in it as well; this
    // test decides whether a vertex attribute can have the type.
    if (VertexAttribValue::isPointerValid(1, type, 0))
        return type;
    log("Bundle3D: an attribute of %s is of type \"%s\", which no vertex has; the mesh is refused", file.c_str(),
        escapeForLog(str).c_str());
    return 0;
}

// The position in the list is the slot returned, so VERTEX_ATTRIB_NORMAL gives 6. The result is
// stored as the attribute's semantic and later compared with MODEL_ATTRIB_BLEND_INDEX, so the
// order must stay in step with those constants. An unknown name gives -1, and the binary mesh
// reader keeps such an attribute, whose floats still take up room in the vertex.
int Bundle3D::parseGLProgramAttribute(const std::string& str)
{
    static const char* const kAttributes[] = {
        "VERTEX_ATTRIB_POSITION",
        "VERTEX_ATTRIB_COLOR",
        "VERTEX_ATTRIB_TEX_COORD",
        "VERTEX_ATTRIB_TEX_COORD1",
        "VERTEX_ATTRIB_TEX_COORD2",
        "VERTEX_ATTRIB_TEX_COORD3",
        "VERTEX_ATTRIB_NORMAL",
        "VERTEX_ATTRIB_BLEND_WEIGHT",
        "VERTEX_ATTRIB_BLEND_INDEX",
    };
    for (int slot = 0; slot < static_cast<int>(sizeof(kAttributes) / sizeof(kAttributes[0])); ++slot) {
        if (str == kAttributes[slot])
            return slot;
    }
    return -1;
}

// An unlisted name gives Unknown and not a failure, so a texture with a usage this table lacks is
// still read.
int Bundle3D::parseGLTextureType(const std::string& str)
{
    static const struct
    {
        const char* text;
        int usage;
    } kUsages[] = {
        {"NONE", NTextureData::None},
        {"DIFFUSE", NTextureData::Diffuse},
        {"EMISSIVE", NTextureData::Emissive},
        {"AMBIENT", NTextureData::Ambient},
        {"SPECULAR", NTextureData::Specular},
        {"SHININESS", NTextureData::Shininess},
        {"NORMAL", NTextureData::Normal},
        {"BUMP", NTextureData::Bump},
        {"TRANSPARENCY", NTextureData::Transparency},
        {"REFLECTION", NTextureData::Reflection},
    };
    for (const auto& usage : kUsages) {
        if (str == usage.text)
            return usage.usage;
    }
    return NTextureData::Unknown;
}

} // namespace kite
