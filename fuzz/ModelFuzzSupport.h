#pragma once
// What the model fuzz targets share: the input written to a file of a fixed
// name in a folder made once a process (the readers take paths), the checks
// every accepted model must pass, and a 3D sprite made from what the sprite's
// own loading accepts, drawn once on the fuzz targets' headless surface.

#include "fuzz/FuzzGLSurface.h"
#include "kite/3d/Bundle3D.h"
#include "kite/3d/Sprite3D.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/VertexAttribValue.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kite {
namespace fuzz {

// The inputs' folder, in memory where the system has it (every input is
// written and read back), removed at exit.
struct ModelFuzzFolder
{
    std::string path = "/nonexistent-fuzz-folder/";
    ModelFuzzFolder()
    {
        char shared[] = "/dev/shm/kite-fuzz-model-XXXXXX";
        char name[] = "/tmp/kite-fuzz-model-XXXXXX";
        if (mkdtemp(shared))
            path = std::string(shared) + "/";
        else if (mkdtemp(name))
            path = std::string(name) + "/";
    }
    ~ModelFuzzFolder() { std::filesystem::remove_all(path); }
};

inline const std::string& modelFuzzFolder()
{
    static const ModelFuzzFolder folder;
    return folder.path;
}

inline std::string writeModelFuzzInput(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = modelFuzzFolder() + name;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

// Every index of every part has its vertex; every part has its box; every
// attribute is one a vertex pointer can be (GL would refuse any other and
// leave the attribute with the pointer it had).
inline void checkModelFuzzMeshes(const MeshDatas& meshes)
{
    for (const MeshData* mesh : meshes.meshDatas) {
        if (mesh->partIndices.size() != mesh->partBoxes.size())
            abort();
        for (const MeshVertexAttrib& attribute : mesh->attributes) {
            if (!VertexAttribValue::isPointerValid(attribute.size, static_cast<GLenum>(attribute.type), 0))
                abort();
        }
        for (const std::vector<uint16_t>& indices : mesh->partIndices) {
            for (uint16_t index : indices) {
                if (index >= mesh->getVertexCount())
                    abort();
            }
        }
    }
}

// Every blend index of a vertex that a part of the visible trees draws is
// below the part's bone count; the parts of the bone trees draw without a
// skin, so their meshes have none.
inline void checkModelFuzzSkins(const MeshDatas& meshes, const NodeDatas& nodes)
{
    std::vector<std::pair<const NodeData*, size_t>> pending;
    for (const NodeData* node : nodes.nodes)
        pending.emplace_back(node, 1);
    for (const NodeData* node : nodes.skeleton)
        pending.emplace_back(node, 0);
    while (!pending.empty()) {
        const auto [node, visible] = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        for (const NodeData* child : node->children)
            pending.emplace_back(child, visible);
        for (const ModelData* part : node->parts) {
            const size_t bones = visible ? part->boneNames.size() : 0;
            for (const MeshData* mesh : meshes.meshDatas) {
                size_t offset = 0, size = 0;
                for (const MeshVertexAttrib& attribute : mesh->attributes) {
                    if (attribute.semantic == MODEL_ATTRIB_BLEND_INDEX) {
                        size = static_cast<size_t>(attribute.size);
                        break;
                    }
                    offset += static_cast<size_t>(attribute.size);
                }
                const size_t stride = static_cast<size_t>(mesh->getPerVertexSize() / 4);
                for (size_t i = 0; size && i < mesh->partIndices.size(); ++i) {
                    if ((i < mesh->partIds.size() ? mesh->partIds[i] : std::string()) != part->meshPartId)
                        continue;
                    for (uint16_t vertex : mesh->partIndices[i]) {
                        for (size_t c = 0; c < size; ++c) {
                            const float bone = mesh->vertices[stride * vertex + offset + c];
                            if (!(bone >= 0.0f && bone < static_cast<float>(bones)))
                                abort();
                        }
                    }
                }
            }
        }
    }
}

// A sprite made from records, as a 3D sprite makes itself from a file.
struct ModelFuzzSprite : Sprite3D
{
    static ModelFuzzSprite* make(const NodeDatas& nodes, const MeshDatas& meshes, const MaterialDatas& materials)
    {
        auto* sprite = new ModelFuzzSprite();
        sprite->init();
        sprite->autorelease();
        sprite->initFrom(nodes, meshes, materials);
        return sprite;
    }
};

// What the sprite's own loading accepts must hold, and becomes a sprite
// drawn once on the headless surface; what the sprite made is released
// before the next input.
inline void drawModelFuzzSprite(const std::string& path)
{
    Renderer* renderer = fuzzGLRenderer();
    NodeDatas nodes;
    MeshDatas meshes;
    MaterialDatas materials;
    if (Sprite3D::loadFromFile(path, &nodes, &meshes, &materials)) {
        checkModelFuzzMeshes(meshes);
        checkModelFuzzSkins(meshes, nodes);
        ModelFuzzSprite* sprite = ModelFuzzSprite::make(nodes, meshes, materials);
        sprite->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    Director::getInstance()->getTextureCache()->removeAllTextures();
}

// Loads a bundle the way a 3D sprite does, then its skin and animations,
// then draws the sprite it makes.
inline void readModelFuzzBundle(const std::string& path)
{
    Bundle3D* bundle = Bundle3D::createBundle();
    if (bundle->load(path)) {
        MeshDatas meshes;
        MaterialDatas materials;
        NodeDatas nodes;
        if (bundle->loadMeshDatas(meshes))
            checkModelFuzzMeshes(meshes);
        bundle->loadMaterials(materials);
        bundle->loadNodes(nodes);
        SkinData skin;
        bundle->loadSkinData("", &skin);
        if (skin.nodeBoneNames.size() != skin.nodeBoneOriginMatrices.size())
            abort();
        Animation3DData animation;
        bundle->loadAnimationData("", &animation);
        bundle->loadAnimationData("bend", &animation);
    }
    Bundle3D::destroyBundle(bundle);
    drawModelFuzzSprite(path);
}

} // namespace fuzz
} // namespace kite
