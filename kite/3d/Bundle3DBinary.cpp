// The binary bundle readers of Bundle3D: the header and section table, and
// each section with its version branches.

#include "kite/3d/Bundle3D.h"

#include "kite/base/Log.h"
#include "kite/platform/FileUtils.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace kite {

namespace {

// Smallest records of the binary form, for the count checks.
constexpr uint64_t kBinaryReferenceBytes = 4 + 1 + 4 + 4;
// A node's id may be empty, so it counts with its 4 length bytes alone; the flag, the matrix and
// the part and child counts bring the minimum to 77 bytes.
constexpr uint64_t kBinaryNodeBytes = 4 + 1 + 64 + 4 + 4;
// Both ids need at least one character, as empty ones are refused, which gives 18 bytes together
// with the bone and mapping counts.
constexpr uint64_t kBinaryNodePartBytes = 4 + 1 + 4 + 1 + 4 + 4;
constexpr uint64_t kBinaryBoneBytes = 4 + 64;
constexpr uint64_t kBinaryLinkBytes = 4 + 4 + 64;
constexpr uint64_t kBinaryMaterialBytes = 4 + 14 * 4 + 4;
// The id and the file name need one character each; four floats and three names that may be empty
// bring the minimum to 38 bytes.
constexpr uint64_t kBinaryTextureBytes = 4 + 1 + 4 + 1 + 4 * 4 + 4 + 4 + 4;

bool binaryVersionIn(const std::string& version, std::initializer_list<const char*> versions)
{
    for (const char* v : versions) {
        if (version == v)
            return true;
    }
    return false;
}

// Attribute sizes a GL vertex attribute can have.
bool binaryAttributeSizeValid(uint32_t size)
{
    return size >= 1 && size <= 4;
}

} // namespace

// Called before a list is sized or looped over, so that a false count does not lead to a huge
// allocation. Dividing the remaining bytes, and not multiplying the count, rules out overflow: 150
// bytes left hold 2 bones of 68. A count of 0 fits even at the end of the file; bytesEach must not
// be 0.
bool Bundle3D::countFits(uint64_t count, uint64_t bytesEach, const char* what)
{
    if (count <= static_cast<uint64_t>(reader.remaining()) / bytesEach)
        return true;
    log("Bundle3D: %s states %llu %s, more than its remaining %lld bytes hold; the section is refused",
        loadedPath.c_str(), static_cast<unsigned long long>(count), what,
        static_cast<long long>(reader.remaining()));
    return false;
}

// Loads the header and the section table; the sections stay unread until a loader seeks to them. A
// failure after the bytes are stored ends in clear, so no half-read table is left for
// seekToFirstType.
bool Bundle3D::loadBinary(const std::string& path)
{
    clear();
    FileUtils* files = FileUtils::getInstance();
    Data data = files ? files->getDataFromFile(path) : Data();
    if (data.isNull())
        return false;
    // The bytes move into the member before the reader is set up, because the local data ends with
    // this method while the section loaders go on reading.
    binaryData.reset(new Data(std::move(data)));
    reader.init(reinterpret_cast<const char*>(binaryData->getBytes()), binaryData->getSize());

    char signature[4];
    // Four bytes are compared, so the zero that ends the literal is part of the signature.
    if (reader.read(signature, 1, 4) != 4 || std::memcmp(signature, "C3B", 4) != 0) {
        log("Bundle3D: %s is not a binary model bundle", path.c_str());
        clear();
        return false;
    }
    uint8_t versionBytes[2];
    if (reader.read(versionBytes, 1, 2) != 2 || !reader.readUint32(&referenceCount)) {
        clear();
        return false;
    }
    char text[16];
    // Bytes 0 and 7 become "0.7", the text that the version branches compare. The longest result,
    // "255.255", takes 8 characters with its end and fits.
    std::snprintf(text, sizeof(text), "%d.%d", versionBytes[0], versionBytes[1]);
    version = text;

    if (!countFits(referenceCount, kBinaryReferenceBytes, "section references")) {
        clear();
        return false;
    }
    references.reset(new BundleReference[referenceCount]);
    for (uint32_t i = 0; i < referenceCount; ++i) {
        BundleReference& reference = references[i];
        reference.id = reader.readString();
        if (reference.id.empty() || !reader.readUint32(&reference.type) || !reader.readUint32(&reference.offset)) {
            clear();
            return false;
        }
    }
    return true;
}

