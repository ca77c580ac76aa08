// The text bundle readers of Bundle3D: the JSON document parsed in place and
// each section with its version branches. A member that must hold a string
// but is absent or of another type reads as the empty string; counts larger
// than the arrays that carry them are refused and longer arrays are cut.

#include "kite/3d/Bundle3D.h"

#include "kite/base/Log.h"
#include "kite/platform/FileUtils.h"

#include <cfloat>
#include <cstring>
#include <memory>

namespace kite {

namespace {

using JsonValue = rapidjson::Value;

// Returns a pointer into the document, or null when the key is absent or the value is no object.
// The type test has to come first because FindMember may be called on objects only. The other
// helpers go through here, so they accept a value of any type.
const JsonValue* jsonMember(const JsonValue& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    const auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

const JsonValue* jsonArray(const JsonValue& object, const char* key)
{
    const JsonValue* value = jsonMember(object, key);
    return value && value->IsArray() ? value : nullptr;
}

std::string jsonString(const JsonValue& object, const char* key)
{
    const JsonValue* value = jsonMember(object, key);
    // The stored length is passed on, so a string with an embedded zero character is not cut
    // short.
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

// A value that is no number becomes 0 rather than being skipped, so the later numbers of an array
// keep their positions.
float jsonNumber(const JsonValue& value)
{
    if (!value.IsNumber())
        return 0;
    const double number = value.GetDouble();
    // Converting a double outside the float range is undefined, so the value is clamped first:
    // 1e300 becomes FLT_MAX and -1e300 becomes -FLT_MAX.
    return static_cast<float>(number > FLT_MAX ? FLT_MAX : number < -FLT_MAX ? -FLT_MAX
                                                                             : number);
}

float jsonFloat(const JsonValue& object, const char* key)
{
    const JsonValue* value = jsonMember(object, key);
    return value ? jsonNumber(*value) : 0.0f;
}

bool jsonVersionIn(const std::string& version, std::initializer_list<const char*> versions)
{
    for (const char* v : versions) {
        if (version == v)
            return true;
    }
    return false;
}

// Up to 16 numbers over the identity; surplus numbers are left out.
Mat4 jsonMatrix(const JsonValue& object, const char* key, const std::string& file)
{
    Mat4 matrix;
    const JsonValue* values = jsonArray(object, key);
    if (!values)
        return matrix;
    rapidjson::SizeType count = values->Size();
    if (count > 16) {
        log("Bundle3D: a matrix \"%s\" of %s has %u numbers; those past 16 are left out", key, file.c_str(), count);
        count = 16;
    }
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        // An element that is no number leaves the identity's value in its place instead of writing
        // 0. An array of 3 numbers replaces m[0] to m[2] and keeps the other 13.
        if ((*values)[i].IsNumber())
            matrix.m[i] = jsonNumber((*values)[i]);
    }
    return matrix;
}

// Fills out with the first count numbers of the array. A missing or shorter array returns false
// and leaves out untouched; a longer one is accepted and its surplus ignored. The caller provides
// room for count floats.
bool jsonVec(const JsonValue& object, const char* key, float* out, rapidjson::SizeType count)
{
    const JsonValue* values = jsonArray(object, key);
    if (!values || values->Size() < count)
        return false;
    for (rapidjson::SizeType i = 0; i < count; ++i)
        out[i] = jsonNumber((*values)[i]);
    return true;
}

// The layout of a mesh; false (logged) for a size or a type no vertex
// attribute has.
bool jsonAttributes(const JsonValue& mesh, MeshData& data, const std::string& file)
{
    const JsonValue* attributes = jsonArray(mesh, "attributes");
    // A mesh without a layout is accepted here and keeps an empty attribute list, which makes its
    // vertex size 0.
    if (!attributes)
        return true;
    for (const JsonValue& attribute : attributes->GetArray()) {
        const JsonValue* size = jsonMember(attribute, "size");
        // IsInt guards the GetInt calls after it, so a size written as 3.5 or as a string is
        // refused before it is read.
        if (!size || !size->IsInt() || size->GetInt() < 1 || size->GetInt() > 4) {
            log("Bundle3D: an attribute of %s has no size of 1 to 4 components; the mesh is refused", file.c_str());
            return false;
        }
        MeshVertexAttrib vertexAttribute;
        vertexAttribute.size = size->GetInt();
        vertexAttribute.type = Bundle3D::parseVertexAttribType(jsonString(attribute, "type"), file);
        // Type 0 is the parser's sign for a type it does not accept. An unknown attribute name, in
        // contrast, does not refuse the mesh: it is kept with its semantic, so its bytes still
        // count in the vertex size.
        if (vertexAttribute.type == 0)
            return false;
        vertexAttribute.semantic = Bundle3D::parseGLProgramAttribute(jsonString(attribute, "attribute"));
        vertexAttribute.byteSize = vertexAttribute.size * 4;
        data.attributes.push_back(vertexAttribute);
    }
    data.attributeCount = static_cast<int32_t>(data.attributes.size());
    return true;
}

// The first `count` values of an index array; false (logged) for a value
// that is no 16-bit index.
bool jsonIndices(const JsonValue& values, rapidjson::SizeType count, std::vector<uint16_t>& indices,
                 const std::string& file)
{
    // The caller guarantees that count is no larger than the array; the loop does not test it
    // again.
    indices.reserve(count);
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        const JsonValue& value = values[i];
        // IsUint rejects negative numbers, fractions and other types before GetUint reads the
        // value. 65535 passes and 65536 does not, so the cast below cannot cut off bits.
        if (!value.IsUint() || value.GetUint() > 0xFFFF) {
            log("Bundle3D: an index of %s is no number from 0 to 65535; the mesh is refused", file.c_str());
            return false;
        }
        indices.push_back(static_cast<uint16_t>(value.GetUint()));
    }
    return true;
}

// A count member of the old mesh form, held against its array: false
// (logged) when it is missing, negative or larger than the array; the
// values of a longer array past it are left out.
bool jsonCount(const JsonValue& body, const char* countKey, const JsonValue* values, const char* valuesKey,
               rapidjson::SizeType& count, const std::string& file)
{
    const JsonValue* stated = jsonMember(body, countKey);
    // A missing array counts as holding 0 values, so a stated count of 0 is then the one that
    // passes.
    const rapidjson::SizeType available = values ? values->Size() : 0;
    // The sign is tested before the cast, since -1 would turn into a huge unsigned number. With 8
    // values in the array, a stated 6 gives count 6 and a log line, while a stated 9 is refused.
    // On refusal count is left as it was.
    if (!stated || !stated->IsInt() || stated->GetInt() < 0
        || static_cast<rapidjson::SizeType>(stated->GetInt()) > available) {
        log("Bundle3D: \"%s\" of %s is not a count of the %u values of \"%s\"; the mesh is refused", countKey,
            file.c_str(), available, valuesKey);
        return false;
    }
    count = static_cast<rapidjson::SizeType>(stated->GetInt());
    if (available > count)
        log("Bundle3D: \"%s\" of %s holds %u values, \"%s\" says %u; the rest is left out", valuesKey, file.c_str(),
            available, countKey, count);
    return true;
}

} // namespace

bool Bundle3D::loadJson(const std::string& path)
{
    clear();
    FileUtils* files = FileUtils::getInstance();
    Data data = files ? files->getDataFromFile(path) : Data();
    const size_t size = data.isNull() ? 0 : static_cast<size_t>(data.getSize());
    // The parser works inside this buffer and the document's strings point into it, so the buffer
    // has to live as long as the document is read. The extra byte holds the terminating zero that
    // in-situ parsing needs.
    jsonText.reset(new char[size + 1]);
    if (size)
        std::memcpy(jsonText.get(), data.getBytes(), size);
    // An unreadable or empty file becomes an empty text here, which the parser reports as an
    // error, so it takes the same failure path as malformed JSON.
    jsonText[size] = '\0';

    // Iterative parsing: nesting depth costs no stack.
    document.ParseInsitu<rapidjson::kParseIterativeFlag>(jsonText.get());
    if (document.HasParseError() || !document.IsObject()) {
        log("Bundle3D: %s is not a JSON model bundle", path.c_str());
        clear();
        return false;
    }
    const JsonValue* versionValue = jsonMember(document, "version");
    // A "version" given as an array stands for version 1.2, whatever it contains. The section
    // readers compare this string to choose their keys and rules.
    if (versionValue && versionValue->IsArray()) {
        version = "1.2";
    } else if (versionValue && versionValue->IsString()) {
        version = versionValue->GetString();
    } else {
        log("Bundle3D: %s has no \"version\"", path.c_str());
        clear();
        return false;
    }
    return true;
}

// Reads the old form, where one mesh holds one body: the first element of "mesh" and the first of
// its "body" are used. The record stays in a unique_ptr until the checks have passed, so a failure
// frees it and leaves meshdatas unchanged.
bool Bundle3D::loadMeshDataJson_0_1(MeshDatas& meshdatas)
{
    const JsonValue* meshes = jsonArray(document, "mesh");
    if (!meshes || meshes->Empty() || !(*meshes)[0].IsObject()) {
        log("Bundle3D: %s has no \"mesh\"", loadedPath.c_str());
        return false;
    }
    const JsonValue& mesh = (*meshes)[0];
    auto data = std::make_unique<MeshData>();
    if (!jsonAttributes(mesh, *data, loadedPath))
        return false;

    const JsonValue* bodies = jsonArray(mesh, "body");
    if (!bodies || bodies->Empty() || !(*bodies)[0].IsObject()) {
        log("Bundle3D: the mesh of %s has no \"body\"", loadedPath.c_str());
        return false;
    }
    const JsonValue& body = (*bodies)[0];
    const JsonValue* vertices = jsonArray(body, "vertices");
    rapidjson::SizeType vertexCount = 0;
    if (!jsonCount(body, "vertexsize", vertices, "vertices", vertexCount, loadedPath))
        return false;
    // "vertexsize" counts floats, not vertices: 4 vertices of 8 floats are stated as 32.
    data->vertexFloatCount = static_cast<int32_t>(vertexCount);
    data->vertices.resize(vertexCount);
    for (rapidjson::SizeType i = 0; i < vertexCount; ++i)
        data->vertices[i] = jsonNumber((*vertices)[i]);

    const JsonValue* indexValues = jsonArray(body, "indices");
    rapidjson::SizeType indexCount = 0;
    std::vector<uint16_t> indices;
    // indexValues is dereferenced only for a count above 0, which jsonCount grants only when the
    // array exists.
    if (!jsonCount(body, "indexnum", indexValues, "indices", indexCount, loadedPath)
        || (indexCount && !jsonIndices(*indexValues, indexCount, indices, loadedPath)))
        return false;
    // The box has to be computed before the indices are moved away on the next line.
    data->partBoxes.push_back(calculateAABB(data->vertices, data->getPerVertexSize(), indices));
    data->partIndices.push_back(std::move(indices));
    if (!checkIndices(*data))
        return false;
    // From here on the container owns the mesh and deletes it in resetData.
    meshdatas.meshDatas.push_back(data.release());
    return true;
}

bool Bundle3D::loadMeshDatasJson(MeshDatas& meshdatas)
{
    const JsonValue* meshes = jsonArray(document, "meshes");
    // A bundle without "meshes" succeeds and adds nothing, unlike the old form, which fails
    // without its "mesh".
    if (!meshes)
        return true;
    auto readMesh = [this](const JsonValue& mesh, MeshData& data) {
        if (!jsonAttributes(mesh, data, loadedPath))
            return false;
        if (const JsonValue* vertices = jsonArray(mesh, "vertices")) {
            data.vertices.reserve(vertices->Size());
            for (const JsonValue& value : vertices->GetArray())
                data.vertices.push_back(jsonNumber(value));
        }
        data.vertexFloatCount = static_cast<int32_t>(data.vertices.size());
        // The layout has been read by now, so the stride is final for the boxes of the parts
        // below.
        const int stride = data.getPerVertexSize();
        if (const JsonValue* parts = jsonArray(mesh, "parts")) {
            for (const JsonValue& part : parts->GetArray()) {
                std::vector<uint16_t> indices;
                const JsonValue* values = jsonArray(part, "indices");
                // A part without "indices" is still stored, with an empty list, so that it keeps
                // its place among the parts.
                if (values && !jsonIndices(*values, values->Size(), indices, loadedPath))
                    return false;
                float box[6];
                const JsonValue* given = jsonArray(part, "aabb");
                // A given box is used if it has exactly 6 numbers, the first three for one corner
                // and the last three for the other. Otherwise the box is computed from the
                // vertices that the part's indices name.
                if (given && given->Size() == 6 && jsonVec(part, "aabb", box, 6))
                    data.partBoxes.push_back(AABB(Vec3(box[0], box[1], box[2]), Vec3(box[3], box[4], box[5])));
                else
                    data.partBoxes.push_back(calculateAABB(data.vertices, stride, indices));
                // Box, id and index list are each appended once per part, so one position
                // describes the same part in all three vectors. The indices are moved last because
                // the box computation reads them.
                data.partIds.push_back(jsonString(part, "id"));
                data.partIndices.push_back(std::move(indices));
                data.partCount = static_cast<int32_t>(data.partIndices.size());
            }
        }
        return checkIndices(data);
    };
    for (const JsonValue& mesh : meshes->GetArray()) {
        auto data = std::make_unique<MeshData>();
        if (!readMesh(mesh, *data)) {
            // One refused mesh discards the whole set: the meshes read before it are deleted too,
            // and the container is left empty.
            meshdatas.resetData();
            return false;
        }
        meshdatas.meshDatas.push_back(data.release());
    }
    return true;
}

bool Bundle3D::loadMaterialDataJson_0_1(MaterialDatas& materialdatas)
{
    const JsonValue* materials = jsonArray(document, "material");
    if (!materials)
        return false;
    // An empty "material" array, or a first element without a filled "base", is a success that
    // adds no material. A missing array is a failure.
    if (materials->Empty())
        return true;
    const JsonValue* base = jsonArray((*materials)[0], "base");
    if (!base || base->Empty())
        return true;
    appendDiffuseMaterial(materialdatas, jsonString((*base)[0], "filename"));
    return true;
}

bool Bundle3D::loadMaterialDataJson_0_2(MaterialDatas& materialdatas)
{
    const JsonValue* materials = jsonArray(document, "material");
    if (!materials)
        return false;
    // The elements do not become separate materials: each adds one diffuse texture to this single
    // material, which has no id. Three elements give one material with three textures, and an
    // empty array gives one without textures.
    NMaterialData material;
    for (const JsonValue& element : materials->GetArray())
        material.textures.push_back(makeDiffuseTexture(textureFileName(jsonString(element, "textures"))));
    materialdatas.materials.push_back(material);
    return true;
}

bool Bundle3D::loadMaterialsJson(MaterialDatas& materialdatas)
{
    const JsonValue* materials = jsonArray(document, "materials");
    if (!materials)
        return false;
    for (const JsonValue& element : materials->GetArray()) {
        NMaterialData material;
        material.id = jsonString(element, "id");
        // A material without "textures" is still added, so that model parts can find it by its id.
        if (const JsonValue* textures = jsonArray(element, "textures")) {
            for (const JsonValue& value : textures->GetArray()) {
                NTextureData texture;
                texture.filename = textureFileName(jsonString(value, "filename"));
                texture.usage = parseGLTextureType(jsonString(value, "type"));
                texture.wrapS = parseGLType(jsonString(value, "wrapModeU"));
                texture.wrapT = parseGLType(jsonString(value, "wrapModeV"));
                material.textures.push_back(texture);
            }
        }
        materialdatas.materials.push_back(material);
    }
    return true;
}

bool Bundle3D::loadNodesJson(NodeDatas& nodedatas)
{
    const JsonValue* nodes = jsonArray(document, "nodes");
    if (!nodes)
        return false;
    // Counts the top-level nodes only. The flag is handed down unchanged to the children, where it
    // decides for old versions whether transforms are read.
    const bool singleSprite = nodes->Size() == 1;
    for (const JsonValue& element : nodes->GetArray()) {
        NodeData* node = parseNodesRecursivelyJson(element, singleSprite);
        // A root that cannot be parsed is passed over, and the rest of the array is still loaded.
        if (!node)
            continue;
        // Only a boolean true sends the tree to the skeleton list; a missing member or another
        // type makes it a visible tree. The flag is read on roots, not on their children.
        const JsonValue* skeleton = jsonMember(element, "skeleton");
        (skeleton && skeleton->IsBool() && skeleton->GetBool() ? nodedatas.skeleton : nodedatas.nodes).push_back(node);
    }
    return true;
}

// Builds a node with its parts and, by recursion, its children, and hands the tree to the caller,
// who owns it. Null means that the node was refused. The unique_ptr then frees the node, and its
// destructor frees the parts attached so far.
NodeData* Bundle3D::parseNodesRecursivelyJson(const JsonValue& jvalue, bool singleSprite, int depth)
{
    // The limit bounds the recursion, and with it the stack used here, which the iterative parsing
    // of the text does not do.
    if (depth > kMaxHierarchyDepth) {
        log("Bundle3D: the nodes of %s nest deeper than %d levels", loadedPath.c_str(), kMaxHierarchyDepth);
        return nullptr;
    }
    if (!jvalue.IsObject())
        return nullptr;
    auto node = std::make_unique<NodeData>();
    node->id = jsonString(jvalue, "id");

    bool skinned = false;
    if (const JsonValue* parts = jsonArray(jvalue, "parts")) {
        for (const JsonValue& element : parts->GetArray()) {
            auto part = std::make_unique<ModelData>();
            part->meshPartId = jsonString(element, "meshpartid");
            part->materialId = jsonString(element, "materialid");
            if (part->meshPartId.empty() || part->materialId.empty()) {
                log("Bundle3D: %s", ("Node " + node->id + " part is missing meshPartId or materialId").c_str());
                return nullptr;
            }
            if (const JsonValue* bones = jsonArray(element, "bones")) {
                for (const JsonValue& bone : bones->GetArray()) {
                    // The member only has to be present: a "node" that is no string passes and
                    // gives an empty bone name.
                    if (!jsonMember(bone, "node")) {
                        log("Bundle3D: a bone of node %s in %s has no \"node\"", node->id.c_str(), loadedPath.c_str());
                        return nullptr;
                    }
                    // Name and matrix are appended as a pair, which keeps invBindPoses parallel to
                    // boneNames. A bone without "transform" gets the identity.
                    part->boneNames.push_back(jsonString(bone, "node"));
                    part->invBindPoses.push_back(jsonMatrix(bone, "transform", loadedPath));
                }
                // An empty "bones" array does not make the node skinned. One part with bones is
                // enough to mark the whole node.
                skinned = skinned || !bones->Empty();
            }
            node->parts.push_back(part.release());
        }
    }

    // In these versions a skinned node, or any node of a file with one root, keeps the identity
    // and its "transform" is ignored. In version 0.4 with two roots, a node without bones reads
    // its transform, while one with bones does not.
    const bool oldVersion = jsonVersionIn(version, {"0.3", "0.4", "0.5", "0.6"});
    if (!(oldVersion && (skinned || singleSprite)))
        node->transform = jsonMatrix(jvalue, "transform", loadedPath);

    if (const JsonValue* children = jsonArray(jvalue, "children")) {
        for (const JsonValue& element : children->GetArray()) {
            // A refused child is left out together with its subtree, and this node remains.
            if (NodeData* child = parseNodesRecursivelyJson(element, singleSprite, depth + 1))
                node->children.push_back(child);
        }
    }
    return node.release();
}

// Walks the bone hierarchy parent first, storing each bone's origin matrix and recording the
// combined indices of its children. With skin bones A and B and a root R that has the children A
// and C, R gets index 2, C gets 3, and boneChildren[2] becomes 0, 3. On failure the bones visited
// so far stay in skinData.
bool getChildMap(std::map<int, std::vector<int>>& boneChildren, SkinData* skinData, const JsonValue& val, int depth)
{
    if (depth > Bundle3D::kMaxHierarchyDepth) {
        log("Bundle3D: a bone hierarchy nests deeper than %d levels", Bundle3D::kMaxHierarchyDepth);
        return false;
    }
    if (!val.IsObject())
        return false;
    const Mat4 transform = jsonMatrix(val, "tansform", "a bone hierarchy");
    const std::string name = jsonString(val, "id");
    int index = skinData->getSkinBoneNameIndex(name);
    // A bone outside the skin is added as a node bone, or has its matrix replaced if a parent has
    // already registered it. The size test keeps the write for a skin bone inside the matrix list.
    if (index < 0) {
        index = skinData->setNodeBoneOrigin(name, transform);
    } else if (static_cast<size_t>(index) < skinData->skinBoneOriginMatrices.size()) {
        skinData->skinBoneOriginMatrices[index] = transform;
    }
    // The parent is handled before its children, so the first bone visited becomes the root and
    // later ones leave it alone.
    if (skinData->rootBoneIndex == -1)
        skinData->rootBoneIndex = index;

    if (const JsonValue* children = jsonArray(val, "children")) {
        for (const JsonValue& child : children->GetArray()) {
            // The child needs an index before its own visit. A new bone is registered with an
            // identity origin, and the recursive call below then stores its real matrix under the
            // same index.
            boneChildren[index].push_back(skinData->boneIndexAdding(jsonString(child, "id")));
            if (!getChildMap(boneChildren, skinData, child, depth + 1))
                return false;
        }
    }
    return true;
}

bool Bundle3D::loadSkinDataJson(SkinData* skindata)
{
    const JsonValue* skin = jsonArray(document, "skin");
    // The "skin" array is read by position: element 0 carries the bones and element 1 the root of
    // the hierarchy.
    const JsonValue* bones = skin && !skin->Empty() ? jsonArray((*skin)[0], "bones") : nullptr;
    if (!bones) {
        log("Bundle3D: %s has no \"skin\" with \"bones\"", loadedPath.c_str());
        return false;
    }
    for (const JsonValue& bone : bones->GetArray()) {
        skindata->addSkinBoneNames(jsonString(bone, "node"));
        skindata->inverseBindPoses.push_back(jsonMatrix(bone, "bindshape", loadedPath));
    }
    // Has to follow the loop, when the number of skin bones is final, and precede getChildMap,
    // which skips the matrix of a skin bone that has no slot here. Bones that the hierarchy does
    // not mention keep the identity.
    skindata->skinBoneOriginMatrices.resize(skindata->skinBoneNames.size(), Mat4::IDENTITY);
    // The skin bones read above remain in skindata when this returns false.
    if (skin->Size() < 2) {
        log("Bundle3D: the \"skin\" of %s has no bone hierarchy", loadedPath.c_str());
        return false;
    }
    return getChildMap(skindata->boneChildren, skindata, (*skin)[1]);
}

bool Bundle3D::loadAnimationDataJson(const std::string& id, Animation3DData* animationdata)
{
    // A bundle whose "version" was an array has been set to 1.2 by loadJson, so it also takes the
    // singular key.
    const char* key = jsonVersionIn(version, {"1.2", "0.2"}) ? "animation" : "animations";
    const JsonValue* animations = jsonArray(document, key);
    if (!animations || animations->Empty())
        return false;
    const JsonValue* animation = nullptr;
    // An empty id selects the first animation. Otherwise the search runs to the end of the array,
    // so the last of several equal ids is taken.
    if (id.empty()) {
        animation = &(*animations)[0];
    } else {
        for (const JsonValue& element : animations->GetArray()) {
            if (jsonString(element, "id") == id)
                animation = &element;
        }
    }
    if (!animation || !animation->IsObject())
        return false;

    animationdata->totalTime = jsonFloat(*animation, "length");
    if (const JsonValue* bones = jsonArray(*animation, "bones")) {
        for (const JsonValue& bone : bones->GetArray()) {
            // A bone without "keyframes" is skipped before the maps are touched, so it gets no
            // entry in them.
            const JsonValue* keyframes = jsonArray(bone, "keyframes");
            if (!keyframes)
                continue;
            const std::string boneName = jsonString(bone, "boneId");
            // operator[] creates the entry, so a bone with keyframes appears in all three maps
            // even if a track stays empty. A bone listed twice appends to the same tracks.
            // References into a std::map stay valid while other entries are added.
            auto& translations = animationdata->translationKeys[boneName];
            auto& rotations = animationdata->rotationKeys[boneName];
            auto& scales = animationdata->scaleKeys[boneName];
            translations.reserve(keyframes->Size());
            rotations.reserve(keyframes->Size());
            scales.reserve(keyframes->Size());
            for (const JsonValue& keyframe : keyframes->GetArray()) {
                const float time = jsonFloat(keyframe, "keytime");
                float v[4];
                // Each channel is optional, so the tracks of a bone can differ in length, and each
                // key carries its own time. A keyframe at 0.5 with only a "rotation" adds one
                // rotation key and nothing else. The buffer v can be shared because jsonVec fills
                // it before each use.
                if (jsonVec(keyframe, "translation", v, 3))
                    translations.emplace_back(time, Vec3(v[0], v[1], v[2]));
                if (jsonVec(keyframe, "rotation", v, 4))
                    rotations.emplace_back(time, Quaternion(v[0], v[1], v[2], v[3]));
                if (jsonVec(keyframe, "scale", v, 3))
                    scales.emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
        }
    }
    return true;
}

} // namespace kite
