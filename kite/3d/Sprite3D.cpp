/*
 * Builds a drawable 3D node from a model and submits its meshes as render commands. Loading asks
 * the shared cache first; on a miss the records are read from the file, turned into meshes, a
 * skeleton and child nodes, and then handed to the cache for later sprites. Vertex data and
 * skeleton must exist before nodes are created, because meshes look up their index data and bones
 * there, and program states come last because they are given to finished meshes. Drawing culls,
 * refreshes the bones, swaps programs when the lighting answer changes, and only then fills the
 * commands.
 */
#include "kite/3d/Sprite3D.h"

#include "kite/2d/Camera.h"
#include "kite/2d/NodeContext.h"
#include "kite/2d/Scene.h"
#include "kite/3d/AttachNode.h"
#include "kite/3d/Bundle3D.h"
#include "kite/3d/Bundle3DData.h"
#include "kite/3d/Light.h"
#include "kite/3d/Mesh.h"
#include "kite/3d/MeshSkin.h"
#include "kite/3d/MeshVertexData.h"
#include "kite/3d/Skeleton3D.h"
#include "kite/3d/Sprite3DCache.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/RendererContext.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/ktVertexIndexBuffer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace kite {

namespace {

// Attribute names by vertex attribute slot.
const char* const kSprite3DAttributeNames[] = {"a_position", "a_color", "a_texCoord", "a_texCoord1", "a_texCoord2",
                                               "a_texCoord3", "a_normal", "a_blendWeight", "a_blendIndex"};
// Bounds the slot index in genGLProgramState: with nine names, slots 0 to 8 pass.
constexpr int kSprite3DAttributeNameCount = sizeof(kSprite3DAttributeNames) / sizeof(kSprite3DAttributeNames[0]);

// Null when no renderer context is current, so callers check the result before they load anything.
TextureCache* sprite3DTextureCache()
{
    RendererContext* context = RendererContext::current();
    return context ? context->getTextureCache() : nullptr;
}

// Position, rotation and scales of a node record's transform.
void sprite3DApplyTransform(Node* node, const Mat4& transform)
{
    Vec3 position, scale;
    Quaternion rotation;
    transform.decompose(&scale, &rotation, &position);
    node->setPosition3D(position);
    node->setRotationQuat(rotation);
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
    node->setScaleZ(scale.z);
}

// The diffuse texture of a model part's material.
void sprite3DChooseTexture(Mesh* mesh, const ModelData& part, const MaterialDatas& materialdatas)
{
    // A part that names its material looks it up by id. A part without an id falls through to the
    // first material, but only if there is one: an empty set also takes this branch, which keeps
    // materials[0] below within bounds.
    if (!part.materialId.empty() || materialdatas.materials.empty()) {
        const NMaterialData* material = materialdatas.getMaterialData(part.materialId);
        if (!material)
            return;
        const NTextureData* diffuse = material->getTextureData(NTextureData::Diffuse);
        TextureCache* cache = sprite3DTextureCache();
        if (!diffuse || diffuse->filename.empty() || !cache)
            return;
        Texture2D* texture = cache->addImage(diffuse->filename);
        if (!texture)
            return;
        Texture2D::TexParams params = {GL_LINEAR, GL_LINEAR, diffuse->wrapS, diffuse->wrapT};
        texture->setTexParameters(params);
        mesh->setTexture(texture);
        // Only the presence of a transparency texture counts here, not its content. The flag later
        // sends the mesh down the transparent path of draw.
        mesh->setIsTransparent(material->getTextureData(NTextureData::Transparency) != nullptr);
        return;
    }
    const NTextureData* diffuse = materialdatas.materials[0].getTextureData(NTextureData::Diffuse);
    if (diffuse && !diffuse->filename.empty())
        mesh->setTexture(diffuse->filename);
}

// Gives meshes without a texture something to bind: a single pixel of four zero bytes. It is
// created on the first request and found under its key afterwards. Null when there is no cache or
// the image cannot be made.
Texture2D* sprite3DDummyTexture()
{
    TextureCache* cache = sprite3DTextureCache();
    if (!cache)
        return nullptr;
    const std::string key = "/dummyTexture";
    if (Texture2D* texture = cache->getTextureForKey(key))
        return texture;
    const unsigned char data[4] = {0, 0, 0, 0};
    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(data, 4, 1, 1, 1, false))
        texture = cache->addImage(image, key);
    // Drops this function's own reference whether or not the texture was made.
    image->release();
    return texture;
}

} // namespace

