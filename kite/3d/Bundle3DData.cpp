/*
 * Sizes, searches and empties the plain model records that the bundle readers fill. Deletion runs
 * downwards: resetting a node deletes its children and parts, and the destructor of a child resets
 * that child in turn. Skin bones and node bones share one combined numbering with the skin bones
 * first, so the list of skin bones has to be complete before the index of a node bone is handed
 * out or stored.
 */
#include "kite/3d/Bundle3DData.h"

#include <algorithm>

namespace kite {

int MeshData::getPerVertexSize() const
{
    int size = 0;
    for (const MeshVertexAttrib& attribute : attributes)
        size += attribute.byteSize;
    return size;
}

size_t MeshData::getVertexCount() const
{
    // Components count as 4 bytes, so this turns bytes into floats. A 32-byte layout is 8 floats,
    // and 100 stored floats then give 12 vertices, with the 4 left over ignored.
    const int floatsPerVertex = getPerVertexSize() / 4;
    return floatsPerVertex > 0 ? vertices.size() / static_cast<size_t>(floatsPerVertex) : 0;
}

void MeshData::resetData()
{
    vertices.clear();
    vertexFloatCount = 0;
    partIndices.clear();
    partIds.clear();
    partBoxes.clear();
    partCount = 0;
    attributes.clear();
    attributeCount = 0;
}

void MeshDatas::resetData()
{
    for (MeshData* mesh : meshDatas)
        delete mesh;
    meshDatas.clear();
}

const NTextureData* NMaterialData::getTextureData(int32_t usage) const
{
    for (const NTextureData& texture : textures) {
        if (texture.usage == usage)
            return &texture;
    }
    return nullptr;
}

const NMaterialData* MaterialDatas::getMaterialData(const std::string& id) const
{
    for (const NMaterialData& material : materials) {
        if (material.id == id)
            return &material;
    }
    return nullptr;
}

void ModelData::resetData()
{
    boneNames.clear();
    invBindPoses.clear();
}

void NodeData::resetData()
{
    id.clear();
    transform.setIdentity();
    for (NodeData* child : children)
        delete child;
    children.clear();
    for (ModelData* part : parts)
        delete part;
    parts.clear();
}

void NodeDatas::resetData()
{
    for (NodeData* node : skeleton)
        delete node;
    skeleton.clear();
    for (NodeData* node : nodes)
        delete node;
    nodes.clear();
}

int SkinData::getSkinBoneNameIndex(const std::string& name) const
{
    const auto found = std::find(skinBoneNames.begin(), skinBoneNames.end(), name);
    return found == skinBoneNames.end() ? -1 : static_cast<int>(found - skinBoneNames.begin());
}

int SkinData::getBoneNameIndex(const std::string& name) const
{
    // The skin bones are searched first, so a name present in both lists resolves to its skin
    // index.
    const int skinIndex = getSkinBoneNameIndex(name);
    if (skinIndex >= 0)
        return skinIndex;
    const auto found = std::find(nodeBoneNames.begin(), nodeBoneNames.end(), name);
    if (found == nodeBoneNames.end())
        return -1;
    return static_cast<int>(skinBoneNames.size() + (found - nodeBoneNames.begin()));
}

void SkinData::addSkinBoneNames(const std::string& name)
{
    if (std::find(skinBoneNames.begin(), skinBoneNames.end(), name) == skinBoneNames.end())
        skinBoneNames.push_back(name);
}

void SkinData::addNodeBoneNames(const std::string& name)
{
    if (std::find(nodeBoneNames.begin(), nodeBoneNames.end(), name) == nodeBoneNames.end())
        nodeBoneNames.push_back(name);
}

int SkinData::setNodeBoneOrigin(const std::string& name, const Mat4& matrix)
{
    const auto found = std::find(nodeBoneNames.begin(), nodeBoneNames.end(), name);
    // Taken before push_back, which may invalidate the iterator. For a new name it equals the old
    // list size, the very place where the name lands: with 3 skin bones and 2 node bones the
    // result is 5.
    const size_t position = static_cast<size_t>(found - nodeBoneNames.begin());
    if (found == nodeBoneNames.end()) {
        nodeBoneNames.push_back(name);
        nodeBoneOriginMatrices.push_back(matrix);
    } else {
        nodeBoneOriginMatrices[position] = matrix;
    }
    return static_cast<int>(skinBoneNames.size() + position);
}

int SkinData::boneIndexAdding(const std::string& name)
{
    const int index = getBoneNameIndex(name);
    if (index >= 0)
        return index;
    // Name and matrix are appended together to keep the two lists parallel.
    nodeBoneNames.push_back(name);
    nodeBoneOriginMatrices.push_back(Mat4::IDENTITY);
    return static_cast<int>(skinBoneNames.size() + nodeBoneNames.size() - 1);
}

void SkinData::resetData()
{
    skinBoneNames.clear();
    nodeBoneNames.clear();
    inverseBindPoses.clear();
    skinBoneOriginMatrices.clear();
    nodeBoneOriginMatrices.clear();
    boneChildren.clear();
    // -1 means that no root has been chosen; getChildMap tests for it and takes the first bone it
    // visits.
    rootBoneIndex = -1;
}

void Animation3DData::resetData()
{
    totalTime = 0;
    translationKeys.clear();
    rotationKeys.clear();
    scaleKeys.clear();
}

} // namespace kite
