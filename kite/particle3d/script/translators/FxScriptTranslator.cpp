/*
 * Turns the nodes of a parsed particle script into typed values and hands a section's children to
 * the translators that understand them. A property usually passes a check of its value count and
 * form first, then a reader that scans the text of its atoms; the readProperty functions join both
 * steps in that order. Failure travels back as a plain false, so callers decide whether to skip or
 * go on. The section walk offers each child to the shared callback, then to the type's own
 * translator, and lastly to a fallback.
 */
#include "kite/particle3d/script/translators/FxScriptTranslator.h"

#include "kite/math/Quaternion.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace kite {

namespace {

// The downcast relies on the type tag matching the node's real class, so the tag is tested first.
// Any other kind gives null, which each reader below turns into a failure.
const FxAtomAbstractNode* fxScriptTranslatorAtom(const FxAbstractNode& node)
{
    if (node.type != FxAbstractNodeType::Atom)
        return nullptr;
    return static_cast<const FxAtomAbstractNode*>(&node);
}

// Reads up to maxEntries reals from [i, end) into slots, in order; slots
// past the type's dimension are read but not stored.
bool fxScriptTranslatorReadFloats(FxAbstractNodeList::const_iterator i, FxAbstractNodeList::const_iterator end, float* const* slots, int dimension, int maxEntries)
{
    // n counts values read, not values stored, so it can run past dimension when maxEntries is
    // larger.
    int n = 0;
    while (i != end && n < maxEntries) {
        float value = 0.f;
        // The null test must come before the dereference. A value past the dimension still has to
        // read as a real, or the whole call fails.
        if (!*i || !FxScriptTranslator::getFloat(**i, &value))
            return false;
        if (n < dimension)
            *slots[n] = value;
        ++n;
        ++i;
    }
    // Either limit is enough. Two values for a Vec3 with maxEntries 3 fail (2 is neither 3 nor
    // above), though x and y are already written; with maxEntries 2 they pass and z keeps its old
    // value. Three values for a Vec2 with maxEntries 4 pass, since 3 >= 2.
    return n == maxEntries || n >= dimension;
}

// Exactly count values, each reading as a real.
bool fxScriptTranslatorAllReals(const FxPropertyAbstractNode& property, size_t count)
{
    // The count is compared before anything is scanned, so surplus values fail here, whereas the
    // vector readers simply stop at maxEntries.
    if (property.values.size() != count)
        return false;
    for (const FxAbstractNode* value : property.values) {
        float scratch = 0.f;
        if (!value || !FxScriptTranslator::getFloat(*value, &scratch))
            return false;
    }
    return true;
}

} // namespace

FxScriptTranslator::~FxScriptTranslator() {}

void FxScriptTranslator::translate(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/) {}

// Answering false matters to translateSectionChildren: a property nobody claims goes to
// errorUnexpectedProperty.
bool FxScriptTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

// False here lets translateSectionChildren pass the nested object on to processNode.
bool FxScriptTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxScriptTranslator::isParticleSystemTranslator() const
{
    return false;
}

bool FxScriptTranslator::getFloat(const FxAbstractNode& node, float* result)
{
    const FxAtomAbstractNode* atom = fxScriptTranslatorAtom(node);
    // Scanned into a local so that a failed or non-finite read never touches the caller's value.
    float value = 0.f;
    // "nan", "inf" and numbers beyond the float range read, but would spread
    // through every particle a value touches: they fail like any non-number.
    if (!atom || std::sscanf(atom->value.c_str(), "%f", &value) != 1 || !std::isfinite(value))
        return false;
    *result = value;
    return true;
}

// The scan stops at the first character that cannot belong to an integer, so "2.7" succeeds with 2
// rather than failing.
bool FxScriptTranslator::getInt(const FxAbstractNode& node, int* result)
{
    const FxAtomAbstractNode* atom = fxScriptTranslatorAtom(node);
    int value = 0;
    if (!atom || std::sscanf(atom->value.c_str(), "%d", &value) != 1)
        return false;
    *result = value;
    return true;
}

bool FxScriptTranslator::getUInt(const FxAbstractNode& node, unsigned int* result)
{
    const FxAtomAbstractNode* atom = fxScriptTranslatorAtom(node);
    unsigned int value = 0;
    if (!atom || std::sscanf(atom->value.c_str(), "%u", &value) != 1)
        return false;
    *result = value;
    return true;
}

// Fails only for a non-atom. The comparison is exact, so "True" and "1" both succeed and give
// false.
bool FxScriptTranslator::getBoolean(const FxAbstractNode& node, bool* result)
{
    const FxAtomAbstractNode* atom = fxScriptTranslatorAtom(node);
    if (!atom)
        return false;
    *result = atom->value == "true";
    return true;
}

bool FxScriptTranslator::getString(const FxAbstractNode& node, std::string* result)
{
    const FxAtomAbstractNode* atom = fxScriptTranslatorAtom(node);
    if (!atom)
        return false;
    *result = atom->value;
    return true;
}

