// kite-model-info: loads 3D models (.obj, .c3b, .c3t) with the engine's
// readers and prints their meshes, materials, nodes, skin bones and bounding
// boxes, one model after another.
//   kite-model-info MODEL...
// Exits with 1 when some model cannot be read.

#include "kite/3d/Bundle3D.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Each path on the command line is made absolute and handed to printFile, which picks a reader by
// file extension and fills three separate structures with meshes, materials and nodes. printModel
// then walks these and writes an indented listing to standard output, using printNode for the node
// trees and printBox for the bounds. Skin and animation are printed last, and only for files read
// through a bundle. A model that fails is reported and the run goes on to the next.
void printBox(const char* indent, const kite::AABB& box)
{
    std::printf("%sbox (%g, %g, %g) - (%g, %g, %g)\n", indent, box._min.x, box._min.y, box._min.z, box._max.x,
                box._max.y, box._max.z);
}

// Prints a node, then its parts, then its children, one level deeper each time. The indent comes
// from padding an empty string to a width: at depth 1 the node line starts after 6 spaces and its
// parts after 8.
void printNode(const kite::NodeData& node, int depth)
{
    std::printf("%*snode \"%s\": %zu parts, %zu children\n", 4 + 2 * depth, "", node.id.c_str(), node.parts.size(),
                node.children.size());
    for (const kite::ModelData* part : node.parts) {
        std::printf("%*spart \"%s\" material \"%s\", %zu bones\n", 6 + 2 * depth, "", part->meshPartId.c_str(),
                    part->materialId.c_str(), part->boneNames.size());
    }
    for (const kite::NodeData* child : node.children)
        printNode(*child, depth + 1);
}

// The closing box is the union of all part boxes in the model's meshes; node transforms are not
// applied to it. When no mesh has part boxes, it is printed as it was constructed.
void printModel(const kite::MeshDatas& meshes, const kite::MaterialDatas& materials, const kite::NodeDatas& nodes)
{
    kite::AABB whole;
    std::printf("  meshes: %zu\n", meshes.meshDatas.size());
    for (const kite::MeshData* mesh : meshes.meshDatas) {
        std::printf("    mesh: %zu vertices of %d bytes, %zu attributes, %zu parts\n", mesh->getVertexCount(),
                    mesh->getPerVertexSize(), mesh->attributes.size(), mesh->partIndices.size());
        // partIndices decides how many parts there are. The id and box lists may be shorter: a
        // missing id prints as an empty name, and a missing box is left out.
        for (size_t i = 0; i < mesh->partIndices.size(); ++i) {
            std::printf("      part \"%s\": %zu indices\n", i < mesh->partIds.size() ? mesh->partIds[i].c_str() : "",
                        mesh->partIndices[i].size());
            if (i < mesh->partBoxes.size()) {
                printBox("        ", mesh->partBoxes[i]);
                whole.merge(mesh->partBoxes[i]);
            }
        }
    }
    std::printf("  materials: %zu\n", materials.materials.size());
    for (const kite::NMaterialData& material : materials.materials) {
        std::printf("    material \"%s\": %zu textures\n", material.id.c_str(), material.textures.size());
        for (const kite::NTextureData& texture : material.textures)
            std::printf("      texture \"%s\" usage %d\n", texture.filename.c_str(), texture.usage);
    }
    std::printf("  skeletons: %zu, nodes: %zu\n", nodes.skeleton.size(), nodes.nodes.size());
    for (const kite::NodeData* node : nodes.skeleton)
        printNode(*node, 0);
    for (const kite::NodeData* node : nodes.nodes)
        printNode(*node, 0);
    printBox("  ", whole);
}

// Returns false when the meshes, materials or nodes cannot be read. The path is printed first, so
// the caller's failure message appears beneath it.
bool printFile(const std::string& path)
{
    // "MODEL.OBJ" gives ".OBJ" and then ".obj". A path under four characters gives an empty
    // extension and goes to the bundle reader.
    std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    kite::MeshDatas meshes;
    kite::MaterialDatas materials;
    kite::NodeDatas nodes;
    std::printf("%s\n", path.c_str());
    if (extension == ".obj") {
        // loadObj works without a bundle object, so this branch can return early with nothing to
        // destroy.
        if (!kite::Bundle3D::loadObj(meshes, materials, nodes, path))
            return false;
        std::printf("  format: obj\n");
        printModel(meshes, materials, nodes);
        return true;
    }

    kite::Bundle3D* bundle = kite::Bundle3D::createBundle();
    // Every extension other than .obj arrives here, and the bundle reports afterwards whether the
    // file was binary.
    bool read = bundle && bundle->load(path);
    if (read) {
        std::printf("  format: %s, version %s\n", bundle->isBinaryLoaded() ? "c3b" : "c3t",
                    bundle->getVersion().c_str());
        // Stops at the first section that fails. The format line has been printed by then, but no
        // part of the model has.
        read = bundle->loadMeshDatas(meshes) && bundle->loadMaterials(materials) && bundle->loadNodes(nodes);
    }
    if (read) {
        printModel(meshes, materials, nodes);
        kite::SkinData skin;
        // Skin and animation are optional: their absence skips the lines and leaves the result
        // true.
        if (bundle->loadSkinData("", &skin)) {
            std::printf("  skin bones: %zu\n", skin.skinBoneNames.size());
            for (const std::string& name : skin.skinBoneNames)
                std::printf("    bone \"%s\"\n", name.c_str());
        }
        kite::Animation3DData animation;
        if (bundle->loadAnimationData("", &animation))
            std::printf("  animation: %g s, %zu bones\n", animation.totalTime, animation.rotationKeys.size());
    }
    // Failed reads fall through to this point instead of returning, so the bundle is released for
    // them too.
    kite::Bundle3D::destroyBundle(bundle);
    return read;
}

} // namespace

// Returns 2 when called without a model, 1 if at least one model failed, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MODEL...\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        // The error_code overload reports a failure without throwing. From /work, "a/../b.obj"
        // becomes "/work/b.obj".
        const std::string path = std::filesystem::absolute(argv[i], error).lexically_normal().string();
        if (!printFile(path)) {
            std::printf("  cannot be read\n");
            status = 1;
        }
    }
    return status;
}
