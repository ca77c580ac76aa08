#pragma once
// The base of every particle-script translator: one translator turns one
// abstract object node into engine objects, reads its properties and hands
// nested objects on. The value readers and validators here use no state;
// unknown keywords and values that fail validation are skipped silently.

#include "kite/base/Ref.h"
#include "kite/particle3d/script/compiler/FxAbstractNode.h"
#include "kite/particle3d/script/compiler/FxScriptTokens.h"

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kite {

class FxDynamicAttribute;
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
    // One real as a new fixed dynamic attribute, owned by the caller.
    static bool readPropertyFixedAttribute(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxDynamicAttribute** result);
    // A 16-bit count or texture frame: a larger number keeps its low 16
    // bits.
    static bool readPropertyUShort(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, unsigned short* result);

    // Translates a dynamic attribute section: the attribute it built, owned
    // by the caller, or null.
    static FxDynamicAttribute* translateAttributeSection(FxScriptCompiler* compiler, FxAbstractNode* node);

    // One row of a translator's property table: the property named by the
    // keyword in slot `slot` of `token`, and what it sets on the object T
    // being built. apply reads the values and calls the setter; false when
    // the values do not read (nothing is set then).
    template <typename T>
    struct PropertyRow
    {
        using Apply = std::function<bool(FxScriptCompiler*, FxPropertyAbstractNode*, T*)>;

        // A property read by one of the readers below (or one of the same
        // form) and handed to a setter of T.
        template <typename V, typename C, typename R, typename A>
        PropertyRow(int slot, bool (*read)(FxScriptCompiler*, FxPropertyAbstractNode*, V*), R (C::*set)(A))
            : slot(slot)
            , apply([read, set](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, T* object) {
                V value {};
                if (!read(compiler, property, &value))
                    return false;
                (object->*set)(value);
                return true;
            })
        {
        }
        PropertyRow(int slot, Apply apply)
            : slot(slot)
            , apply(std::move(apply))
        {
        }

        int slot;
        Apply apply;
    };

    // A word of a property that picks a value: the word is the keyword in
    // slot `slot`.
    template <typename E>
    struct WordValue
    {
        int slot;
        E value;
    };

    // A property of one word that picks one of words' values for set; a word
    // none of them names does not read.
    template <typename T, typename C, typename R, typename A, typename E = std::decay_t<A>>
    static PropertyRow<T> wordRow(int slot, std::vector<WordValue<E>> words, R (C::*set)(A))
    {
        return PropertyRow<T>(slot, [words = std::move(words), set](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, T* object) {
            std::string word;
            if (!readPropertyString(compiler, property, &word))
                return false;
            for (const WordValue<E>& row : words) {
                if (word == token[row.slot]) {
                    (object->*set)(row.value);
                    return true;
                }
            }
            return false;
        });
    }

    // What applyPropertyTable did with a property.
    enum class PropertyOutcome
    {
        NotListed, // no row names it
        Set, // its row read it and set the object
        NotRead, // its row did not read it
    };

    // The first row of rows whose keyword (the `token` slot row.slot) is
    // name, or null.
    template <typename Row, size_t N>
    static const Row* findRow(const Row (&rows)[N], const std::string& name)
    {
        for (const Row& row : rows) {
            if (name == token[row.slot])
                return &row;
        }
        return nullptr;
    }

    // Applies the first row of rows whose keyword is the property's name.
    template <typename T, size_t N>
    static PropertyOutcome applyPropertyTable(const PropertyRow<T> (&rows)[N], FxScriptCompiler* compiler, FxPropertyAbstractNode* property, T* object)
    {
        const PropertyRow<T>* row = findRow(rows, property->name);
        if (!row)
            return PropertyOutcome::NotListed;
        return row->apply(compiler, property, object) ? PropertyOutcome::Set : PropertyOutcome::NotRead;
    }

    // Applies rows to every property among object's children; other children
    // are skipped.
    template <typename T, size_t N>
    static void applyPropertyTableToChildren(const PropertyRow<T> (&rows)[N], FxScriptCompiler* compiler, FxObjectAbstractNode* object, T* target)
    {
        for (FxAbstractNode* child : object->children) {
            if (FxPropertyAbstractNode* property = asProperty(child))
                applyPropertyTable(rows, compiler, property, target);
        }
    }

    // The type translators' answer: true only when the property was set.
    template <typename T, size_t N>
    static bool setFromPropertyTable(const PropertyRow<T> (&rows)[N], FxScriptCompiler* compiler, FxPropertyAbstractNode* property, T* object)
    {
        return applyPropertyTable(rows, compiler, property, object) == PropertyOutcome::Set;
    }

    // One row of a translator's table of attribute sections: the section
    // whose class is the keyword in slot `slot`, and the setter that takes
    // (and owns) the dynamic attribute it builds.
    template <typename T>
    struct AttributeRow
    {
        int slot;
        void (T::*set)(FxDynamicAttribute*);
    };

    // Translates node when it is an attribute section a row of rows names and
    // hands the attribute to the row's setter; false when node is no such
    // section or built no attribute.
    template <typename T, size_t N>
    static bool setFromAttributeSection(const AttributeRow<T> (&rows)[N], FxScriptCompiler* compiler, FxAbstractNode* node, T* object)
    {
        if (!node || node->type != FxAbstractNodeType::Object || !object)
            return false;
        const AttributeRow<T>* row = findRow(rows, static_cast<FxObjectAbstractNode*>(node)->cls);
        if (!row)
            return false;
        FxDynamicAttribute* attribute = translateAttributeSection(compiler, node);
        if (!attribute)
            return false;
        (object->*row->set)(attribute);
        return true;
    }

    // Called for nodes a translator does not understand; they are ignored.
    static void errorUnexpectedToken(FxScriptCompiler* compiler, FxAbstractNode* node);
    static void errorUnexpectedProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property);

    // Translates an object node with the translator its class keyword and its
    // parent's pick (FxTranslateManager::getTranslator); anything else, or an
    // object without a translator, is skipped with its contents. Defined
    // with the translate manager, which owns the section translators.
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