bool FxScriptTranslator::getVector2(FxAbstractNodeList::const_iterator i, FxAbstractNodeList::const_iterator end, Vec2* result, int maxEntries)
{
    // The array fixes which component each successive value lands in, independent of how the type
    // lays out its members.
    float* const slots[] = {&result->x, &result->y};
    return fxScriptTranslatorReadFloats(i, end, slots, 2, maxEntries);
}

bool FxScriptTranslator::getVector3(FxAbstractNodeList::const_iterator i, FxAbstractNodeList::const_iterator end, Vec3* result, int maxEntries)
{
    float* const slots[] = {&result->x, &result->y, &result->z};
    return fxScriptTranslatorReadFloats(i, end, slots, 3, maxEntries);
}

bool FxScriptTranslator::getVector4(FxAbstractNodeList::const_iterator i, FxAbstractNodeList::const_iterator end, Vec4* result, int maxEntries)
{
    float* const slots[] = {&result->x, &result->y, &result->z, &result->w};
    return fxScriptTranslatorReadFloats(i, end, slots, 4, maxEntries);
}

bool FxScriptTranslator::getQuaternion(FxAbstractNodeList::const_iterator i, FxAbstractNodeList::const_iterator end, Quaternion* result, int maxEntries)
{
    // The scalar part comes first in the script: "1 0 0 0" gives w = 1 and x = y = z = 0.
    float* const slots[] = {&result->w, &result->x, &result->y, &result->z};
    return fxScriptTranslatorReadFloats(i, end, slots, 4, maxEntries);
}

bool FxScriptTranslator::passValidateProperty(FxScriptCompiler* /*compiler*/, FxPropertyAbstractNode* property, const std::string& /*keyword*/, ValidationType kind)
{
    // Running this test first is what makes front() below valid, and it gives the readProperty
    // functions the same guarantee once validation has passed.
    if (!property || property->values.empty())
        return false;
    const size_t count = property->values.size();
    const FxAbstractNode* first = property->values.front();
    switch (kind) {
    case VAL_REAL: {
        float scratch = 0.f;
        return count == 1 && first && getFloat(*first, &scratch);
    }
    case VAL_BOOL:
        // The text is not examined, because getBoolean accepts any atom: "yes" passes here and
        // then reads as false.
        return count == 1 && first && first->type == FxAbstractNodeType::Atom;
    case VAL_UINT: {
        unsigned int scratch = 0;
        return count == 1 && first && getUInt(*first, &scratch);
    }
    case VAL_INT: {
        int scratch = 0;
        return count == 1 && first && getInt(*first, &scratch);
    }
    case VAL_STRING:
        // The node kind is left open, so it is getString in readPropertyString that turns down a
        // value that is not an atom.
        return count == 1;
    case VAL_VECTOR2:
        return fxScriptTranslatorAllReals(*property, 2);
    case VAL_VECTOR3:
        return fxScriptTranslatorAllReals(*property, 3);
    case VAL_VECTOR4:
    case VAL_QUATERNION:
        return fxScriptTranslatorAllReals(*property, 4);
    case VAL_COLOR:
        // Only the count is checked, so a caller still has to test the result of reading each
        // component.
        return count == 3 || count == 4;
    }
    // Every listed kind returns inside the switch; only a number outside the enum gets here, and
    // it passes because the property has at least one value.
    return true;
}

bool FxScriptTranslator::passValidatePropertyNoValues(FxScriptCompiler* /*compiler*/, FxPropertyAbstractNode* property, const std::string& /*keyword*/)
{
    return property && !property->values.empty();
}

bool FxScriptTranslator::passValidatePropertyNumberOfValues(FxScriptCompiler* /*compiler*/, FxPropertyAbstractNode* property, const std::string& /*keyword*/, unsigned int n)
{
    return property && property->values.size() <= n;
}

bool FxScriptTranslator::passValidatePropertyNumberOfValuesRange(FxScriptCompiler* /*compiler*/, FxPropertyAbstractNode* property, const std::string& /*keyword*/, unsigned int min, unsigned int max)
{
    if (!property)
        return false;
    const size_t count = property->values.size();
    return count >= min && count <= max;
}

// Looser than VAL_QUATERNION: getQuaternion stops after four values, so a property with five
// passes here if the first four read, while the exact count check rejects it.
bool FxScriptTranslator::passValidatePropertyValidQuaternion(FxScriptCompiler* /*compiler*/, FxPropertyAbstractNode* property)
{
    Quaternion scratch;
    return property && getQuaternion(property->values.begin(), property->values.end(), &scratch, 4);
}

// Needs three leading reals and ignores what follows, unlike VAL_VECTOR3, which wants exactly
// three.
bool FxScriptTranslator::passValidatePropertyValidVector3(FxScriptCompiler* /*compiler*/, FxPropertyAbstractNode* property)
{
    Vec3 scratch;
    return property && getVector3(property->values.begin(), property->values.end(), &scratch, 3);
}

