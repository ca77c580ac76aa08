/*
 * Builds the render named by a renderer object and installs it on the enclosing technique.
 * translate takes the technique from the parent node's context, derives a texture path from the
 * script's path and the technique's material, creates the render and calls the matching read
 * method for its properties. The member _render carries the render between translate and those
 * methods, so they rely on being called from there. Entities differ: their render is created only
 * while the properties are read, because the model name is one of them.
 */
#include "kite/particle3d/script/translators/renders/FxRendererTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/particle3d/renders/FxBeamRender.h"
#include "kite/particle3d/script/materials/FxMaterial.h"
#include "kite/particle3d/script/materials/FxMaterialCache.h"
#include "kite/particle3d/renders/FxParticle3DBoxRender.h"
#include "kite/particle3d/renders/FxParticle3DModelRender.h"
#include "kite/particle3d/renders/FxParticle3DQuadRender.h"
#include "kite/particle3d/core/FxResourceNames.h"
#include "kite/particle3d/renders/FxRibbonTrailRender.h"
#include "kite/particle3d/renders/FxSphereRender.h"
#include "kite/particle3d/script/translators/FxSystemBuilder.h"
#include "kite/platform/FileUtils.h"

#include <cstddef>
#include <vector>

namespace kite {

namespace {

// Index of word in the keywords of slots, or -1.
template <size_t N>
int fxRendererWordIndex(const std::string& word, const int (&slots)[N])
{
    // The result is a position in slots, not a keyword number: "oriented_self" in the billboard
    // types gives 2, although its keyword is 160. Callers cast it straight to an enum, so the
    // order of a table must match the enum it stands for.
    for (size_t i = 0; i < N; ++i)
        if (word == token[slots[i]])
            return static_cast<int>(i);
    return -1;
}

// The billboard types and origins, in the order of their values.
const int kFxRendererBillboardTypes[] = {
    40, // point
    159, // oriented_common
    160, // oriented_self
    161, // oriented_shape
    162, // perpendicular_common
    163, // perpendicular_self
};
// The place in the table counts, not the keyword number: center is entry 4 and center_right entry
// 5, though their keywords are 169 and 168. Sorting the numbers would swap the two origins.
const int kFxRendererOrigins[] = {
    164, // top_left
    165, // top_center
    166, // top_right
    167, // center_left
    169, // center
    168, // center_right
    170, // bottom_left
    171, // bottom_center
    172, // bottom_right
};

// A colour needs all four numbers; three pass the check but are not applied.
bool fxRendererColour(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Vec4* result)
{
    // Read into a local first, so that a failed read leaves the caller's colour untouched.
    Vec4 value;
    if (!FxScriptTranslator::passValidateProperty(compiler, property, property->name, FxScriptTranslator::VAL_COLOR)
        || !FxScriptTranslator::getVector4(property->values.begin(), property->values.end(), &value))
        return false;
    *result = value;
    return true;
}

} // namespace

FxRendererTranslator::FxRendererTranslator()
    : _render(nullptr)
{
}

FxRendererTranslator::~FxRendererTranslator() {}

std::string FxRendererTranslator::modelFileForMesh(const std::string& meshName)
{
    // Only the last dot counts, so "oak.v2.mesh" becomes "oak.v2.c3b". The substring keeps the dot
    // itself, which is why "c3b" is added without one.
    const size_t dot = meshName.rfind('.');
    return dot == std::string::npos ? std::string("c3b") : meshName.substr(0, dot + 1) + "c3b";
}

std::string FxRendererTranslator::texturePath(const std::string& scriptFile, const FxMaterial* material)
{
    // An empty result means "no texture"; translate still creates the render with it.
    if (!material || material->textureFile.empty() || !fxResourceNameAllowed(material->textureFile, "texture"))
        return std::string();

    // The folder beside the script's folder, else "textures/" itself.
    std::string folder = "textures/";
    // Two steps up from the file name: for "/app/res/fx/scripts/fire.pu" this finds the slash
    // before "fire.pu", the next search finds the one before "scripts", and the folder becomes
    // "/app/res/fx/textures/".
    const size_t scriptSlash = scriptFile.rfind('/');
    // A slash at position 0 must be left out: 0 - 1 would wrap to npos, and the next search would
    // find the same slash again.
    if (scriptSlash != std::string::npos && scriptSlash > 0) {
        const size_t folderSlash = scriptFile.rfind('/', scriptSlash - 1);
        // A script path with a single folder, such as "scripts/fire.pu", has no second slash and
        // keeps the plain "textures/".
        if (folderSlash != std::string::npos)
            folder = scriptFile.substr(0, folderSlash + 1) + "textures/";
    }
    // Scripts are compiled under their resolved full paths; the texture is
    // named relative to the search path holding the script, so that it too
    // is looked up through the search paths only. A relative search path
    // (the empty one is the bundle root) is compared by the folder it stands for.
    if (!folder.empty() && folder[0] == '/') {
        FileUtils* files = FileUtils::getInstance();
        // Search folders may lie inside each other, so the longest one that starts the path is
        // taken, whatever their order. With "/app/res/" the length is 9 and
        // "/app/res/fx/textures/" is cut to "fx/textures/".
        size_t longest = 0;
        for (const std::string& searchPath : files->getSearchPaths()) {
            const std::string searchFolder = files->fullPathForFolder(searchPath);
            // Empty folders are passed over: an empty string is a prefix of every path and says
            // nothing about where the script lies.
            if (!searchFolder.empty() && searchFolder.size() > longest
                && folder.compare(0, searchFolder.size(), searchFolder) == 0)
                longest = searchFolder.size();
        }
        // When no search folder matches, the absolute path is dropped in favour of "textures/", so
        // an absolute folder is not passed on as it stands. If the search folder is the texture
        // folder itself, the rest is empty and the bare texture name is returned.
        folder = longest ? folder.substr(longest) : std::string("textures/");
    }
    return folder + material->textureFile;
}

void FxRendererTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // Cleared before the early return, so that a render from an earlier renderer object can't be
    // taken for this one's.
    _render = nullptr;
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    const std::string& type = object->name;

