/*
 * Creates the render that a script's renderer object asks for and attaches it to the enclosing
 * particle system. translate picks the class by the object's name, works out a texture path from
 * the system's material, then lets the matching read method, where there is one, copy properties
 * into the render. _render carries the result between these steps and is reset on each call, so
 * one translator can serve several objects in turn. Properties that are unknown or cannot be read
 * are skipped.
 */
#include "kite/particle3d/script/FxRendererTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/particle3d/renders/FxBeamRender.h"
#include "kite/particle3d/script/FxMaterial.h"
#include "kite/particle3d/script/FxMaterialCache.h"
#include "kite/particle3d/renders/FxParticle3DBoxRender.h"
#include "kite/particle3d/renders/FxParticle3DModelRender.h"
#include "kite/particle3d/renders/FxParticle3DQuadRender.h"
#include "kite/particle3d/FxParticleSystem3D.h"
#include "kite/particle3d/core/FxResourceNames.h"
#include "kite/particle3d/renders/FxRibbonTrailRender.h"
#include "kite/particle3d/renders/FxSphereRender.h"
#include "kite/platform/FileUtils.h"

#include <cstddef>
#include <vector>

namespace kite {

namespace {

// Index of word in words, or -1.
template <size_t N>
int fxRendererWordIndex(const std::string& word, const char* const (&words)[N])
{
    // Exact, case-sensitive match, first hit wins; for example "center" in kFxRendererOrigins
    // gives 4. N comes from the array, so a longer list needs no change here.
    for (size_t i = 0; i < N; ++i)
        if (word == words[i])
            return static_cast<int>(i);
    return -1;
}

// The position of a word is cast straight to FxParticle3DQuadRender::Type, so the order here must
// follow that enum; "oriented_shape" becomes value 3.
const char* const kFxRendererBillboardTypes[] = {
    "point", "oriented_common", "oriented_self", "oriented_shape", "perpendicular_common", "perpendicular_self",
};
// Row by row from the top, left to right; the index is cast to FxParticle3DQuadRender::Origin and
// must stay in step with it.
const char* const kFxRendererOrigins[] = {
    "top_left", "top_center", "top_right", "center_left", "center", "center_right", "bottom_left", "bottom_center", "bottom_right",
};

// A colour needs all four numbers; three pass the check but are not applied.
bool fxRendererColour(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Vec4* result)
{
    // Read into a local first, so that the caller's colour is untouched when the check or the
    // conversion fails.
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

// Swaps what follows the last dot for c3b: "ship.mesh" becomes "ship.c3b", and "ship.v2.mesh"
// becomes "ship.v2.c3b".
std::string FxRendererTranslator::modelFileForMesh(const std::string& meshName)
{
    const size_t dot = meshName.rfind('.');
    return dot == std::string::npos ? std::string("c3b") : meshName.substr(0, dot + 1) + "c3b";
}

std::string FxRendererTranslator::texturePath(const std::string& scriptFile, const FxMaterial* material)
{
    // The path is empty when there is no material, no texture file or the name is not allowed;
    // translate passes it to create all the same.
    if (!material || material->textureFile.empty() || !fxResourceNameAllowed(material->textureFile, "texture"))
        return std::string();

    // The folder beside the script's folder, else "textures/" itself.
    std::string folder = "textures/";
    // With "fx/scripts/fire.pu" the slashes are at 10 and 2, which gives "fx/textures/";
    // "scripts/fire.pu" has one slash and keeps "textures/". The test above zero stops scriptSlash
    // - 1 from wrapping round when the only slash is the first character.
    const size_t scriptSlash = scriptFile.rfind('/');
    if (scriptSlash != std::string::npos && scriptSlash > 0) {
        const size_t folderSlash = scriptFile.rfind('/', scriptSlash - 1);
        if (folderSlash != std::string::npos)
            folder = scriptFile.substr(0, folderSlash + 1) + "textures/";
    }
    // Scripts are compiled under their resolved full paths; the texture is
    // named relative to the search path holding the script, so that it too
    // is looked up through the search paths only. A relative search path
    // (the empty one is the bundle root) is compared by the folder it stands for.
    if (!folder.empty() && folder[0] == '/') {
        FileUtils* files = FileUtils::getInstance();
        // The longest match wins, since search folders can lie inside each other. For
        // "/app/res/fx/textures/" with "/app/" and "/app/res/", longest ends at 9 and the folder
        // becomes "fx/textures/"; cutting at the shorter one would leave "res/fx/textures/".
        size_t longest = 0;
        for (const std::string& searchPath : files->getSearchPaths()) {
            const std::string searchFolder = files->fullPathForFolder(searchPath);
            if (!searchFolder.empty() && searchFolder.size() > longest
                && folder.compare(0, searchFolder.size(), searchFolder) == 0)
                longest = searchFolder.size();
        }
        // Zero means that no search folder holds the script, so the absolute folder is dropped for
        // the plain one.
        folder = longest ? folder.substr(longest) : std::string("textures/");
    }
    return folder + material->textureFile;
}

void FxRendererTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // Without the reset, an object of unknown type would attach the render left from the previous
    // call.
    _render = nullptr;
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    const std::string& type = object->name;

    FxParticleSystem3D* system = parentContext<FxParticleSystem3D>(object);
    if (system) {
        // The system's material name has to be set before its renderer is translated, because
        // texture and depth settings are taken from the material at this moment.
        FxMaterial* material = FxMaterialCache::Instance()->getMaterial(system->getMaterialName());
        const std::string texture = texturePath(object->file, material);

        if (type == "Billboard") {
            _render = FxParticle3DQuadRender::create(texture);
            // _render may be null after create; the read method checks for that itself, and the
            // block below then attaches nothing.
            readBillboard(compiler, object);
        } else if (type == "Entity") {
            // Unlike the others, this render needs a model name from the properties before it can
            // be created, so readEntity creates it and sets _render. Without a usable mesh_name it
            // stays null.
            readEntity(compiler, object, texture);
        } else if (type == "Box") {
            _render = FxParticle3DBoxRender::create(texture);
        } else if (type == "Sphere") {
            _render = FxSphereRender::create(texture);
        } else if (type == "Beam") {
            _render = FxBeamRender::create(texture);
            readBeam(compiler, object);
        } else if (type == "RibbonTrail") {
            _render = FxRibbonTrailRender::create(texture);
            readRibbonTrail(compiler, object);
        }

        if (_render) {
            // Depth flags and render type are set only when a material was found; otherwise the
            // render keeps those it was created with.
            if (material) {
                _render->setDepthTest(material->depthTest);
                _render->setDepthWrite(material->depthWrite);
                _render->setRenderType(type);
            }
            system->setRender(_render);
        }
    }
    // Null when no system was found or no render was made, so that later lookups through this
    // object find no render.
    object->context = _render;
}

void FxRendererTranslator::readBillboard(FxScriptCompiler* compiler, FxObjectAbstractNode* object)
{
    // The cast relies on translate calling this only in the branch that created a quad render.
    auto* render = static_cast<FxParticle3DQuadRender*>(_render);
    if (!render)
        return;
    for (FxAbstractNode* child : object->children) {
        FxPropertyAbstractNode* property = asProperty(child);
        if (!property)
            continue;
        const std::string& name = property->name;
        std::string word;
        unsigned int count = 0;
        Vec3 vector;
        if (name == "billboard_type") {
            if (readPropertyString(compiler, property, &word)) {
                const int index = fxRendererWordIndex(word, kFxRendererBillboardTypes);
                // An unknown word gives -1 and leaves the current type; the same holds for the
                // origin below.
                if (index >= 0)
                    render->setType(static_cast<FxParticle3DQuadRender::Type>(index));
            }
        } else if (name == "billboard_origin") {
            if (readPropertyString(compiler, property, &word)) {
                const int index = fxRendererWordIndex(word, kFxRendererOrigins);
                if (index >= 0)
                    render->_origin = static_cast<FxParticle3DQuadRender::Origin>(index);
            }
        } else if (name == "common_direction") {
            if (readPropertyVector3(compiler, property, &vector))
                render->_commonDir = vector;
        } else if (name == "common_up_vector") {
            if (readPropertyVector3(compiler, property, &vector))
                render->_commonUp = vector;
        } else if (name == "texture_coords_rows") {
            if (readPropertyUInt(compiler, property, &count))
                render->setTextureCoordsRows(static_cast<unsigned short>(count));
        } else if (name == "texture_coords_columns") {
            if (readPropertyUInt(compiler, property, &count))
                render->setTextureCoordsColumns(static_cast<unsigned short>(count));
        } else if (name == "billboard_rotation_type") {
            if (readPropertyString(compiler, property, &word)) {
                if (word == "vertex")
                    render->_rotateType = FxParticle3DQuadRender::VERTEX;
                else if (word == "texcoord")
                    render->_rotateType = FxParticle3DQuadRender::TEXTURE_COORDS;
            }
        }
    }
}

// Of several mesh_name properties, the last that yields a render wins. A name that cannot be read,
// is not allowed or fails to load is passed over, and an earlier render stays in place.
void FxRendererTranslator::readEntity(FxScriptCompiler* compiler, FxObjectAbstractNode* object, const std::string& texture)
{
    for (FxAbstractNode* child : object->children) {
        FxPropertyAbstractNode* property = asProperty(child);
        if (!property || property->name != "mesh_name")
            continue;
        std::string mesh;
        if (!readPropertyString(compiler, property, &mesh))
            continue;
        // Model names come from the script: only names inside the search
        // paths are loaded.
        const std::string model = modelFileForMesh(mesh);
        if (!fxResourceNameAllowed(model, "model"))
            continue;
        if (FxParticle3DModelRender* render = FxParticle3DModelRender::create(model, texture))
            _render = render;
    }
}

void FxRendererTranslator::readBeam(FxScriptCompiler* compiler, FxObjectAbstractNode* object)
{
    auto* render = static_cast<FxBeamRender*>(_render);
    if (!render)
        return;
    for (FxAbstractNode* child : object->children) {
        FxPropertyAbstractNode* property = asProperty(child);
        if (!property)
            continue;
        const std::string& name = property->name;
        // Fresh locals for each child, so a failed read cannot hand on a value from an earlier
        // property.
        float real = 0.f;
        unsigned int count = 0;
        bool flag = false;
        std::string word;
        // Several settings accept two keywords with the same effect, one short and one with the
        // beam_ prefix.
        if (name == "update_interval" || name == "beam_update_interval") {
            if (readPropertyReal(compiler, property, &real))
                render->setUpdateInterval(real);
        } else if (name == "beam_deviation") {
            if (readPropertyReal(compiler, property, &real))
                render->setDeviation(real);
        } else if (name == "number_of_segments" || name == "beam_number_segments") {
            if (readPropertyUInt(compiler, property, &count))
                render->setNumberOfSegments(count);
        } else if (name == "beam_jump_segments") {
            if (readPropertyBool(compiler, property, &flag))
                render->setJump(flag);
        } else if (name == "beam_texcoord_direction") {
            if (readPropertyString(compiler, property, &word)) {
                if (word == "tcd_u")
                    render->setTexCoordDirection(FxBillboardChain::TCD_U);
                else if (word == "tcd_v")
                    render->setTexCoordDirection(FxBillboardChain::TCD_V);
            }
        } else if (name == "use_vertex_colours" || name == "beam_vertex_colours") {
            if (readPropertyBool(compiler, property, &flag))
                render->setUseVertexColours(flag);
        } else if (name == "max_elements" || name == "beam_max_elements") {
            if (readPropertyUInt(compiler, property, &count))
                render->setMaxChainElements(count);
        }
    }
}

// Walks the children as readBeam does, with ribbontrail_ as the prefix of the longer keywords, and
// relies on translate having created a ribbon render. Settings are applied in script order.
void FxRendererTranslator::readRibbonTrail(FxScriptCompiler* compiler, FxObjectAbstractNode* object)
{
    auto* render = static_cast<FxRibbonTrailRender*>(_render);
    if (!render)
        return;
    for (FxAbstractNode* child : object->children) {
        FxPropertyAbstractNode* property = asProperty(child);
        if (!property)
            continue;
        const std::string& name = property->name;
        float real = 0.f;
        unsigned int count = 0;
        bool flag = false;
        Vec4 colour;
        if (name == "use_vertex_colours" || name == "ribbontrail_vertex_colours") {
            if (readPropertyBool(compiler, property, &flag))
                render->setUseVertexColors(flag);
        } else if (name == "max_elements" || name == "ribbontrail_max_elements") {
            if (readPropertyUInt(compiler, property, &count))
                render->setMaxChainElements(count);
        } else if (name == "ribbontrail_length") {
            if (readPropertyReal(compiler, property, &real))
                render->setTrailLength(real);
        } else if (name == "ribbontrail_width") {
            if (readPropertyReal(compiler, property, &real))
                render->setTrailWidth(real);
        } else if (name == "random_initial_colour" || name == "ribbontrail_random_initial_colour") {
            if (readPropertyBool(compiler, property, &flag))
                render->setRandomInitialColor(flag);
        } else if (name == "initial_colour" || name == "ribbontrail_initial_colour") {
            if (fxRendererColour(compiler, property, &colour))
                render->setInitialColor(colour);
        } else if (name == "colour_change" || name == "ribbontrail_colour_change") {
            if (fxRendererColour(compiler, property, &colour))
                render->setColorChange(colour);
        }
    }
}

} // namespace kite