// ---- creation and loading --------------------------------------------------------------------

Sprite3D* Sprite3D::create(const std::string& modelPath)
{
    auto* sprite = new (std::nothrow) Sprite3D();
    if (sprite && sprite->init() && sprite->initWithFile(modelPath)) {
        // The box is computed from the meshes, so the content size can only be set once loading
        // has succeeded.
        const Rect box = sprite->getBoundingBox();
        sprite->setContentSize(box.size);
        sprite->autorelease();
        return sprite;
    }
    // Also reached when the allocation failed, as deleting null does nothing. A half-loaded sprite
    // is cleaned up by its destructor.
    delete sprite;
    return nullptr;
}

Sprite3D::Sprite3D()
    : _blend {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}
{
}

Sprite3D::~Sprite3D()
{
    // Has to happen in this destructor, while the Node base is still alive, because attach nodes
    // are taken out through removeChild.
    clearModel();
}

// Lets one sprite be loaded more than once: initWithFile starts here, so meshes and vertex data of
// an earlier model do not mix with the new ones. The skeleton pointer becomes null, and
// getAttachNode finds no bone until the next load.
void Sprite3D::clearModel()
{
    _meshes.clear();
    _meshVertexDatas.clear();
    KT_SAFE_RELEASE_NULL(_skeleton);
    removeAllAttachNode();
    _aabbDirty = true;
}

bool Sprite3D::initWithFile(const std::string& path)
{
    clearModel();
    if (loadFromCache(path))
        return true;

    auto* meshdatas = new MeshDatas();
    auto* materialdatas = new MaterialDatas();
    auto* nodedatas = new NodeDatas();
    if (!loadFromFile(path, nodedatas, meshdatas, materialdatas)) {
        delete meshdatas;
        delete materialdatas;
        delete nodedatas;
        return false;
    }
    initFrom(*nodedatas, *meshdatas, *materialdatas);

    auto* data = new Sprite3DCache::Sprite3DData();
    // The cache entry refers to the same vertex data objects as this sprite, so later sprites do
    // not build them again.
    data->meshVertexDatas = _meshVertexDatas;
    for (Mesh* mesh : _meshes) {
        // A mesh without a program leaves the states out: later sprites make their own.
        if (!mesh->getGLProgramState()) {
            data->glProgramStates.clear();
            break;
        }
        data->glProgramStates.pushBack(mesh->getGLProgramState());
    }
    // From here on the entry owns the node and material records and deletes them in its
    // destructor, also when the cache refuses it below. The mesh records were needed only to build
    // the vertex data, so they are deleted separately.
    data->nodedatas = nodedatas;
    data->materialdatas = materialdatas;
    if (!Sprite3DCache::getInstance()->addSprite3DData(path, data))
        delete data;
    delete meshdatas;
    return true;
}

bool Sprite3D::loadFromFile(const std::string& path, NodeDatas* nodedatas, MeshDatas* meshdatas,
                            MaterialDatas* materialdatas)
{
    // With fewer than four characters, size() - 4 would wrap around to a huge position and substr
    // would throw.
    if (path.size() < 4)
        return false;
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    std::string ext = path.substr(path.size() - 4);
    // The lambda takes an unsigned char because tolower is undefined for negative values other
    // than EOF. Lower-casing lets "Hero.C3B" pass as ".c3b"; the path itself keeps its case.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".obj")
        return Bundle3D::loadObj(*meshdatas, *materialdatas, *nodedatas, fullPath);
    if (ext != ".c3b" && ext != ".c3t")
        return false;
    Bundle3D* bundle = Bundle3D::createBundle();
    bool loaded = false;
    // The steps stop at the first failure. Nodes are loaded before the blend indices are checked,
    // since that check needs both meshes and nodes, and the bundle is destroyed on success and
    // failure alike.
    if (bundle->load(fullPath) && bundle->loadMeshDatas(*meshdatas) && bundle->loadMaterials(*materialdatas))
        loaded = bundle->loadNodes(*nodedatas) && bundle->checkBlendIndices(*meshdatas, *nodedatas);
    Bundle3D::destroyBundle(bundle);
    return loaded;
}