// Leaves the reader at the start of the first section of this type, and of this id unless it is
// empty; the section loaders read on from there. If the matching entry points outside the file the
// search ends with null and later entries are not tried. The returned entry belongs to references
// and goes away with clear.
BundleReference* Bundle3D::seekToFirstType(unsigned int type, const std::string& id)
{
    for (uint32_t i = 0; i < referenceCount; ++i) {
        BundleReference& reference = references[i];
        if (reference.type != type || (!id.empty() && reference.id != id))
            continue;
        if (!reader.seek(reference.offset, 0)) {
            log("Bundle3D: section %s of %s starts at byte %u, past the end of the file", reference.id.c_str(),
                loadedPath.c_str(), reference.offset);
            return nullptr;
        }
        return &reference;
    }
    return nullptr;
}

// The oldest layout holds one mesh with one index list. No part id is stored, so checkBlendIndices
// matches this part under the empty name.
bool Bundle3D::loadMeshDatasBinary_0_1(MeshDatas& meshdatas)
{
    if (!seekToFirstType(SectionMeshes))
        return false;
    meshdatas.resetData();
    auto mesh = std::make_unique<MeshData>();

    uint32_t attributeCount = 0;
    if (!reader.readUint32(&attributeCount) || attributeCount < 1 || !countFits(attributeCount, 8, "attributes"))
        return false;
    for (uint32_t i = 0; i < attributeCount; ++i) {
        uint32_t usage = 0;
        uint32_t size = 0;
        if (!reader.readUint32(&usage) || !reader.readUint32(&size))
            return false;
        if (!binaryAttributeSizeValid(size)) {
            log("Bundle3D: an attribute of %s has %u components; the mesh is refused", loadedPath.c_str(), size);
            return false;
        }
        static const int kSlots[] = {MODEL_ATTRIB_POSITION, MODEL_ATTRIB_COLOR, MODEL_ATTRIB_TEX_COORD,
                                     MODEL_ATTRIB_NORMAL, MODEL_ATTRIB_BLEND_WEIGHT, MODEL_ATTRIB_BLEND_INDEX};
        MeshVertexAttrib attribute;
        attribute.size = static_cast<int32_t>(size);
        attribute.type = GL_FLOAT;
        // Usages 0 to 5 are translated through the table, so 3 becomes MODEL_ATTRIB_NORMAL; larger
        // numbers are kept as slots unchanged.
        attribute.semantic = usage < 6 ? kSlots[usage] : static_cast<int32_t>(usage);
        attribute.byteSize = attribute.size * 4;
        mesh->attributes.push_back(attribute);
    }

    uint32_t floatCount = 0;
    if (!reader.readUint32(&floatCount) || floatCount < 1 || !countFits(floatCount, 4, "vertex floats"))
        return false;
    mesh->vertexFloatCount = static_cast<int32_t>(floatCount);
    mesh->vertices.resize(floatCount);
    if (reader.read(mesh->vertices.data(), 4, floatCount) != floatCount)
        return false;

    uint32_t indexCount = 0;
    if (!reader.readUint32(&indexCount) || !countFits(indexCount, 2, "indices"))
        return false;
    std::vector<uint16_t> indices(indexCount);
    if (indexCount && reader.read(indices.data(), 2, indexCount) != indexCount)
        return false;
    // The box has to come before the move below, which gives the indices away. Indices beyond the
    // vertices are passed over here and refused by checkIndices afterwards.
    mesh->partBoxes.push_back(calculateAABB(mesh->vertices, mesh->getPerVertexSize(), indices));
    mesh->partIndices.push_back(std::move(indices));
    if (!checkIndices(*mesh))
        return false;
    meshdatas.meshDatas.push_back(mesh.release());
    return true;
}

