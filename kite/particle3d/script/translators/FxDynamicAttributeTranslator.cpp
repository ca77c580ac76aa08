#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"

#include "kite/math/Vec2.h"
#include "kite/particle3d/core/FxDynamicAttributeCurved.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxDynamicAttributeOscillate.h"
#include "kite/particle3d/core/FxDynamicAttributeRandom.h"

#include <new>

namespace kite {

namespace {

// The attribute being built, seen as each kind that has properties; only
// the built kind is set.
struct FxDynamicAttributeKinds
{
    FxDynamicAttributeRandom* random;
    FxDynamicAttributeCurved* curved;
    FxDynamicAttributeOscillate* oscillate;
};

using FxDynamicAttributeRow = FxScriptTranslator::PropertyRow<FxDynamicAttributeKinds>;

// A property of one kind: read and set only when the attribute is of that
// kind.
template <typename K, typename V, typename A>
FxDynamicAttributeRow fxDynamicAttributeRow(int slot, K* FxDynamicAttributeKinds::*kind, bool (*read)(FxScriptCompiler*, FxPropertyAbstractNode*, V*), void (K::*set)(A))
{
    return FxDynamicAttributeRow(slot, [kind, read, set](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxDynamicAttributeKinds* kinds) {
        K* attribute = kinds->*kind;
        V value {};
        if (!attribute || !read(compiler, property, &value))
            return false;
        (attribute->*set)(value);
        return true;
    });
}

bool fxDynamicAttributeControlPoint(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxDynamicAttributeKinds* kinds)
{
    Vec2 point;
    if (!kinds->curved || !FxScriptTranslator::passValidateProperty(compiler, property, property->name, FxScriptTranslator::VAL_VECTOR2)
        || !FxScriptTranslator::getVector2(property->values.begin(), property->values.end(), &point))
        return false;
    kinds->curved->addControlPoint(point.x, point.y);
    return true;
}

bool fxDynamicAttributeOscillationType(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxDynamicAttributeOscillate* oscillate)
{
    std::string word;
    if (!FxScriptTranslator::readPropertyString(compiler, property, &word))
        return false;
    if (word == token[140]) // sine
        oscillate->setOscillationType(FxDynamicAttributeOscillate::OSCT_SINE);
    else if (word == token[141]) // square
        oscillate->setOscillationType(FxDynamicAttributeOscillate::OSCT_SQUARE);
    return true;
}

const FxDynamicAttributeRow kFxDynamicAttributeRows[] = {
    fxDynamicAttributeRow(129, &FxDynamicAttributeKinds::random, &FxScriptTranslator::readPropertyReal, &FxDynamicAttributeRandom::setMin), // min
    fxDynamicAttributeRow(130, &FxDynamicAttributeKinds::random, &FxScriptTranslator::readPropertyReal, &FxDynamicAttributeRandom::setMax), // max
    {128, &fxDynamicAttributeControlPoint}, // control_point
    fxDynamicAttributeRow(131, &FxDynamicAttributeKinds::oscillate, &FxScriptTranslator::readPropertyReal, &FxDynamicAttributeOscillate::setFrequency), // oscillate_frequency
    fxDynamicAttributeRow(132, &FxDynamicAttributeKinds::oscillate, &FxScriptTranslator::readPropertyReal, &FxDynamicAttributeOscillate::setPhase), // oscillate_phase
    fxDynamicAttributeRow(133, &FxDynamicAttributeKinds::oscillate, &FxScriptTranslator::readPropertyReal, &FxDynamicAttributeOscillate::setBase), // oscillate_base
    fxDynamicAttributeRow(134, &FxDynamicAttributeKinds::oscillate, &FxScriptTranslator::readPropertyReal, &FxDynamicAttributeOscillate::setAmplitude), // oscillate_amplitude
    {135, [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxDynamicAttributeKinds* kinds) { // oscillate_type
         return kinds->oscillate && fxDynamicAttributeOscillationType(compiler, property, kinds->oscillate);
     }},
};

} // namespace

FxDynamicAttributeTranslator::FxDynamicAttributeTranslator() {}

FxDynamicAttributeTranslator::~FxDynamicAttributeTranslator() {}

void FxDynamicAttributeTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    dynamicAttribute = nullptr;
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    // The compiled tree is shared by every system made from one script: an
    // attribute left here by an earlier translation belongs to someone else.
    node->context = nullptr;

    // The kind follows the section's name; anything else is a fixed 0.
    FxDynamicAttributeRandom* random = nullptr;
    FxDynamicAttributeCurved* curved = nullptr;
    FxDynamicAttributeOscillate* oscillate = nullptr;
    if (object->name == token[137]) // dyn_random
        dynamicAttribute = random = new (std::nothrow) FxDynamicAttributeRandom();
    else if (object->name == token[138]) // dyn_curved_linear
        dynamicAttribute = curved = new (std::nothrow) FxDynamicAttributeCurved(FxDynamicAttributeCurved::IT_LINEAR);
    else if (object->name == token[139]) // dyn_curved_spline
        dynamicAttribute = curved = new (std::nothrow) FxDynamicAttributeCurved(FxDynamicAttributeCurved::IT_SPLINE);
    else if (object->name == token[136]) // dyn_oscillate
        dynamicAttribute = oscillate = new (std::nothrow) FxDynamicAttributeOscillate();
    else
        dynamicAttribute = new (std::nothrow) FxDynamicAttributeFixed();
    if (!dynamicAttribute)
        return;

    for (FxAbstractNode* child : object->children) {
        if (child->type == FxAbstractNodeType::Object) {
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
        FxDynamicAttributeKinds kinds = {random, curved, oscillate};
        if (applyPropertyTable(kFxDynamicAttributeRows, compiler, property, &kinds) == PropertyOutcome::NotListed)
            errorUnexpectedProperty(compiler, property);
    }
    // A curve is read only once its points are sorted (and, for a spline,
    // laid into the spline).
    if (curved)
        curved->processControlPoints();
    node->context = dynamicAttribute;
}

} // namespace kite
