/*
 * Reads OBJ text line by line into shared vertex arrays and triangle shapes, and MTL text into a
 * map of materials. LoadObj feeds the lines to an ObjReader, which gathers raw positions, normals,
 * texture coordinates and faces. Faces wait in a group until a material, object or group line, or
 * the end of the text, makes closeGroup cut them into a shape, numbering vertices through a cache
 * that spans the whole file. LoadMtl shares the same line walker and field readers. Those readers
 * advance the caller's text pointer, so calls must follow the order of the fields.
 */
#include "kite/3d/ObjLoader.h"

#include "kite/3d/ModelPaths.h"
#include "kite/base/Log.h"
#include "kite/base/ktUtils.h"
#include "kite/platform/FileUtils.h"

#include <cstdlib>
#include <cstring>
#include <tuple>

namespace kite {

namespace {

// One vertex reference of a face, resolved to zero-based indices (-1: absent).
struct ObjVertexIndex
{
    int positionIndex = -1;
    int texcoordIndex = -1;
    int normalIndex = -1;

    bool operator<(const ObjVertexIndex& other) const
    {
        // All three indices take part in the order, so two references share a cache entry only
        // when position, normal and texture coordinate all match.
        return std::tie(positionIndex, normalIndex, texcoordIndex)
            < std::tie(other.positionIndex, other.normalIndex, other.texcoordIndex);
    }
};

typedef std::vector<ObjVertexIndex> ObjFace;

bool objIsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool objIsSeparator(char c)
{
    // CR ends a field here, so the last value of a line from a CRLF file comes out without it;
    // objIsBlank leaves CR out, so a keyword followed only by CR does not match.
    return c == ' ' || c == '\t' || c == '\r';
}

void objSkipBlanks(const char*& p)
{
    while (objIsBlank(*p))
        ++p;
}

// True (and `p` past the keyword and its separator) when the line goes on
// with `word` followed by a blank or a tab.
bool objKeyword(const char*& p, const char* word)
{
    const size_t length = std::strlen(word);
    // The blank after the word keeps "v" from matching a "vn" line; on a mismatch p stays put, so
    // the caller can try the next keyword.
    if (std::strncmp(p, word, length) != 0 || !objIsBlank(p[length]))
        return false;
    p += length + 1;
    return true;
}

void objSkipField(const char*& p)
{
    while (*p && !objIsSeparator(*p))
        ++p;
}

float objFloat(const char*& p)
{
    objSkipBlanks(p);
    const float value = static_cast<float>(utils::atof(p));
    // Skips whatever is left of the field, so odd characters after a number do not shift the next
    // value; at the end of the line the pointer stays on the NUL.
    objSkipField(p);
    return value;
}

void objFloats(const char*& p, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = objFloat(p);
}

int objInt(const char*& p)
{
    objSkipBlanks(p);
    const long value = std::strtol(p, nullptr, 10);
    objSkipField(p);
    // Clamped before the cast, since long can be wider than int: 3000000000 becomes 2147483647.
    return static_cast<int>(value < -2147483647L ? -2147483647L : value > 2147483647L ? 2147483647L
                                                                                      : value);
}

// The first word (up to white space), cut to the name limit.
std::string objName(const char* p, const char* file)
{
    objSkipBlanks(p);
    const char* end = p;
    while (*end && !objIsSeparator(*end) && *end != '\n')
        ++end;
    size_t length = static_cast<size_t>(end - p);
    if (length > ObjLoader::kMaxNameLength) {
        log("ObjLoader: a name in %s is longer than %zu characters; it is cut", file, ObjLoader::kMaxNameLength);
        length = ObjLoader::kMaxNameLength;
    }
    return std::string(p, length);
}

// Calls `line` with each line of the text (NUL-terminated, CR kept) until it
// returns false; a line longer than the buffer ends the reading after its
// first part.
template <typename LineFunction>
void objForEachLine(const std::string& text, const char* file, LineFunction line)
{
    char buffer[ObjLoader::kLineBufferSize];
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t length = end - start;
        // One byte is kept for the NUL, so 8,191 characters fit; the cut line is still handed on
        // before reading stops.
        const bool tooLong = length > ObjLoader::kLineBufferSize - 1;
        if (tooLong)
            length = ObjLoader::kLineBufferSize - 1;
        std::memcpy(buffer, text.data() + start, length);
        buffer[length] = '\0';
        const char* p = buffer;
        objSkipBlanks(p);
        if (*p && *p != '#' && !line(p))
            return;
        if (tooLong) {
            log("ObjLoader: a line of %s is longer than %zu characters; the rest of the file is not read", file,
                ObjLoader::kLineBufferSize - 1);
            return;
        }
        start = end + 1;
    }
}

// One reference number resolved against the count read so far; -1 when it
// points at nothing read yet.
int objResolve(long number, size_t count)
{
    // Positive numbers count from 1 and negative ones back from the newest entry: with 8 entries
    // read, 3 gives 2, -1 gives 7 and 9 gives -1.
    long long index;
    if (number > 0)
        index = static_cast<long long>(number) - 1;
    else if (number == 0)
        index = 0;
    else
        index = static_cast<long long>(count) + number;
    return index >= 0 && index < static_cast<long long>(count) ? static_cast<int>(index) : -1;
}

long objReferenceNumber(const char*& p)
{
    long value = std::strtol(p, nullptr, 10);
    // Moves on to the next slash or separator even when strtol stopped earlier, so "12x/3" reads
    // as 12 and then 3.
    while (*p && *p != '/' && !objIsSeparator(*p))
        ++p;
    return value;
}

// Reads the references of a face line; false when one of them points at
// data not read yet.
bool objParseFace(const char* p, size_t positions, size_t texcoords, size_t normals, ObjFace& face)
{
    bool valid = true;
    objSkipBlanks(p);
    while (*p && *p != '\r' && *p != '\n') {
        ObjVertexIndex vertex;
        // A corner is v, v/vt, v//vn or v/vt/vn: "7//3" gives position 6, normal 2 and no texture
        // coordinate. A bad reference does not stop the parsing but makes the whole face invalid.
        vertex.positionIndex = objResolve(objReferenceNumber(p), positions);
        valid = valid && vertex.positionIndex >= 0;
        if (*p == '/') {
            ++p;
            if (*p == '/') {
                ++p;
                vertex.normalIndex = objResolve(objReferenceNumber(p), normals);
                valid = valid && vertex.normalIndex >= 0;
            } else {
                vertex.texcoordIndex = objResolve(objReferenceNumber(p), texcoords);
                valid = valid && vertex.texcoordIndex >= 0;
                if (*p == '/') {
                    ++p;
                    vertex.normalIndex = objResolve(objReferenceNumber(p), normals);
                    valid = valid && vertex.normalIndex >= 0;
                }
            }
        }
        face.push_back(vertex);
        while (objIsSeparator(*p))
            ++p;
    }
    return valid;
}

// The working state of one LoadObj call.
class ObjReader
{
public:
    ObjReader(ObjLoader::shapes_t& shapes, const char* file)
        : _shapes(shapes)
        , _file(file)
    {
        InitMaterial(_material);
    }