bool Sprite3D::loadFromCache(const std::string& path)
{
    Sprite3DCache::Sprite3DData* data = Sprite3DCache::getInstance()->getSpriteData(path);
    // An entry lacking either record set counts as a miss. Nothing on the sprite has changed by
    // then, so initWithFile can go on to read the file.
    if (!data || !data->nodedatas || !data->materialdatas)
        return false;
    _meshVertexDatas.pushBack(data->meshVertexDatas);
    _skeleton = Skeleton3D::create(data->nodedatas->skeleton);
    // Skeleton3D::create returns an autoreleased object, so the sprite takes its own reference,
    // which clearModel gives back.
    KT_SAFE_RETAIN(_skeleton);
    const NodeDatas& nodedatas = *data->nodedatas;
    for (NodeData* node : nodedatas.nodes) {
        if (node)
            createNode(node, this, *data->materialdatas, nodedatas.nodes.size() == 1);
    }
    for (NodeData* node : nodedatas.skeleton) {
        if (node)
            createAttachSprite3DNode(node, *data->materialdatas);
    }
    // States are matched to meshes by position, so the counts must agree. If the entry holds no
    // states but this sprite has three meshes, new ones are generated instead.
    if (data->glProgramStates.size() != _meshes.size()) {
        genGLProgramState(false);
        return true;
    }
    // The cached states were generated unlit. When the running scene turns out to light the
    // sprite, draw replaces them with lit ones.
    for (long i = 0; i < _meshes.size(); ++i)
        _meshes.at(i)->setGLProgramState(data->glProgramStates.at(i));
    return true;
}

bool Sprite3D::initFrom(const NodeDatas& nodedatas, const MeshDatas& meshdatas, const MaterialDatas& materialdatas)
{
    for (const MeshData* meshdata : meshdatas.meshDatas) {
        if (!meshdata)
            continue;
        // Vertex data that cannot be created is left out. Parts that refer to it then find no
        // index data and are skipped in createNode.
        if (MeshVertexData* vertexData = MeshVertexData::create(*meshdata))
            _meshVertexDatas.pushBack(vertexData);
    }
    // Must precede the node loops: skins are bound to this skeleton by bone name, and attach nodes
    // search it for their bone.
    _skeleton = Skeleton3D::create(nodedatas.skeleton);
    KT_SAFE_RETAIN(_skeleton);
    for (NodeData* node : nodedatas.nodes) {
        if (node)
            createNode(node, this, materialdatas, nodedatas.nodes.size() == 1);
    }
    for (NodeData* node : nodedatas.skeleton) {
        if (node)
            createAttachSprite3DNode(node, materialdatas);
    }
    genGLProgramState(false);
    return true;
}

