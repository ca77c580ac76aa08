#pragma once
// What the model fuzz targets share: the input written to a file of a fixed
// name in a folder made once a process (the readers take paths), and the
// checks every accepted model must pass.

#include "kite/3d/Bundle3D.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

// Every index of every part has its vertex; every part has its box.
inline void checkModelFuzzMeshes(const MeshDatas& meshes)
{
    for (const MeshData* mesh : meshes.meshDatas) {
        if (mesh->partIndices.size() != mesh->partBoxes.size())
            abort();
        for (const std::vector<uint16_t>& indices : mesh->partIndices) {
            for (uint16_t index : indices) {
                if (index >= mesh->getVertexCount())
                    abort();
            }
        }
    }
}

// Loads a bundle the way a 3D sprite does, then its skin and animations.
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
}

} // namespace fuzz
} // namespace kite