bool FxScriptTranslator::passValidatePropertyValidVector4(FxScriptCompiler* /*compiler*/, FxPropertyAbstractNode* property)
{
    Vec4 scratch;
    return property && getVector4(property->values.begin(), property->values.end(), &scratch, 4);
}

bool FxScriptTranslator::readPropertyReal(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, float* result)
{
    // The name is an argument, evaluated before passValidateProperty can test for null, hence the
    // conditional. The && order matters too: front() is reached only once validation has proved
    // that a value exists.
    return passValidateProperty(compiler, property, property ? property->name : std::string(), VAL_REAL) && getFloat(*property->values.front(), result);
}

bool FxScriptTranslator::readPropertyBool(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, bool* result)
{
    return passValidateProperty(compiler, property, property ? property->name : std::string(), VAL_BOOL) && getBoolean(*property->values.front(), result);
}

bool FxScriptTranslator::readPropertyUInt(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, unsigned int* result)
{
    return passValidateProperty(compiler, property, property ? property->name : std::string(), VAL_UINT) && getUInt(*property->values.front(), result);
}

bool FxScriptTranslator::readPropertyString(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, std::string* result)
{
    return passValidateProperty(compiler, property, property ? property->name : std::string(), VAL_STRING) && getString(*property->values.front(), result);
}

bool FxScriptTranslator::readPropertyVector3(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Vec3* result)
{
    if (!passValidateProperty(compiler, property, property ? property->name : std::string(), VAL_VECTOR3))
        return false;
    // getVector3 stores components as it goes, so it works on a copy; the caller's vector changes
    // only when all three have been read.
    Vec3 value = *result;
    if (!getVector3(property->values.begin(), property->values.end(), &value))
        return false;
    *result = value;
    return true;
}

bool FxScriptTranslator::readPropertyFixedAttribute(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxDynamicAttribute** result)
{
    float value = 0.f;
    if (!readPropertyReal(compiler, property, &value))
        return false;
    // Allocated only after the value has read, so a failed read leaves nothing to free. The
    // nothrow form reports lack of memory as null, which becomes false like other failures.
    auto* fixed = new (std::nothrow) FxDynamicAttributeFixed(value);
    if (!fixed)
        return false;
    *result = fixed;
    return true;
}

bool FxScriptTranslator::readPropertyUShort(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, unsigned short* result)
{
    // Read at full width first and narrowed afterwards: 65535 is kept as it is, while 65537
    // becomes 1.
    unsigned int frame = 0;
    if (!readPropertyUInt(compiler, property, &frame))
        return false;
    *result = static_cast<unsigned short>(frame);
    return true;
}

FxDynamicAttribute* FxScriptTranslator::translateAttributeSection(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // A fresh translator for each section means that no attribute from an earlier call can be
    // returned. Its translate must run before dynamicAttribute is read, since that field is how
    // the result comes back.
    FxDynamicAttributeTranslator attributeTranslator;
    attributeTranslator.translate(compiler, node);
    return attributeTranslator.dynamicAttribute;
}

// Does nothing, so translateSectionChildren moves on to the next child and one stray node does not
// stop the rest of the section.
void FxScriptTranslator::errorUnexpectedToken(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/) {}

void FxScriptTranslator::errorUnexpectedProperty(FxScriptCompiler* /*compiler*/, FxPropertyAbstractNode* /*property*/) {}

// typeTranslator must not be null, because a child that the shared callback declines or never sees
// goes straight to it.
void FxScriptTranslator::translateSectionChildren(FxScriptCompiler* compiler, FxObjectAbstractNode* object,
                                                  FxScriptTranslator* typeTranslator,
                                                  const SharedProperty& sharedProperty,
                                                  const SharedObject& sharedObject)
{
    for (FxAbstractNode* child : object->children) {
        if (child->type == FxAbstractNodeType::Object) {
            auto* section = static_cast<FxObjectAbstractNode*>(child);
            // Short-circuiting sets the priority: an empty callback counts as declining, a true
            // from sharedObject hides the section from the type's translator, and processNode runs
            // only when both have declined. Swapping the tests would let a type override shared
            // sections.
            if ((!sharedObject || !sharedObject(section)) && !typeTranslator->translateChildObject(compiler, child))
                processNode(compiler, child);
        } else if (child->type == FxAbstractNodeType::Property) {
            auto* property = static_cast<FxPropertyAbstractNode*>(child);
            // Same priority for properties, but with no further translator to try: a property both
            // decline is dropped. A type translator that returns false for a value it could not
            // read ends up here as well.
            if ((!sharedProperty || !sharedProperty(property)) && !typeTranslator->translateChildProperty(compiler, child))
                errorUnexpectedProperty(compiler, property);
        } else {
            errorUnexpectedToken(compiler, child);
        }
    }
}

} // namespace kite