// Decides for each part whether it becomes a child sprite or a mesh of this sprite. A part without
// bones in a group of several nodes becomes a sprite of its own under root. A skinned part, or a
// part of an only node, becomes a mesh here. So a model with one top-level node yields meshes
// directly, while two unskinned top-level nodes yield two child sprites.
void Sprite3D::createNode(NodeData* nodedata, Node* root, const MaterialDatas& materialdatas, bool singleSprite)
{
    // Parent handed to the node's children: the sprite from the last part turned into one, or the
    // plain node made when there are no parts.
    Node* created = nullptr;
    for (ModelData* part : nodedata->parts) {
        if (!part)
            continue;
        if (part->boneNames.empty() && !singleSprite) {
            Sprite3D* sprite = createSprite3DNode(nodedata, part, materialdatas);
            created = sprite;
            if (sprite && root)
                root->addChild(sprite);
            continue;
        }
        if (singleSprite && root)
            root->setName(nodedata->id);
        MeshIndexData* indexData = getMeshIndexData(part->meshPartId);
        if (!indexData)
            continue;
        Mesh* mesh = Mesh::create(nodedata->id, indexData);
        if (!mesh)
            continue;
        _meshes.pushBack(mesh);
        // Both conditions matter: a skin needs a skeleton to resolve its bone names, and a part
        // without bones is drawn rigidly.
        if (_skeleton && !part->boneNames.empty())
            mesh->setSkin(MeshSkin::create(_skeleton, part->boneNames, part->invBindPoses));
        // getAABB merges visible meshes only, so showing or hiding one makes the stored box stale.
        mesh->setVisibleChanged([this]() { onAABBDirty(); });
        sprite3DChooseTexture(mesh, *part, materialdatas);
        // Goes to this sprite because a mesh kept here has no node of its own to carry the
        // transform.
        sprite3DApplyTransform(this, nodedata->transform);
    }
    // A node without parts draws nothing but still becomes a plain node, so its name and transform
    // take effect for its children.
    if (nodedata->parts.empty()) {
        Node* node = Node::create();
        if (node) {
            created = node;
            node->setName(nodedata->id);
            sprite3DApplyTransform(node, nodedata->transform);
            if (root)
                root->addChild(node);
        }
    }
    for (NodeData* child : nodedata->children) {
        // The single-node rule is judged afresh on each level, from the number of siblings there.
        if (child)
            createNode(child, created, materialdatas, nodedata->children.size() == 1);
    }
}

