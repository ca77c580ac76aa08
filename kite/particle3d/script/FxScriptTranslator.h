#pragma once
// The base of every particle-script translator: one translator turns one
// abstract object node into engine objects, reads its properties and hands
// nested objects on. The value readers and validators here use no state;
// unknown keywords and values that fail validation are skipped silently.

#include "kite/base/Ref.h"
#include "kite/particle3d/script/FxAbstractNode.h"

#include <functional>
#include <string>

namespace kite {

class FxScriptCompiler;
class Vec2;
class Vec3;
class Vec4;
class Quaternion;

class FxScriptTranslator
{
public:
    // What passValidateProperty asks of a property's values.
    enum ValidationType : int
    {
        VAL_REAL = 0, // exactly one value that reads as a real
        VAL_BOOL = 1, // exactly one atom (only "true" reads as true)
        VAL_UINT = 2, // exactly one value that reads as an unsigned integer
        VAL_INT = 3, // exactly one value that reads as an integer
        VAL_STRING = 4, // exactly one value of any kind
        VAL_VECTOR2 = 5, // exactly 2 reals
        VAL_VECTOR3 = 6, // exactly 3 reals
        VAL_VECTOR4 = 7, // exactly 4 reals
        VAL_COLOR = 8, // 3 or 4 values (not read)
        VAL_QUATERNION = 9, // exactly 4 reals
    };

    FxScriptTranslator() = default;
    virtual ~FxScriptTranslator();

    // Builds the objects of node; the base does nothing.
    virtual void translate(FxScriptCompiler* compiler, FxAbstractNode* node);
    // True when the property or nested object was handled; the base handles
    // nothing.
    virtual bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node);
    virtual bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node);
    // True only for the translator of "system" objects.
    virtual bool isParticleSystemTranslator() const;

    // Value readers. Each fails, leaving the result alone, unless the node is
    // an atom of the right form. Numbers read as scanf's "%f", "%d" and "%u"
    // do: leading blanks skipped, text after the number ignored; a real that
    // is not finite fails.
    static bool getFloat(const FxAbstractNode& node, float* result);
    static bool getInt(const FxAbstractNode& node, int* result);
    static bool getUInt(const FxAbstractNode& node, unsigned int* result);
    // True exactly when the atom's text is "true"; any other text reads false.
    static bool getBoolean(const FxAbstractNode& node, bool* result);
    static bool getString(const FxAbstractNode& node, std::string* result);

    // Read up to maxEntries values into x, y, z, w (a quaternion reads w, x,
    // y, z); a value that does not read fails at once, keeping the components
    // already stored. Success needs maxEntries values or the type's
    // dimension.
    static bool getVector2(FxAbstractNodeList::const_iterator i, FxAbstractNodeList::const_iterator end, Vec2* result, int maxEntries = 2);
    static bool getVector3(FxAbstractNodeList::const_iterator i, FxAbstractNodeList::const_iterator end, Vec3* result, int maxEntries = 3);
    static bool getVector4(FxAbstractNodeList::const_iterator i, FxAbstractNodeList::const_iterator end, Vec4* result, int maxEntries = 4);
    static bool getQuaternion(FxAbstractNodeList::const_iterator i, FxAbstractNodeList::const_iterator end, Quaternion* result, int maxEntries = 4);

    // Validators. The keyword only names the property; no validator reports
    // anything. Every kind fails for a property without values.
    static bool passValidateProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, const std::string& keyword, ValidationType kind);
    // At least one value.
    static bool passValidatePropertyNoValues(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, const std::string& keyword);
    // At most n values (none passes: a caller that reads must still check).
    static bool passValidatePropertyNumberOfValues(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, const std::string& keyword, unsigned int n);
    // Between min and max values, both included.
    static bool passValidatePropertyNumberOfValuesRange(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, const std::string& keyword, unsigned int min, unsigned int max);
    static bool passValidatePropertyValidQuaternion(FxScriptCompiler* compiler, FxPropertyAbstractNode* property);
    static bool passValidatePropertyValidVector3(FxScriptCompiler* compiler, FxPropertyAbstractNode* property);
    static bool passValidatePropertyValidVector4(FxScriptCompiler* compiler, FxPropertyAbstractNode* property);

    // Validate a property by kind and read its value; false, leaving the
    // result alone, when either fails.
    static bool readPropertyReal(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, float* result);
    static bool readPropertyBool(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, bool* result);
    static bool readPropertyUInt(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, unsigned int* result);
    static bool readPropertyString(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, std::string* result);
    static bool readPropertyVector3(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Vec3* result);

    // Called for nodes a translator does not understand; they are ignored.
    static void errorUnexpectedToken(FxScriptCompiler* compiler, FxAbstractNode* node);
    static void errorUnexpectedProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property);

    // Translates an object node with the translator its class keyword and its
    // parent's pick (FxTranslateManager::getTranslator); anything else, or an
    // object without a translator, is skipped with its contents.
    static void processNode(FxScriptCompiler* compiler, FxAbstractNode* node);

    // Hands the children of an emitter, affector, observer, handler or
    // behaviour section on in script order: a property to sharedProperty
    // (when given), then to the type's own translator, else it is reported
    // as unexpected; an object to sharedObject (when given), then to the
    // type's translator, else to processNode; any other node is reported.
    using SharedProperty = std::function<bool(FxPropertyAbstractNode*)>;
    using SharedObject = std::function<bool(FxObjectAbstractNode*)>;
    static void translateSectionChildren(FxScriptCompiler* compiler, FxObjectAbstractNode* object,
                                         FxScriptTranslator* typeTranslator,
                                         const SharedProperty& sharedProperty = nullptr,
                                         const SharedObject& sharedObject = nullptr);

    // The object that the section holding node was translated into (the
    // parent's context) as a T, or null when there is none or it is of
    // another class.
    template <typename T>
    static T* parentContext(const FxAbstractNode* node)
    {
        if (!node || !node->parent)
            return nullptr;
        return dynamic_cast<T*>(node->parent->context);
    }
    // node as a property, or null for any other kind.
    static FxPropertyAbstractNode* asProperty(FxAbstractNode* node)
    {
        if (!node || node->type != FxAbstractNodeType::Property)
            return nullptr;
        return static_cast<FxPropertyAbstractNode*>(node);
    }
};

} // namespace kite