    // Handles one line; false when the file must be refused.
    bool line(const char* p, const char* mtlBasePath)
    {
        if (objKeyword(p, "f")) {
            ObjFace face;
            // References are resolved now, against the counts so far, because a negative number is
            // relative to this point in the file.
            if (objParseFace(p, _positions.size() / 3, _texcoords.size() / 2, _normals.size() / 3, face))
                _faces.push_back(std::move(face));
            else
                ++_droppedFaces;
        } else if (objKeyword(p, "v")) {
            float v[3];
            objFloats(p, v, 3);
            _positions.insert(_positions.end(), v, v + 3);
        } else if (objKeyword(p, "vn")) {
            float v[3];
            objFloats(p, v, 3);
            _normals.insert(_normals.end(), v, v + 3);
        } else if (objKeyword(p, "vt")) {
            float v[2];
            objFloats(p, v, 2);
            _texcoords.insert(_texcoords.end(), v, v + 2);
        } else if (objKeyword(p, "usemtl")) {
            // The waiting faces belong to the old material, and closeGroup copies _material into
            // the shape, so the group must be closed before the material changes.
            if (!closeGroup())
                return false;
            const auto found = _library.find(objName(p, _file));
            if (found != _library.end()) {
                _material = found->second;
            } else {
                // A new object and not just InitMaterial, which leaves ior as it was.
                _material = ObjLoader::material_t();
                InitMaterial(_material);
            }
        } else if (objKeyword(p, "mtllib")) {
            const std::string name = objName(p, _file);
            std::string error;
            if (modelNameStaysInFolder(name)) {
                error = LoadMtl(_library, name.c_str(), mtlBasePath);
            } else {
                log("ObjLoader: %s names the material library %s outside its folder; it is not read", _file,
                    escapeForLog(name).c_str());
                _library.clear();
                error = "refused";
            }
            if (!error.empty())
                _faces.clear();
        } else if (objKeyword(p, "o") || objKeyword(p, "g")) {
            // Closes the group first so that its shape still gets the old name.
            if (!closeGroup())
                return false;
            _name = objName(p, _file);
        }
        return true;
    }