    FxSystemBuilder* system = parentContext<FxSystemBuilder>(object);
    if (system) {
        // Uses the material name the technique holds at this moment. The technique's children are
        // translated in order, so a "material" property that comes after the renderer object has
        // no effect on this render's texture or depth flags.
        FxMaterial* material = FxMaterialCache::Instance()->getMaterial(system->getMaterialName());
        const std::string texture = texturePath(object->file, material);

        if (type == "Billboard") {
            _render = FxParticle3DQuadRender::create(texture);
            readBillboard(compiler, object);
        } else if (type == "Entity") {
            // Nothing is created here: readEntity sets _render once it finds a usable mesh name,
            // and leaves it null otherwise.
            readEntity(compiler, object, texture);
        } else if (type == token[379]) { // Box
            // Box and sphere have no read method, so properties in their objects are not looked at
            // here.
            _render = FxParticle3DBoxRender::create(texture);
        } else if (type == token[380]) { // Sphere
            _render = FxSphereRender::create(texture);
        } else if (type == "Beam") {
            _render = FxBeamRender::create(texture);
            readBeam(compiler, object);
        } else if (type == "RibbonTrail") {
            _render = FxRibbonTrailRender::create(texture);
            readRibbonTrail(compiler, object);
        }

        // Null for an unknown type, for an entity without a loadable model, or when create
        // returned null; the technique's current render is then not replaced.
        if (_render) {
            // Without a material the render keeps the depth flags it was created with.
            if (material) {
                _render->setDepthTest(material->depthTest);
                _render->setDepthWrite(material->depthWrite);
                _render->setRenderType(type);
            }
            // Installed after the read methods have run, so the technique receives a render that
            // is already configured.
            system->setRender(_render);
        }
    }
    // Stored even when null, so nested objects that look for a render through their parent's
    // context find none instead of an old one.
    object->context = _render;
}

void FxRendererTranslator::readBillboard(FxScriptCompiler* compiler, FxObjectAbstractNode* object)
{
    // The cast is unchecked. It holds because translate calls this only in the "Billboard" branch,
    // right after storing a quad render or null.
    auto* render = static_cast<FxParticle3DQuadRender*>(_render);
    if (!render)
        return;
    using Quad = FxParticle3DQuadRender;
    // Words that name no type, origin or rotation leave the render alone.
    static const auto billboardType = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Quad* render) {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        const int index = fxRendererWordIndex(word, kFxRendererBillboardTypes);
        if (index >= 0)
            render->setType(static_cast<Quad::Type>(index));
        // The result says whether a word could be read, not whether it was known, so a misspelt
        // type is still reported as true.
        return true;
    };
    static const auto billboardOrigin = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Quad* render) {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        const int index = fxRendererWordIndex(word, kFxRendererOrigins);
        if (index >= 0)
            render->setOrigin(static_cast<Quad::Origin>(index));
        return true;
    };
    static const auto commonDirection = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Quad* render) {
        // Starts from the render's present direction; if the vector can't be read the setter is
        // skipped and that direction stays.
        Vec3 direction = render->getCommonDirection();
        if (!readPropertyVector3(compiler, property, &direction))
            return false;
        render->setCommonDirection(direction);
        return true;
    };
    static const auto commonUpVector = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Quad* render) {
        Vec3 up = render->getCommonUpVector();
        if (!readPropertyVector3(compiler, property, &up))
            return false;
        render->setCommonUpVector(up);
        return true;
    };
    static const auto rotationType = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Quad* render) {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        if (word == token[41]) // vertex
            render->setRotateType(Quad::VERTEX);
        else if (word == token[173]) // texcoord
            render->setRotateType(Quad::TEXTURE_COORDS);
        return true;
    };
    // A row is a keyword number with either one function that reads and applies the value, or a
    // reader paired with the setter that receives its result.
    static const PropertyRow<Quad> rows[] = {
        {152, billboardType}, // billboard_type
        {153, billboardOrigin}, // billboard_origin
        {155, commonDirection}, // common_direction
        {156, commonUpVector}, // common_up_vector
        {78, &readPropertyUShort, &Quad::setTextureCoordsRows}, // texture_coords_rows
        {80, &readPropertyUShort, &Quad::setTextureCoordsColumns}, // texture_coords_columns
        {154, rotationType}, // billboard_rotation_type
    };
    applyPropertyTableToChildren(rows, compiler, object, render);
}