// A mesh is its attributes, its vertex floats and then its parts, read strictly in that order
// because nothing in between says where the next piece starts. One bad mesh empties the output,
// including the meshes read before it.
bool Bundle3D::loadMeshDatasBinary(MeshDatas& meshdatas)
{
    if (!seekToFirstType(SectionMeshes))
        return false;
    uint32_t meshCount = 0;
    if (!reader.readUint32(&meshCount))
        return false;
    if (!countFits(meshCount, 4, "meshes"))
        return false;
    // These versions store no boxes, so a part's box is computed from its vertices; the others
    // have six floats after the indices.
    const bool boxesComputed = binaryVersionIn(version, {"0.3", "0.4", "0.5"});

    // Reads one mesh; false leaves the output to be emptied.
    auto readMesh = [&](MeshData& mesh) {
        uint32_t attributeCount = 0;
        if (!reader.readUint32(&attributeCount) || attributeCount < 1
            || !countFits(attributeCount, 12, "attributes"))
            return false;
        mesh.attributeCount = static_cast<int32_t>(attributeCount);
        for (uint32_t i = 0; i < attributeCount; ++i) {
            uint32_t size = 0;
            if (!reader.readUint32(&size))
                return false;
            if (!binaryAttributeSizeValid(size)) {
                log("Bundle3D: an attribute of %s has %u components; the mesh is refused", loadedPath.c_str(),
                    size);
                return false;
            }
            MeshVertexAttrib attribute;
            attribute.size = static_cast<int32_t>(size);
            attribute.type = parseVertexAttribType(reader.readString(), loadedPath);
            if (attribute.type == 0)
                return false;
            attribute.semantic = parseGLProgramAttribute(reader.readString());
            attribute.byteSize = attribute.size * 4;
            mesh.attributes.push_back(attribute);
        }

        uint32_t floatCount = 0;
        if (!reader.readUint32(&floatCount) || floatCount < 1 || !countFits(floatCount, 4, "vertex floats"))
            return false;
        mesh.vertices.resize(floatCount);
        if (reader.read(mesh.vertices.data(), 4, floatCount) != floatCount)
            return false;

        uint32_t partCount = 1;
        if (!reader.readUint32(&partCount))
            partCount = 1;
        if (!countFits(partCount, 8, "mesh parts"))
            return false;
        const int stride = mesh.getPerVertexSize();
        for (uint32_t i = 0; i < partCount; ++i) {
            // Ids, boxes and index lists grow together, so a part has the same position in the
            // three lists.
            mesh.partIds.push_back(reader.readString());
            uint32_t indexCount = 0;
            if (!reader.readUint32(&indexCount) || !countFits(indexCount, 2, "indices"))
                return false;
            std::vector<uint16_t> indices(indexCount);
            if (indexCount && reader.read(indices.data(), 2, indexCount) != indexCount)
                return false;
            if (boxesComputed) {
                mesh.partBoxes.push_back(calculateAABB(mesh.vertices, stride, indices));
            } else {
                float box[6];
                if (reader.read(box, 4, 6) != 6)
                    return false;
                mesh.partBoxes.push_back(AABB(Vec3(box[0], box[1], box[2]), Vec3(box[3], box[4], box[5])));
            }
            mesh.partIndices.push_back(std::move(indices));
            mesh.partCount = static_cast<int32_t>(mesh.partIndices.size());
        }
        return checkIndices(mesh);
    };

    for (uint32_t i = 0; i < meshCount; ++i) {
        auto mesh = std::make_unique<MeshData>();
        if (!readMesh(*mesh)) {
            meshdatas.resetData();
            return false;
        }
        meshdatas.meshDatas.push_back(mesh.release());
    }
    return true;
}

bool Bundle3D::loadMaterialsBinary_0_1(MaterialDatas& materialdatas)
{
    if (!seekToFirstType(SectionMaterials))
        return false;
    const std::string name = reader.readString();
    if (name.empty())
        return false;
    appendDiffuseMaterial(materialdatas, name);
    return true;
}

bool Bundle3D::loadMaterialsBinary_0_2(MaterialDatas& materialdatas)
{
    if (!seekToFirstType(SectionMaterials))
        return false;
    uint32_t count = 1;
    if (!reader.readUint32(&count))
        count = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = reader.readString();
        // An empty name ends the list early: the materials before it are kept and the call still
        // succeeds.
        if (name.empty())
            break;
        appendDiffuseMaterial(materialdatas, name);
    }
    return true;
}

