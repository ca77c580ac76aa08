/*
 * Adds a technique to the system found in its parent's context and fills it from the script.
 * translate handles the children in order, sending properties through the keyword table and
 * objects to processNode. The member _system tells translateProperty which technique is meant, so
 * it has to be right whenever a property is read.
 */
#include "kite/particle3d/script/translators/systems/FxTechniqueTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/script/materials/FxMaterial.h"
#include "kite/particle3d/script/materials/FxMaterialCache.h"
#include "kite/particle3d/script/translators/FxSystemBuilder.h"

namespace kite {

void FxTechniqueTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    // A technique is built into the loading system, as a child of it.
    FxSystemBuilder* parent = parentContext<FxSystemBuilder>(object);
    // Without a system above it the technique is skipped together with all its children, and no
    // error is raised here.
    FxSystemBuilder* system = parent ? parent->addTechnique(object->name) : nullptr;
    if (!system)
        return;
    _system = system;
    // Must come before the loop, because nested translators such as the renderer's look up this
    // technique through the node's context.
    object->context = system->getBuilderContext();

    // Order matters: the renderer reads the material name when it is translated, so the "material"
    // property has to come before it in the script.
    for (FxAbstractNode* child : object->children) {
        if (child->type == FxAbstractNodeType::Object) {
            processNode(compiler, child);
            // A nested translator may have translated another technique.
            _system = system;
        } else if (child->type == FxAbstractNodeType::Property) {
            translateProperty(compiler, static_cast<FxPropertyAbstractNode*>(child));
        } else {
            // Reported, but the loop goes on with the remaining children.
            errorUnexpectedToken(compiler, child);
        }
    }
}

void FxTechniqueTranslator::translateProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property)
{
    using System = FxSystemBuilder;
    static const auto material = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, System* system) {
        std::string materialName;
        if (!readPropertyString(compiler, property, &materialName))
            return false;
        // The name is kept even when the cache has no such material; only the blend function then
        // stays as it was.
        system->setMaterialName(materialName);
        if (FxMaterial* material = FxMaterialCache::Instance()->getMaterial(materialName))
            system->setBlendFunc(material->blendFunc);
        return true;
    };
    // Keywords a technique accepts and ignores.
    static const auto ignored = [](FxScriptCompiler*, FxPropertyAbstractNode*, System*) { return true; };
    // The ignored rows are needed although they change nothing: a keyword without a row ends up as
    // an unexpected property error below.
    static const PropertyRow<System> rows[] = {
        {29, &readPropertyBool, &System::setEnabled}, // enabled
        {30, &readPropertyVector3, &System::setPosition3D}, // position
        {31, &readPropertyBool, &System::setKeepLocal}, // keep_local
        {60, &readPropertyUInt, &System::setParticleQuota}, // visual_particle_quota
        {61, &readPropertyUInt, &System::setEmittedEmitterQuota}, // emitted_emitter_quota
        {63, &readPropertyUInt, &System::setEmittedSystemQuota}, // emitted_technique_quota
        {26, material}, // material
        {66, &readPropertyReal, &System::setDefaultWidth}, // default_particle_width
        {67, &readPropertyReal, &System::setDefaultHeight}, // default_particle_height
        {68, &readPropertyReal, &System::setDefaultDepth}, // default_particle_depth
        {73, &readPropertyReal, &System::setMaxVelocity}, // max_velocity
        {62, ignored}, // emitted_affector_quota
        {64, ignored}, // emitted_system_quota
        {65, ignored}, // lod_index
        {69, ignored}, // spatial_hashing_cell_dimension
        {70, ignored}, // spatial_hashing_cell_overlap
        {71, ignored}, // spatial_hashtable_size
        {72, ignored}, // spatial_hashing_update_interval
        {44, ignored}, // use_alias
    };
    // Only a keyword missing from the table is reported at this point; a listed one whose value
    // can't be read has a different outcome and passes without this error.
    if (applyPropertyTable(rows, compiler, property, _system) == PropertyOutcome::NotListed)
        errorUnexpectedProperty(compiler, property);
}

} // namespace kite
