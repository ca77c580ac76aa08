// The OBJ reader and its conversion over any text, which is also its own
// material library ("mtllib input.mtl"): every index must have its vertex,
// and the normal and texture-coordinate lists never outgrow the positions.

#include "fuzz/ModelFuzzSupport.h"
#include "kite/3d/ObjLoader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::fuzz::writeModelFuzzInput("input.mtl", data, size);
    const std::string path = kite::fuzz::writeModelFuzzInput("input.obj", data, size);
    kite::ObjLoader::shapes_t shapes;
    if (kite::ObjLoader::LoadObj(shapes, path.c_str(), kite::fuzz::modelFuzzFolder().c_str()).empty()) {
        const size_t vertices = shapes.positions.size() / 3;
        if (vertices > kite::ObjLoader::kMaxVertices || shapes.normals.size() > vertices * 3
            || shapes.texcoords.size() > vertices * 2)
            abort();
        for (const kite::ObjLoader::shape_t& shape : shapes.shapes) {
            for (uint16_t index : shape.mesh.indices) {
                if (index >= vertices)
                    abort();
            }
        }
    }
    kite::MeshDatas meshes;
    kite::MaterialDatas materials;
    kite::NodeDatas nodes;
    if (kite::Bundle3D::loadObj(meshes, materials, nodes, path)) {
        kite::fuzz::checkModelFuzzMeshes(meshes);
        if (materials.materials.size() != nodes.nodes.size())
            abort();
    }
    return 0;
}
