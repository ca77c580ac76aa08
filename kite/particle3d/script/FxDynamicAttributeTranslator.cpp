/*
 * Builds a dynamic attribute, a value that may be fixed, random, curved or oscillating, from a
 * script section. The section's name decides the class, and its properties then fill in the new
 * object. The result is left both in dynamicAttribute and in the node's context, where the caller
 * picks it up. FxEmitterTranslator does so, hands the attribute to the emitter and clears the
 * context again.
 */
#include "kite/particle3d/script/FxDynamicAttributeTranslator.h"

#include "kite/math/Vec2.h"
#include "kite/particle3d/core/FxDynamicAttributeCurved.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxDynamicAttributeOscillate.h"
#include "kite/particle3d/core/FxDynamicAttributeRandom.h"

#include <new>

namespace kite {

FxDynamicAttributeTranslator::FxDynamicAttributeTranslator() {}

FxDynamicAttributeTranslator::~FxDynamicAttributeTranslator() {}

void FxDynamicAttributeTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // Cleared first, so that a reused translator does not hand out the attribute of its previous
    // run when this one stops early.
    dynamicAttribute = nullptr;
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    // The compiled tree is shared by every system made from one script: an
    // attribute left here by an earlier translation belongs to someone else.
    node->context = nullptr;

    // The kind follows the section's name; anything else is a fixed 0.
    FxDynamicAttributeRandom* random = nullptr;
    // At most one of these typed pointers is set, and it points to the same object as
    // dynamicAttribute. For a fixed attribute all three stay null. The property branches below use
    // them to tell which keywords fit.
    FxDynamicAttributeCurved* curved = nullptr;
    FxDynamicAttributeOscillate* oscillate = nullptr;
    if (object->name == "dyn_random")
        dynamicAttribute = random = new (std::nothrow) FxDynamicAttributeRandom();
    else if (object->name == "dyn_curved_linear")
        dynamicAttribute = curved = new (std::nothrow) FxDynamicAttributeCurved(FxDynamicAttributeCurved::IT_LINEAR);
    else if (object->name == "dyn_curved_spline")
        dynamicAttribute = curved = new (std::nothrow) FxDynamicAttributeCurved(FxDynamicAttributeCurved::IT_SPLINE);
    else if (object->name == "dyn_oscillate")
        dynamicAttribute = oscillate = new (std::nothrow) FxDynamicAttributeOscillate();
    else
        dynamicAttribute = new (std::nothrow) FxDynamicAttributeFixed();
    // The allocations do not throw, so running out of memory shows up here as null; the node's
    // context is then null as well.
    if (!dynamicAttribute)
        return;

    for (FxAbstractNode* child : object->children) {
        if (child->type == FxAbstractNodeType::Object) {
            // Nested sections are processed while this node's own context is still null, since it
            // is set only at the end.
            processNode(compiler, child);
            continue;
        }
        FxPropertyAbstractNode* property = asProperty(child);
        if (!property) {
            errorUnexpectedToken(compiler, child);
            continue;
        }
        // Keywords that do not fit the kind, and values that do not read, are
        // skipped.
        const std::string& name = property->name;
        float value = 0.f;
        // The keyword is matched before the kind is tested. A min inside dyn_oscillate therefore
        // lands in this branch and does nothing, while an unknown keyword goes on to the last
        // branch and is reported.
        if (name == "min") {
            if (random && readPropertyReal(compiler, property, &value))
                random->setMin(value);
        } else if (name == "max") {
            if (random && readPropertyReal(compiler, property, &value))
                random->setMax(value);
        } else if (name == "control_point") {
            Vec2 point;
            // The first number is the point's x and the second its y. Points are only collected
            // here, so the script may list them in any order.
            if (curved && passValidateProperty(compiler, property, name, VAL_VECTOR2) && getVector2(property->values.begin(), property->values.end(), &point))
                curved->addControlPoint(point.x, point.y);
        } else if (name == "oscillate_frequency") {
            if (oscillate && readPropertyReal(compiler, property, &value))
                oscillate->setFrequency(value);
        } else if (name == "oscillate_phase") {
            if (oscillate && readPropertyReal(compiler, property, &value))
                oscillate->setPhase(value);
        } else if (name == "oscillate_base") {
            if (oscillate && readPropertyReal(compiler, property, &value))
                oscillate->setBase(value);
        } else if (name == "oscillate_amplitude") {
            if (oscillate && readPropertyReal(compiler, property, &value))
                oscillate->setAmplitude(value);
        } else if (name == "oscillate_type") {
            std::string word;
            if (oscillate && readPropertyString(compiler, property, &word)) {
                // Other words leave the oscillation type as it was.
                if (word == "sine")
                    oscillate->setOscillationType(FxDynamicAttributeOscillate::OSCT_SINE);
                else if (word == "square")
                    oscillate->setOscillationType(FxDynamicAttributeOscillate::OSCT_SQUARE);
            }
        } else {
            errorUnexpectedProperty(compiler, property);
        }
    }
    // A curve is read only once its points are sorted (and, for a spline,
    // laid into the spline).
    if (curved)
        curved->processControlPoints();
    // Published last, once the attribute is completely filled in.
    node->context = dynamicAttribute;
}

} // namespace kite