    // Cuts the group's faces into triangles of one new shape.
    bool closeGroup()
    {
        // No faces, no shape: an "o" line followed directly by "usemtl" does not produce an empty
        // one.
        if (_faces.empty())
            return true;
        ObjLoader::shape_t shape;
        shape.name = _name;
        shape.material = _material;
        std::vector<uint16_t>& indices = shape.mesh.indices;
        for (const ObjFace& face : _faces) {
            // Fan around the first corner: a, b, c, d gives a b c and a c d. With fewer than three
            // corners the loop body does not run, so face[0] is not touched on an empty face.
            for (size_t k = 2; k < face.size(); ++k) {
                for (const ObjVertexIndex* vertex : {&face[0], &face[k - 1], &face[k]}) {
                    int number = vertexNumber(*vertex);
                    if (number < 0)
                        return false;
                    indices.push_back(static_cast<uint16_t>(number));
                }
            }
        }
        _shapes.shapes.push_back(std::move(shape));
        _faces.clear();
        return true;
    }

    size_t droppedFaces() const { return _droppedFaces; }

private:
    // The output vertex of a reference, stored once for the whole file; -1
    // when the 16-bit numbers are used up.
    int vertexNumber(const ObjVertexIndex& vertex)
    {
        const auto found = _cache.find(vertex);
        if (found != _cache.end())
            return found->second;
        const size_t number = _shapes.positions.size() / 3;
        // Checked before anything is stored: the last number given out is 65535, the largest a
        // uint16_t holds, and a reference already in the cache still succeeds at the limit.
        if (number >= ObjLoader::kMaxVertices)
            return -1;
        // objParseFace has checked the index against the count at that time, and the raw arrays
        // only grow, so it is still in range.
        const float* position = &_positions[3 * static_cast<size_t>(vertex.positionIndex)];
        _shapes.positions.insert(_shapes.positions.end(), position, position + 3);
        if (vertex.normalIndex != -1) {
            const float* normal = &_normals[3 * static_cast<size_t>(vertex.normalIndex)];
            _shapes.normals.insert(_shapes.normals.end(), normal, normal + 3);
        }
        if (vertex.texcoordIndex != -1) {
            const float* texcoord = &_texcoords[2 * static_cast<size_t>(vertex.texcoordIndex)];
            _shapes.texcoords.insert(_shapes.texcoords.end(), texcoord, texcoord + 2);
        }
        _cache.emplace(vertex, static_cast<int>(number));
        return static_cast<int>(number);
    }

    ObjLoader::shapes_t& _shapes;
    const char* _file;
    // Raw values in file order, which face references index; the arrays in _shapes hold only the
    // vertices that faces use.
    std::vector<float> _positions;
    std::vector<float> _normals;
    std::vector<float> _texcoords;
    std::map<std::string, ObjLoader::material_t> _library;
    std::map<ObjVertexIndex, int> _cache;
    std::vector<ObjFace> _faces;
    ObjLoader::material_t _material;
    std::string _name;
    size_t _droppedFaces = 0;
};

std::string objOpenError(const std::string& path)
{
    return "Cannot open file [" + path + "]\n";
}

} // namespace

ObjLoader::material_t::material_t()
{
    // The float arrays, shininess, dissolve and illum have no initialisers of their own and get
    // their first values here.
    InitMaterial(*this);
}

void ObjLoader::shapes_t::reset()
{
    positions.clear();
    normals.clear();
    texcoords.clear();
    shapes.clear();
}

void InitMaterial(ObjLoader::material_t& material)
{
    material.name.clear();
    material.ambientTexture.clear();
    material.diffuseTexture.clear();
    material.specularTexture.clear();
    material.normalTexture.clear();
    for (int i = 0; i < 3; ++i) {
        material.ambient[i] = 0;
        material.diffuse[i] = 0;
        material.specular[i] = 0;
        material.transmittance[i] = 0;
        material.emission[i] = 0;
    }
    material.illum = 0;
    material.dissolve = 1;
    material.shininess = 1;
    material.extraParameters.clear();
}