// Makes a sprite with one unskinned mesh out of records already loaded, so neither file nor cache
// is involved. Returns null when the part's index data is not found or the sprite cannot be set
// up. The result is autoreleased, and the caller keeps it by adding it as a child.
Sprite3D* Sprite3D::createSprite3DNode(NodeData* nodedata, ModelData* modeldata, const MaterialDatas& materialdatas)
{
    MeshIndexData* indexData = getMeshIndexData(modeldata->meshPartId);
    if (!indexData)
        return nullptr;
    auto* sprite = new (std::nothrow) Sprite3D();
    if (!sprite || !sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->setName(nodedata->id);
    Mesh* mesh = Mesh::create(nodedata->id, indexData);
    sprite3DChooseTexture(mesh, *modeldata, materialdatas);
    sprite3DApplyTransform(sprite, nodedata->transform);
    // The new sprite shares the vertex data found through this one. It needs it in its own list
    // because genGLProgramState makes states from that list.
    sprite->_meshVertexDatas.pushBack(indexData->getMeshVertexData());
    // Captures the new sprite rather than this one, as it is the child's box that goes stale.
    mesh->setVisibleChanged([sprite]() { sprite->onAABBDirty(); });
    sprite->_meshes.pushBack(mesh);
    sprite->autorelease();
    // Must follow both pushes: one list says which states to make, the other which meshes receive
    // them.
    sprite->genGLProgramState(false);
    return sprite;
}

// Hangs rigid parts on the skeleton. The id of a skeleton node doubles as the name of its bone, so
// a part stored under a hand node ends up below the attach node of the hand bone. Nodes without
// parts make no attach node, but their children are still walked.
void Sprite3D::createAttachSprite3DNode(NodeData* nodedata, const MaterialDatas& materialdatas)
{
    for (ModelData* part : nodedata->parts) {
        if (!part)
            continue;
        if (AttachNode* attach = getAttachNode(nodedata->id)) {
            if (Sprite3D* sprite = createSprite3DNode(nodedata, part, materialdatas))
                attach->addChild(sprite);
        }
    }
    for (NodeData* child : nodedata->children) {
        if (child)
            createAttachSprite3DNode(child, materialdatas);
    }
}

// The first vertex data that knows the id wins, so with duplicate ids the earliest one is used.
MeshIndexData* Sprite3D::getMeshIndexData(const std::string& indexId) const
{
    for (MeshVertexData* vertexData : _meshVertexDatas) {
        if (MeshIndexData* part = vertexData->getMeshIndexDataById(indexId))
            return part;
    }
    return nullptr;
}

// ---- programs --------------------------------------------------------------------------------

void Sprite3D::genGLProgramState(bool useLight)
{
    // Stored even if a program turns out to be missing. Since draw compares against this flag, a
    // failed attempt is not repeated each frame.
    _shaderUsingLight = useLight;
    // Keyed by vertex data, so meshes that draw parts of the same buffer share one state.
    std::unordered_map<const MeshVertexData*, GLProgramState*> states;
    for (MeshVertexData* vertexData : _meshVertexDatas) {
        const bool textured = vertexData->hasVertexAttrib(MODEL_ATTRIB_TEX_COORD);
        const bool skinned = vertexData->hasVertexAttrib(MODEL_ATTRIB_BLEND_INDEX)
            && vertexData->hasVertexAttrib(MODEL_ATTRIB_BLEND_WEIGHT);
        // Being lit takes normals as well as a light. Data without normals keeps its unlit program
        // even when useLight is true.
        const bool lit = useLight && vertexData->hasVertexAttrib(MODEL_ATTRIB_NORMAL);
        // Stays the choice for data without texture coordinates, skinned or not. With texture
        // coordinates, both blend attributes and normals, a lit sprite gets
        // SHADER_3D_SKINPOSITION_NORMAL_TEXTURE and an unlit one SHADER_3D_SKINPOSITION_TEXTURE.
        const char* key = GLProgram::SHADER_3D_POSITION;
        if (textured) {
            if (skinned)
                key = lit ? GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE : GLProgram::SHADER_3D_SKINPOSITION_TEXTURE;
            else
                key = lit ? GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE : GLProgram::SHADER_3D_POSITION_TEXTURE;
        }
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
        GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
        if (!state) {
            log("Sprite3D: no program \"%s\" for a mesh of \"%s\"", key, escapeForLog(getName()).c_str());
            // No map entry is stored, so meshes on this vertex data keep the state they had; a
            // mesh with none is skipped by draw.
            continue;
        }
        const GLsizei stride = vertexData->getVertexBuffer()->getSizePerVertex();
        size_t offset = 0;
        for (const MeshVertexAttrib& attrib : vertexData->getAttributes()) {
            // Comes first because the slot is used below as an index into the name table.
            if (attrib.semantic < 0 || attrib.semantic >= kSprite3DAttributeNameCount) {
                log("Sprite3D: a vertex attribute of unknown slot %d is not bound", attrib.semantic);
            } else if (!VertexAttribValue::isPointerValid(attrib.size, attrib.type, stride)) {
                log("Sprite3D: a vertex attribute of %d components of type 0x%x is not bound", attrib.size,
                    attrib.type);
            } else {
                const char* name = kSprite3DAttributeNames[attrib.semantic];
                // Unlit programs take no normals: that one is expected.
                const bool expected = attrib.semantic == MODEL_ATTRIB_NORMAL && !lit;
                if (!state->setVertexAttribPointer(name, attrib.size, attrib.type, GL_FALSE, stride,
                                                   reinterpret_cast<GLvoid*>(offset))
                    && !expected)
                    log("Sprite3D: program \"%s\" has no attribute \"%s\"; it is not bound", key, name);
            }
            // Advances for unbound attributes too, as their bytes still lie in each vertex. After
            // a 12-byte position and an unbound 12-byte normal, the next attribute starts at 24.
            offset += static_cast<size_t>(attrib.byteSize);
        }
        states[vertexData] = state;
    }
    for (Mesh* mesh : _meshes) {
        MeshIndexData* part = mesh->getMeshIndexData();
        // A mesh without index data, or whose vertex data got no state, is left unchanged.
        auto found = part ? states.find(part->getMeshVertexData()) : states.end();
        if (found != states.end())
            mesh->setGLProgramState(found->second);
    }
}

// Replaces the states per vertex data with a single one for the node and its meshes. It lasts
// until genGLProgramState runs again, which draw triggers when the lighting changes.
void Sprite3D::setGLProgramState(GLProgramState* glProgramState)
{
    Node::setGLProgramState(glProgramState);
    for (Mesh* mesh : _meshes)
        mesh->setGLProgramState(glProgramState);
}

void Sprite3D::setGLProgram(GLProgram* glprogram)
{
    Node::setGLProgram(glprogram);
    // Passes the state the base class now holds on to the meshes, which the base class does not
    // know.
    setGLProgramState(getGLProgramState());
}

// ---- textures, blend, attach nodes -----------------------------------------------------------

void Sprite3D::setTexture(const std::string& texFile)
{
    TextureCache* cache = sprite3DTextureCache();
    // Without a cache this passes null on. A mesh that has no texture when it is drawn receives
    // the dummy one.
    setTexture(cache ? cache->addImage(texFile) : nullptr);
}

void Sprite3D::setTexture(Texture2D* texture)
{
    for (Mesh* mesh : _meshes)
        mesh->setTexture(texture);
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_blend.src == blendFunc.src && _blend.dst == blendFunc.dst)
        return;
    _blend = blendFunc;
    for (Mesh* mesh : _meshes)
        mesh->setBlendFunc(blendFunc);
}

