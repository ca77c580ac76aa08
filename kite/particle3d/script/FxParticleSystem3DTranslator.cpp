/*
 * Applies a top-level script object to the particle system held in _system: the object's name
 * becomes the system's name, then its children are taken in script order. Nested objects go to
 * processNode, properties to translateProperty, and any other node is reported as an unexpected
 * token.
 */
#include "kite/particle3d/script/FxParticleSystem3DTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/FxParticleSystem3D.h"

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
    // Set before the children are processed, because translators of nested objects, such as the
    // renderer's, look up the system through their parent's context.
    object->context = _system;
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
    const std::string& name = property->name;
    if (name == "scale") {
        Vec3 scale;
        // Conversion is tried only if validation passes, and the system is changed only if both
        // succeed, so a malformed scale leaves all three axes as they were.
        if (passValidateProperty(compiler, property, name, VAL_VECTOR3) && getVector3(property->values.begin(), property->values.end(), &scale)) {
            _system->setScaleX(scale.x);
            _system->setScaleY(scale.y);
            _system->setScaleZ(scale.z);
        }
    } else if (name == "scale_velocity") {
        float scaleVelocity = 0.f;
        if (passValidateProperty(compiler, property, name, VAL_REAL) && getFloat(*property->values.front(), &scaleVelocity))
            _system->setParticleSystemScaleVelocity(scaleVelocity);
    } else if (name == "keep_local") {
        bool keepLocal = false;
        if (passValidateProperty(compiler, property, name, VAL_BOOL) && getBoolean(*property->values.front(), &keepLocal))
            _system->setKeepLocal(keepLocal);
    }
}

} // namespace kite