bool Bundle3D::loadMaterialsBinary(MaterialDatas& materialdatas)
{
    if (!seekToFirstType(SectionMaterials))
        return false;
    uint32_t materialCount = 1;
    if (!reader.readUint32(&materialCount))
        materialCount = 1;
    if (!countFits(materialCount, kBinaryMaterialBytes, "materials"))
        return false;
    for (uint32_t i = 0; i < materialCount; ++i) {
        NMaterialData material;
        material.id = reader.readString();
        // These 14 floats are read to move past them and are not used; the buffer serves again for
        // the four floats of a texture.
        float skipped[14];
        if (reader.read(skipped, 4, 14) != 14)
            return false;
        uint32_t textureCount = 1;
        if (!reader.readUint32(&textureCount))
            textureCount = 1;
        if (!countFits(textureCount, kBinaryTextureBytes, "textures"))
            return false;
        for (uint32_t j = 0; j < textureCount; ++j) {
            NTextureData texture;
            texture.id = reader.readString();
            if (texture.id.empty())
                return false;
            const std::string name = reader.readString();
            if (name.empty())
                return false;
            texture.filename = textureFileName(name);
            if (reader.read(skipped, 4, 4) != 4)
                return false;
            texture.usage = parseGLTextureType(reader.readString());
            texture.wrapS = parseGLType(reader.readString());
            texture.wrapT = parseGLType(reader.readString());
            material.textures.push_back(texture);
        }
        materialdatas.materials.push_back(material);
    }
    return true;
}

bool Bundle3D::loadNodesBinary(NodeDatas& nodedatas)
{
    if (!seekToFirstType(SectionNodes))
        return false;
    uint32_t nodeCount = 0;
    if (!reader.readUint32(&nodeCount) || !countFits(nodeCount, kBinaryNodeBytes, "nodes"))
        return false;
    // A single top-level node is one of the cases in which old versions ignore stored transforms,
    // so the fact is handed down the tree.
    const bool singleSprite = nodeCount == 1;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        bool skeleton = false;
        bool stopped = false;
        // The skeleton flag is shared by the recursion: one flagged node anywhere in the tree
        // sends the whole tree to the skeleton list.
        NodeData* node = parseNodesRecursivelyBinary(skeleton, singleSprite, 0, stopped);
        if (node)
            (skeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(node);
        // The node can be present although reading stopped; it then holds what was read before the
        // break and is kept.
        if (stopped) {
            log("Bundle3D: a node record of %s cannot be read; the nodes after it are left out", loadedPath.c_str());
            break;
        }
    }
    return true;
}