const BlendFunc& Sprite3D::getBlendFunc() const
{
    return _blend;
}

Mesh* Sprite3D::getMeshByIndex(int index) const
{
    return index >= 0 && index < _meshes.size() ? _meshes.at(index) : nullptr;
}

// Returns the first match. Meshes are created with the id of their node, so several parts of one
// node are told apart by index instead.
Mesh* Sprite3D::getMeshByName(const std::string& name) const
{
    for (Mesh* mesh : _meshes) {
        if (mesh->getName() == name)
            return mesh;
    }
    return nullptr;
}

AttachNode* Sprite3D::getAttachNode(const std::string& boneName)
{
    // Repeated requests for a bone return the same node, so everything attached to it shares one
    // parent.
    auto found = _attachments.find(boneName);
    if (found != _attachments.end())
        return found->second;
    Bone3D* bone = _skeleton ? _skeleton->getBoneByName(boneName) : nullptr;
    if (!bone)
        return nullptr;
    AttachNode* attach = AttachNode::create(bone);
    if (!attach)
        return nullptr;
    addChild(attach);
    // The map holds plain pointers and relies on the child list to keep the node alive. Both have
    // to change together, as in removeAllAttachNode.
    _attachments[boneName] = attach;
    return attach;
}

void Sprite3D::removeAllAttachNode()
{
    for (auto& entry : _attachments)
        removeChild(entry.second, true);
    _attachments.clear();
}

Action* Sprite3D::runAction(Action* action)
{
    // Stays on after the action has ended, until setForceDepthWrite(false) is called.
    setForceDepthWrite(true);
    return Node::runAction(action);
}

// ---- box and drawing -------------------------------------------------------------------------

const AABB& Sprite3D::getAABB() const
{
    const Mat4 transform = getNodeToWorldTransform();
    // The dirty flag covers visibility and model changes but not movement. That is why the world
    // matrix is also compared byte by byte with the one the box was made for.
    if (!_aabbDirty && std::memcmp(transform.m, _nodeToWorldTransform.m, sizeof(transform.m)) == 0)
        return _aabb;
    _aabb.reset();
    if (_meshes.empty())
        return _aabb;
    for (Mesh* mesh : _meshes) {
        if (mesh->isVisible())
            _aabb.merge(mesh->getAABB());
    }
    // The mesh boxes are merged first and transformed once, so the stored box is in world space.
    _aabb.transform(transform);
    _nodeToWorldTransform = transform;
    _aabbDirty = false;
    return _aabb;
}