void FxRendererTranslator::readEntity(FxScriptCompiler* compiler, FxObjectAbstractNode* object, const std::string& texture)
{
    // The loop does not stop at the first match: with several mesh names, the last one whose model
    // could be created decides.
    for (FxAbstractNode* child : object->children) {
        FxPropertyAbstractNode* property = asProperty(child);
        // This test comes before any reading, so other properties of an entity are passed over
        // silently.
        if (!property || property->name != token[27]) // mesh_name
            continue;
        std::string mesh;
        if (!readPropertyString(compiler, property, &mesh))
            continue;
        // Model names come from the script: only names inside the search
        // paths are loaded.
        const std::string model = modelFileForMesh(mesh);
        // The check is made on the rewritten name, since that is the path handed to create, not
        // the mesh name in the script.
        if (!fxResourceNameAllowed(model, "model"))
            continue;
        // A model that can't be created leaves the render of an earlier mesh name in place.
        if (FxParticle3DModelRender* render = FxParticle3DModelRender::create(model, texture))
            _render = render;
    }
}

void FxRendererTranslator::readBeam(FxScriptCompiler* compiler, FxObjectAbstractNode* object)
{
    // Valid only for the render the "Beam" branch has just made; calling this with another kind in
    // _render would be undefined behaviour.
    auto* render = static_cast<FxBeamRender*>(_render);
    if (!render)
        return;
    using Beam = FxBeamRender;
    // A word that names no direction leaves the render alone.
    static const auto texcoordDirection = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Beam* render) {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        if (word == token[150]) // tcd_u
            render->setTexCoordDirection(FxBillboardChain::TCD_U);
        else if (word == token[151]) // tcd_v
            render->setTexCoordDirection(FxBillboardChain::TCD_V);
        return true;
    };
    // Several settings answer to two keywords, a general one and one starting with "beam_". Both
    // rows end in the same setter: 24 and 143, for instance, both reach setUpdateInterval. A
    // change to one row of a pair usually belongs in the other as well.
    static const PropertyRow<Beam> rows[] = {
        {24, &readPropertyReal, &Beam::setUpdateInterval}, // update_interval
        {143, &readPropertyReal, &Beam::setUpdateInterval}, // beam_update_interval
        {145, &readPropertyReal, &Beam::setDeviation}, // beam_deviation
        {22, &readPropertyUInt, &Beam::setNumberOfSegments}, // number_of_segments
        {146, &readPropertyUInt, &Beam::setNumberOfSegments}, // beam_number_segments
        {147, &readPropertyBool, &Beam::setJump}, // beam_jump_segments
        {148, texcoordDirection}, // beam_texcoord_direction
        {8, &readPropertyBool, &Beam::setUseVertexColours}, // use_vertex_colours
        {149, &readPropertyBool, &Beam::setUseVertexColours}, // beam_vertex_colours
        {23, &readPropertyUInt, &Beam::setMaxChainElements}, // max_elements
        {144, &readPropertyUInt, &Beam::setMaxChainElements}, // beam_max_elements
    };
    applyPropertyTableToChildren(rows, compiler, object, render);
}

void FxRendererTranslator::readRibbonTrail(FxScriptCompiler* compiler, FxObjectAbstractNode* object)
{
    // As with beams, the cast relies on translate having just stored a trail render.
    auto* render = static_cast<FxRibbonTrailRender*>(_render);
    if (!render)
        return;
    using Trail = FxRibbonTrailRender;
    // The general keywords 8 and 23 are shared with the beam table, while the colour rows go
    // through fxRendererColour, so a colour of three numbers leaves the trail's colour unchanged.
    static const PropertyRow<Trail> rows[] = {
        {8, &readPropertyBool, &Trail::setUseVertexColors}, // use_vertex_colours
        {194, &readPropertyBool, &Trail::setUseVertexColors}, // ribbontrail_vertex_colours
        {23, &readPropertyUInt, &Trail::setMaxChainElements}, // max_elements
        {195, &readPropertyUInt, &Trail::setMaxChainElements}, // ribbontrail_max_elements
        {196, &readPropertyReal, &Trail::setTrailLength}, // ribbontrail_length
        {197, &readPropertyReal, &Trail::setTrailWidth}, // ribbontrail_width
        {7, &readPropertyBool, &Trail::setRandomInitialColor}, // random_initial_colour
        {198, &readPropertyBool, &Trail::setRandomInitialColor}, // ribbontrail_random_initial_colour
        {6, &fxRendererColour, &Trail::setInitialColor}, // initial_colour
        {199, &fxRendererColour, &Trail::setInitialColor}, // ribbontrail_initial_colour
        {5, &fxRendererColour, &Trail::setColorChange}, // colour_change
        {200, &fxRendererColour, &Trail::setColorChange}, // ribbontrail_colour_change
    };
    applyPropertyTableToChildren(rows, compiler, object, render);
}

} // namespace kite
