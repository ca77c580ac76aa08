/*
 * Turns a technique section into an FxParticleSystem3D, attaches it to the object its parent
 * section produced and fills it from the section's children. translate publishes the new system in
 * two places: the node's context, where nested translators look for their parent object, and
 * _system, which translateProperty writes to. Both must be set before the children are walked.
 * Children are handled in script order, so a repeated property overrides the earlier one.
 */
#include "kite/particle3d/script/FxTechniqueTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/script/FxMaterial.h"
#include "kite/particle3d/script/FxMaterialCache.h"
#include "kite/particle3d/FxParticleSystem3D.h"

namespace kite {

namespace {

// Keywords a technique accepts and ignores.
const char* const kFxTechniqueIgnored[] = {
    "emitted_affector_quota",
    "emitted_system_quota",
    "lod_index",
    "spatial_hashing_cell_dimension",
    "spatial_hashing_cell_overlap",
    "spatial_hashtable_size",
    "spatial_hashing_update_interval",
    "use_alias",
};

} // namespace

void FxTechniqueTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    FxParticleSystem3D* system = FxParticleSystem3D::create();
    // Without a system the whole section is dropped, nested objects included, because they would
    // have no parent object to attach to.
    if (!system)
        return;
    _system = system;
    // The loading system holds the technique from here on.
    if (object->parent && object->parent->context)
        static_cast<FxParticleSystem3D*>(object->parent->context)->addChild(system);
    system->setName(object->name);
    // Must come before the loop: translators of nested sections find their target through the
    // parent node's context.
    object->context = system;

    for (FxAbstractNode* child : object->children) {
        if (child->type == FxAbstractNodeType::Object) {
            // Translators are shared per section kind, so a nested technique runs on this same
            // instance and overwrites _system. The local variable keeps this call's own system.
            processNode(compiler, child);
            // A nested translator may have translated another technique.
            _system = system;
        } else if (child->type == FxAbstractNodeType::Property) {
            translateProperty(compiler, static_cast<FxPropertyAbstractNode*>(child));
        } else {
            errorUnexpectedToken(compiler, child);
        }
    }
}

void FxTechniqueTranslator::translateProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property)
{
    // Each branch validates first and reads second. Validation fails for a property without
    // values, so the short-circuit && is what keeps values.front() from being called on an empty
    // list; keep that order when adding a keyword.
    const std::string& name = property->name;
    const FxAbstractNodeList& values = property->values;
    if (name == "enabled") {
        bool enabled = false;
        // Any single word but "true" reads as false, so "enabled on" disables the technique.
        if (passValidateProperty(compiler, property, name, VAL_BOOL) && getBoolean(*values.front(), &enabled))
            _system->setEnabled(enabled);
    } else if (name == "position") {
        Vec3 position;
        // Exactly three reals are needed: "position 1 2" is skipped and the system keeps its
        // position.
        if (passValidateProperty(compiler, property, name, VAL_VECTOR3) && getVector3(values.begin(), values.end(), &position))
            _system->setPosition3D(position);
    } else if (name == "keep_local") {
        bool keepLocal = false;
        if (passValidateProperty(compiler, property, name, VAL_BOOL) && getBoolean(*values.front(), &keepLocal))
            _system->setKeepLocal(keepLocal);
    } else if (name == "visual_particle_quota") {
        unsigned int quota = 0;
        if (passValidateProperty(compiler, property, name, VAL_UINT) && getUInt(*values.front(), &quota))
            _system->setParticleQuota(quota);
    } else if (name == "emitted_emitter_quota") {
        unsigned int quota = 0;
        if (passValidateProperty(compiler, property, name, VAL_UINT) && getUInt(*values.front(), &quota))
            _system->setEmittedEmitterQuota(quota);
    } else if (name == "emitted_technique_quota") {
        unsigned int quota = 0;
        // This keyword feeds the emitted system quota; the similarly named "emitted_system_quota"
        // is in the ignored list and has no effect.
        if (passValidateProperty(compiler, property, name, VAL_UINT) && getUInt(*values.front(), &quota))
            _system->setEmittedSystemQuota(quota);
    } else if (name == "material") {
        std::string materialName;
        if (!passValidateProperty(compiler, property, name, VAL_STRING) || !getString(*values.front(), &materialName))
            return;
        // The name is stored even when the cache has no such material. The blend function is
        // copied only on a hit, so a material has to be in the cache before the technique that
        // names it is translated.
        _system->setMaterialName(materialName);
        if (FxMaterial* material = FxMaterialCache::Instance()->getMaterial(materialName))
            _system->setBlendFunc(material->blendFunc);
    } else if (name == "default_particle_width") {
        float width = 0.f;
        if (passValidateProperty(compiler, property, name, VAL_REAL) && getFloat(*values.front(), &width))
            _system->setDefaultWidth(width);
    } else if (name == "default_particle_height") {
        float height = 0.f;
        if (passValidateProperty(compiler, property, name, VAL_REAL) && getFloat(*values.front(), &height))
            _system->setDefaultHeight(height);
    } else if (name == "default_particle_depth") {
        float depth = 0.f;
        if (passValidateProperty(compiler, property, name, VAL_REAL) && getFloat(*values.front(), &depth))
            _system->setDefaultDepth(depth);
    } else if (name == "max_velocity") {
        float maxVelocity = 0.f;
        if (passValidateProperty(compiler, property, name, VAL_REAL) && getFloat(*values.front(), &maxVelocity))
            _system->setMaxVelocity(maxVelocity);
    } else {
        // Known but unsupported keywords leave quietly here, so they are not passed to
        // errorUnexpectedProperty as unknown ones are.
        for (const char* ignored : kFxTechniqueIgnored)
            if (name == ignored)
                return;
        errorUnexpectedProperty(compiler, property);
    }
}

} // namespace kite