Rect Sprite3D::getBoundingBox() const
{
    const AABB& box = getAABB();
    // Depth is dropped. A box from (-1, 0, -2) to (3, 5, 2) gives a rectangle at (-1, 0), 4 wide
    // and 5 high.
    return Rect(box._min.x, box._min.y, box._max.x - box._min.x, box._max.y - box._min.y);
}

void Sprite3D::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    MatrixStacks& stacks = _context->getMatrixStacks();
    // Paired with the pop at the end; leaving in between would leave this sprite's matrix on the
    // stack for the nodes visited next.
    stacks.pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    stacks.loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);
    flags |= VISIT_RENDER_AS_3D;
    // Limits only this sprite's own drawing. Its children are visited either way.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty())
        sortAllChildren();
    visitChildrenAround(_children, renderer, flags, [&] {
        if (visibleByCamera)
            draw(renderer, _modelViewTransform, flags);
    });
    stacks.popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    const Camera* camera = Camera::getVisitingCamera();
    // Done first, so a sprite outside the view costs no bone update, program change or command.
    if (camera && !camera->isVisibleInFrustum(&getAABB()))
        return;
    // Has to precede the mesh loop, where each skin is asked for its matrix palette.
    if (_skeleton)
        _skeleton->updateBoneMatrix();

    const Color3B& color = getDisplayedColor();
    const float alpha = getDisplayedOpacity() / 255.0f;
    const Vec4 displayColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, alpha);

    if (const Scene* scene = _context ? _context->getRunningScene() : nullptr) {
        bool lit = false;
        for (const BaseLight* light : scene->getLights()) {
            // One shared bit is enough. Mask 1 and flag 2 share none, so that light does not
            // count, while mask 3 and flag 2 do.
            if (light->getLightFlag() & _lightMask) {
                lit = true;
                break;
            }
        }
        // New states are made only when the answer flips, not on each frame.
        if (lit != _shaderUsingLight)
            genGLProgramState(lit);
    }

    for (Mesh* mesh : _meshes) {
        if (!mesh->isVisible() || !mesh->getGLProgramState())
            continue;
        MeshSkin* skin = mesh->getSkin();
        // The skinning programs hold a fixed number of bones; a larger skin
        // would read rows past the palette.
        if (skin && skin->getBoneCount() > MeshSkin::SKINNING_JOINT_COUNT)
            continue;
        // The dummy is stored on the mesh, so the lookup is not repeated next frame. If it cannot
        // be made, the texture stays null and the command gets texture name 0.
        if (!mesh->getTexture())
            mesh->setTexture(sprite3DDummyTexture());
        Texture2D* texture = mesh->getTexture();

        // Opacity 255 gives exactly 1, so an opaque mesh stays opaque. Opacity 254 gives about
        // 0.996 and already makes each mesh transparent.
        const bool transparent = mesh->isTransparent() || alpha < 1.0f;
        // Transparent meshes are queued at global order 0, whatever the sprite's own order is.
        const float globalZ = transparent ? 0.0f : _globalZOrder;
        const uint32_t meshFlags = transparent ? (flags | VISIT_RENDER_AS_3D) : flags;
        // Taken by reference from the mesh because the renderer is given its address below; a
        // local copy would be gone once draw returns.
        MeshCommand& command = mesh->getMeshCommand();
        command.init(globalZ, texture ? texture->getName() : 0, mesh->getGLProgramState(), _blend,
                     mesh->getVertexBuffer(), mesh->getIndexBuffer(), mesh->getPrimitiveType(),
                     mesh->getIndexFormat(), mesh->getIndexCount(), transform, meshFlags);
        command.setLightMask(_lightMask);
        if (skin) {
            command.setMatrixPalette(skin->getMatrixPalette());
            command.setMatrixPaletteSize(skin->getMatrixPaletteSize());
        }
        command.setDisplayColor(displayColor);
        // Only ever switches depth writing on; without the flag the command's own setting stands.
        if (_forceDepthWrite)
            command.setDepthWriteEnabled(true);
        command.setTransparent(transparent);
        renderer->addCommand(&command);
    }
}

} // namespace kite
