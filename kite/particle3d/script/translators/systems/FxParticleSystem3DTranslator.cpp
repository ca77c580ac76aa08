/*
 * Applies a top-level script object to the system given to setParticleSystem, which must be called
 * first, since translate does nothing without a system. Properties go through a keyword table, and
 * child objects are handed to processNode.
 */
#include "kite/particle3d/script/translators/systems/FxParticleSystem3DTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/script/translators/FxSystemBuilder.h"

namespace kite {

void FxParticleSystem3DTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // Any top-level object applies, whatever its class keyword; a nameless
    // one changes nothing.
    if (!_system || !node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    if (object->name.empty())
        return;
    // Set before the children are visited: a technique finds the system it is added to through its
    // parent's context and is dropped if there is none.
    object->context = _system->getBuilderContext();
    _system->setName(object->name);
    for (FxAbstractNode* child : object->children) {
        if (child->type == FxAbstractNodeType::Object)
            processNode(compiler, child);
        else if (child->type == FxAbstractNodeType::Property)
            translateProperty(compiler, static_cast<FxPropertyAbstractNode*>(child));
        else
            errorUnexpectedToken(compiler, child);
    }
}

void FxParticleSystem3DTranslator::translateProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property)
{
    using System = FxSystemBuilder;
    static const auto scale = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, System* system) {
        Vec3 value;
        // All three numbers are read before the first setter runs, so an unreadable scale changes
        // no axis at all.
        if (!readPropertyVector3(compiler, property, &value))
            return false;
        system->setScaleX(value.x);
        system->setScaleY(value.y);
        system->setScaleZ(value.z);
        return true;
    };
    // Other keywords are skipped without a word.
    static const PropertyRow<System> rows[] = {
        {54, scale}, // scale
        {55, &readPropertyReal, &System::setParticleSystemScaleVelocity}, // scale_velocity
        {31, &readPropertyBool, &System::setKeepLocal}, // keep_local
    };
    // The outcome is dropped here, whereas the technique translator reports keywords missing from
    // its table.
    applyPropertyTable(rows, compiler, property, _system);
}

} // namespace kite
