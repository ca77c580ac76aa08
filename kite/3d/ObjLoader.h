#pragma once
// Wavefront OBJ reader with its MTL material libraries. The result holds
// vertex arrays shared by the whole file, every distinct combination of
// position, normal and texture-coordinate references stored once, and one
// shape per face group (name, a copy of its material, a triangle list of
// 16-bit vertex numbers). Polygons are cut as fans. Files are read whole
// through FileUtils, so they may come from any search path.
//
// Outside data is bounded: a line is at most 8,191 characters (reading stops
// there), a name at most 4,095 (longer ones are cut, with a log line); a face
// that refers to a vertex, normal or texture coordinate not read yet is
// dropped; a file with more than 65,536 distinct vertices is refused, since
// 16-bit indices cannot reach the rest; a material library named by an
// absolute path or with a ".." part is not read.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kite {

class ObjLoader
{
public:
    struct material_t
    {
        std::string name;
        float ambient[3];
        float diffuse[3];
        float specular[3];
        float transmittance[3];
        float emission[3];
        float shininess;
        float ior = 1; // not part of the reset: carried from material to material
        float dissolve;
        int illum;
        std::string ambientTexture;
        std::string diffuseTexture;
        std::string specularTexture;
        std::string normalTexture;
        std::map<std::string, std::string> extraParameters;

        material_t();
    };

    struct mesh_t
    {
        std::vector<uint16_t> indices;
    };

    struct shape_t
    {
        std::string name;
        material_t material;
        mesh_t mesh;
    };

    struct shapes_t
    {
        std::vector<float> positions;
        std::vector<float> normals;
        std::vector<float> texcoords;
        std::vector<shape_t> shapes;

        void reset();
    };

    // Line and name limits of both file kinds.
    static constexpr size_t kLineBufferSize = 8192;
    static constexpr size_t kMaxNameLength = 4095;
    // Output vertex numbers are 16-bit.
    static constexpr size_t kMaxVertices = 65536;

    // Fills `shapes` from the OBJ file; "" on success, else the error text.
    // `mtlBasePath` (may be null) is put in front of every library name.
    static std::string LoadObj(shapes_t& shapes, const char* filename, const char* mtlBasePath = nullptr);
};

// Reads the MTL file mtlBasePath + filename (plain concatenation) into
// `materials`, which is emptied first; "" on success, else the error text.
std::string LoadMtl(std::map<std::string, ObjLoader::material_t>& materials, const char* filename,
                    const char* mtlBasePath);

// Sets the reset values of every field that has one.
void InitMaterial(ObjLoader::material_t& material);

// A copy without its trailing CR and LF characters.
std::string trim(const std::string& text);

} // namespace kite