// Reads a node, its parts and then its children, depth first as they lie in the file. A failure in
// the node's own record gives null, while a failure inside a child gives this node with the
// children read so far. skeleton is set to true when needed and not set back, so the caller starts
// it as false.
NodeData* Bundle3D::parseNodesRecursivelyBinary(bool& skeleton, bool singleSprite, int depth, bool& stopped)
{
    // Assumed from the start, so the early returns need not set it; it is cleared at the end,
    // after a complete record.
    stopped = true;
    // Top-level nodes have depth 0, so depth 256 is still read and 257 is refused. This bounds the
    // recursion a file can cause.
    if (depth > kMaxHierarchyDepth) {
        log("Bundle3D: the nodes of %s nest deeper than %d levels", loadedPath.c_str(), kMaxHierarchyDepth);
        return nullptr;
    }
    auto node = std::make_unique<NodeData>();
    node->id = reader.readString();
    uint8_t skeletonFlag = 0;
    float transform[16];
    uint32_t partCount = 0;
    if (!reader.readUint8(&skeletonFlag) || !reader.readMatrix(transform) || !reader.readUint32(&partCount)
        || !countFits(partCount, kBinaryNodePartBytes, "node parts"))
        return nullptr;
    if (skeletonFlag)
        skeleton = true;

    bool skinned = false;
    for (uint32_t i = 0; i < partCount; ++i) {
        auto part = std::make_unique<ModelData>();
        part->meshPartId = reader.readString();
        part->materialId = reader.readString();
        if (part->meshPartId.empty() || part->materialId.empty()) {
            log("Bundle3D: %s", ("Node " + node->id + " part is missing meshPartId or materialId").c_str());
            return nullptr;
        }
        uint32_t boneCount = 0;
        if (!reader.readUint32(&boneCount) || !countFits(boneCount, kBinaryBoneBytes, "bones"))
            return nullptr;
        for (uint32_t j = 0; j < boneCount; ++j) {
            part->boneNames.push_back(reader.readString());
            Mat4 pose;
            if (!reader.readMatrix(pose.m))
                return nullptr;
            part->invBindPoses.push_back(pose);
        }
        skinned = skinned || boneCount > 0;
        uint32_t mappingCount = 0;
        if (!reader.readUint32(&mappingCount) || !countFits(mappingCount, 4, "UV mappings"))
            return nullptr;
        for (uint32_t j = 0; j < mappingCount; ++j) {
            uint32_t n = 0;
            // The mapping values are skipped: 3 values move the reader 12 bytes on. The count is
            // checked first, and widened to 64 bits so that the product cannot overflow.
            if (!reader.readUint32(&n) || !countFits(n, 4, "UV mapping values")
                || !reader.seek(static_cast<int64_t>(n) * 4, 1))
                return nullptr;
        }
        node->parts.push_back(part.release());
    }

    const bool oldVersion = binaryVersionIn(version, {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6"});
    // Up to 0.6 the matrix of a skinned node, or of a node in a file with one top-level node, is
    // read but not used; the node keeps the transform it was created with.
    if (!(oldVersion && (skinned || singleSprite)))
        std::memcpy(node->transform.m, transform, sizeof(transform));

    uint32_t childCount = 0;
    if (!reader.readUint32(&childCount) || !countFits(childCount, kBinaryNodeBytes, "child nodes"))
        return nullptr;
    for (uint32_t i = 0; i < childCount; ++i) {
        bool childStopped = false;
        NodeData* child = parseNodesRecursivelyBinary(skeleton, singleSprite, depth + 1, childStopped);
        if (child)
            node->children.push_back(child);
        // Without a known start for the next sibling the loop has to end; stopped is still true
        // here, so the levels above end the same way and keep what they have.
        if (childStopped)
            return node.release();
    }
    stopped = false;
    return node.release();
}

// Reads the bones in two steps: first the skin bones with their inverse bind poses, then the root
// and the links, which supply origin matrices and the hierarchy. loadNodesFromSkin builds its
// nodes from the result.
bool Bundle3D::loadSkinDataBinary(SkinData* skindata)
{
    if (!seekToFirstType(SectionSkin))
        return false;
    reader.readString();
    float bindShape[16];
    uint32_t boneCount = 0;
    if (!reader.readMatrix(bindShape) || !reader.readUint32(&boneCount) || boneCount < 1
        || !countFits(boneCount, kBinaryBoneBytes, "skin bones"))
        return false;
    for (uint32_t i = 0; i < boneCount; ++i) {
        skindata->skinBoneNames.push_back(reader.readString());
        Mat4 pose;
        if (!reader.readMatrix(pose.m))
            return false;
        skindata->inverseBindPoses.push_back(pose);
    }
    // The origins start as identity and match the skin bone names in number, so placeBone can
    // write by index and a skin bone that no link places still has a matrix.
    skindata->skinBoneOriginMatrices.resize(skindata->skinBoneNames.size(), Mat4::IDENTITY);

    // A bone's origin: a skin bone's entry is replaced, another bone is
    // added (or its entry replaced) among the node bones.
    auto placeBone = [skindata](const std::string& name, const Mat4& matrix) {
        const int skinIndex = skindata->getSkinBoneNameIndex(name);
        if (skinIndex >= 0) {
            skindata->skinBoneOriginMatrices[skinIndex] = matrix;
            return skinIndex;
        }
        return skindata->setNodeBoneOrigin(name, matrix);
    };

    const std::string rootName = reader.readString();
    Mat4 rootMatrix;
    if (!reader.readMatrix(rootMatrix.m))
        return false;
    skindata->rootBoneIndex = placeBone(rootName, rootMatrix);

    // A skin that ends before its links has none.
    uint32_t linkCount = 0;
    if (!reader.readUint32(&linkCount))
        return true;
    if (!countFits(linkCount, kBinaryLinkBytes, "bone links"))
        return false;
    for (uint32_t i = 0; i < linkCount; ++i) {
        const std::string childName = reader.readString();
        const std::string parentName = reader.readString();
        Mat4 childMatrix;
        if (!reader.readMatrix(childMatrix.m))
            return false;
        const int childIndex = placeBone(childName, childMatrix);
        const int parentIndex = skindata->boneIndexAdding(parentName);
        // Stored from parent to children, the form in which bundleAttachChildren walks it.
        // Repeated or circular links are kept here and dropped there.
        skindata->boneChildren[parentIndex].push_back(childIndex);
    }
    return true;
}

// Fills the output with one animation. Up to 0.4 the first animation section is used and the name
// inside decides; in other versions the section itself is looked up by id, so "run" is sought as
// "runanimation". An empty id takes the first animation found.
bool Bundle3D::loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata)
{
    const bool oldest = binaryVersionIn(version, {"0.1", "0.2", "0.3", "0.4"});
    if (oldest || id.empty()) {
        if (!seekToFirstType(SectionAnimations))
            return false;
    } else if (!seekToFirstType(SectionAnimations, id + "animation")) {
        return false;
    }

    // Just 0.3 and 0.4 store a count; for the others the section is read as one animation.
    uint32_t animationCount = 1;
    if (binaryVersionIn(version, {"0.3", "0.4"}) && !reader.readUint32(&animationCount))
        return false;
    if (!countFits(animationCount, 12, "animations"))
        return false;
    const bool keyFlags = !binaryVersionIn(version, {"0.1", "0.2", "0.3"});
    // With a flag byte a key may hold no values, so 5 bytes are the minimum; without it a key is
    // time, rotation, scale and translation, 44 bytes.
    const uint64_t keyBytes = keyFlags ? 4 + 1 : 4 + 16 + 12 + 12;

    for (uint32_t i = 0; i < animationCount; ++i) {
        // An animation that does not match has still to be read through to reach the next one;
        // this reset then drops its keys.
        animationdata->resetData();
        const std::string name = reader.readString();
        uint32_t boneCount = 0;
        if (!reader.readFloat(&animationdata->totalTime) || !reader.readUint32(&boneCount)
            || !countFits(boneCount, 8, "animated bones"))
            return false;
        for (uint32_t j = 0; j < boneCount; ++j) {
            const std::string boneName = reader.readString();
            uint32_t keyCount = 0;
            if (!reader.readUint32(&keyCount) || !countFits(keyCount, keyBytes, "animation keys"))
                return false;
            auto& rotations = animationdata->rotationKeys[boneName];
            auto& scales = animationdata->scaleKeys[boneName];
            auto& translations = animationdata->translationKeys[boneName];
            rotations.reserve(keyCount);
            scales.reserve(keyCount);
            translations.reserve(keyCount);
            for (uint32_t k = 0; k < keyCount; ++k) {
                float time = 0;
                // 7 is 1 + 2 + 4, rotation, scale and translation together, which is what versions
                // without the flag byte store. Flags of 5 give a rotation and a translation, so
                // the three lists can differ in length.
                uint8_t flags = 7;
                if (!reader.readFloat(&time) || (keyFlags && !reader.readUint8(&flags)))
                    return false;
                float value[4];
                if (flags & 1) {
                    if (reader.read(value, 4, 4) != 4)
                        return false;
                    rotations.emplace_back(time, Quaternion(value[0], value[1], value[2], value[3]));
                }
                if (flags & 2) {
                    if (reader.read(value, 4, 3) != 3)
                        return false;
                    scales.emplace_back(time, Vec3(value[0], value[1], value[2]));
                }
                if (flags & 4) {
                    if (reader.read(value, 4, 3) != 3)
                        return false;
                    translations.emplace_back(time, Vec3(value[0], value[1], value[2]));
                }
            }
        }
        // The stored name is compared in later versions too, so a section found by its id still
        // fails if its animation is named otherwise.
        if (id.empty() || id == name)
            return true;
    }
    // Nothing matched, so the keys of the last animation read must not stay in the output.
    animationdata->resetData();
    return false;
}

} // namespace kite