std::string trim(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return text.substr(0, end);
}

std::string LoadMtl(std::map<std::string, ObjLoader::material_t>& materials, const char* filename,
                    const char* mtlBasePath)
{
    materials.clear();
    // The base needs its own trailing slash: "models" and "a.mtl" give "modelsa.mtl".
    const std::string path = std::string(mtlBasePath ? mtlBasePath : "") + (filename ? filename : "");
    FileUtils* files = FileUtils::getInstance();
    const std::string text = files ? files->getStringFromFile(path) : std::string();
    // An empty file is reported like one that cannot be opened.
    if (text.empty())
        return objOpenError(path);

    ObjLoader::material_t material;
    objForEachLine(text, path.c_str(), [&](const char* p) {
        const char* line = p;
        if (objKeyword(p, "newmtl")) {
            // Each newmtl stores the material before it. The first one stores the unnamed starting
            // material under the empty name, and since emplace does not overwrite, the first of
            // two materials with one name is kept.
            materials.emplace(material.name, material);
            InitMaterial(material);
            material.name = objName(p, path.c_str());
        } else if (objKeyword(p, "Ka")) {
            objFloats(p, material.ambient, 3);
        } else if (objKeyword(p, "Kd")) {
            objFloats(p, material.diffuse, 3);
        } else if (objKeyword(p, "Ks")) {
            objFloats(p, material.specular, 3);
        } else if (objKeyword(p, "Kt")) {
            objFloats(p, material.transmittance, 3);
        } else if (objKeyword(p, "Ni")) {
            material.ior = objFloat(p);
        } else if (objKeyword(p, "Ke")) {
            objFloats(p, material.emission, 3);
        } else if (objKeyword(p, "Ns")) {
            material.shininess = objFloat(p);
        } else if (objKeyword(p, "illum")) {
            material.illum = objInt(p);
        } else if (objKeyword(p, "Tr") || objKeyword(p, "d")) {
            material.dissolve = objFloat(p);
        } else if (objKeyword(p, "map_Ka")) {
            // Takes the rest of the line, so spaces inside a file name survive: "my wood.png"
            // stays whole.
            material.ambientTexture = trim(p);
        } else if (objKeyword(p, "map_Kd")) {
            material.diffuseTexture = trim(p);
        } else if (objKeyword(p, "map_Ks")) {
            material.specularTexture = trim(p);
        } else if (objKeyword(p, "map_Ns")) {
            material.normalTexture = trim(p);
        } else {
            // Unknown keywords are kept as text: "foo 1 2" stores "1 2" under "foo", and a
            // repeated keyword keeps its first value.
            const char* separator = std::strchr(line, ' ');
            if (!separator)
                separator = std::strchr(line, '\t');
            if (separator)
                material.extraParameters.emplace(std::string(line, separator), std::string(separator + 1));
        }
        return true;
    });
    // No newmtl follows the last material, so it is stored here.
    materials.emplace(material.name, material);
    return std::string();
}

std::string ObjLoader::LoadObj(shapes_t& shapes, const char* filename, const char* mtlBasePath)
{
    shapes.reset();
    const std::string path = filename ? filename : "";
    FileUtils* files = FileUtils::getInstance();
    const std::string text = files ? files->getStringFromFile(path) : std::string();
    if (text.empty())
        return objOpenError(path);

    ObjReader reader(shapes, path.c_str());
    bool accepted = true;
    objForEachLine(text, path.c_str(), [&](const char* p) {
        accepted = reader.line(p, mtlBasePath);
        return accepted;
    });
    // The last group has no later line to close it, so it is closed here, unless the file was
    // already refused.
    if (accepted)
        accepted = reader.closeGroup();
    if (reader.droppedFaces())
        log("ObjLoader: %zu faces of %s refer to vertices, normals or texture coordinates not read before them; "
            "they are left out",
            reader.droppedFaces(), path.c_str());
    if (!accepted) {
        // Drops the shapes already finished as well, so a refused file leaves nothing half filled.
        shapes.reset();
        log("ObjLoader: %s has more than %zu distinct vertices, more than 16-bit indices reach", path.c_str(),
            kMaxVertices);
        return "Too many vertices in [" + path + "]\n";
    }
    return std::string();
}

} // namespace kite
