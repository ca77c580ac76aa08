// A particle script compiled and then read by the type translators and the
// dynamic-attribute translator: every affector and observer section gets
// its object and translator, every section is also read as a dynamic
// attribute, and every property goes through each validation kind and
// value reader. Nothing may crash or leak.

#include "kite/base/AutoreleasePool.h"
#include "kite/math/Quaternion.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/particle3d/script/compiler/FxAbstractNode.h"
#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/core/FxDynamicAttribute.h"
#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/events/FxObserver.h"
#include "kite/particle3d/events/FxObserverManager.h"
#include "kite/particle3d/script/compiler/FxScriptCompiler.h"
#include "kite/particle3d/script/compiler/FxScriptLexer.h"
#include "kite/particle3d/script/compiler/FxScriptParser.h"
#include "kite/particle3d/script/translators/FxScriptTranslator.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

namespace {

using kite::FxScriptTranslator;

// Turns script text into tokens, a concrete tree and then the compiler's abstract nodes, and walks
// those nodes through the translators and value readers. Objects are walked recursively and
// properties end in the readers, with a null compiler passed throughout. Results are not compared;
// the calls only have to complete. Each object node's context carries the affector or observer
// made for it while its children are translated, and is cleared again before the walk leaves the
// node.
void fxTranslatorFuzzerProperty(kite::FxPropertyAbstractNode* property)
{
    // The kinds are plain integers cast to the enum, so a kind above 10 is not reached unless this
    // bound is raised.
    for (int kind = 0; kind <= 10; ++kind)
        FxScriptTranslator::passValidateProperty(nullptr, property, property->name, FxScriptTranslator::ValidationType(kind));
    FxScriptTranslator::passValidatePropertyValidQuaternion(nullptr, property);
    FxScriptTranslator::passValidatePropertyValidVector3(nullptr, property);
    FxScriptTranslator::passValidatePropertyValidVector4(nullptr, property);
    kite::Vec2 v2;
    kite::Vec3 v3;
    kite::Vec4 v4;
    kite::Quaternion q;
    // Counts from 0 to 5 fall below, on and above the 2, 3 and 4 components of the targets, and
    // may also exceed the number of values the property has.
    for (int count = 0; count <= 5; ++count) {
        FxScriptTranslator::getVector2(property->values.begin(), property->values.end(), &v2, count);
        FxScriptTranslator::getVector3(property->values.begin(), property->values.end(), &v3, count);
        FxScriptTranslator::getVector4(property->values.begin(), property->values.end(), &v4, count);
        FxScriptTranslator::getQuaternion(property->values.begin(), property->values.end(), &q, count);
    }
}

void fxTranslatorFuzzerObject(kite::FxObjectAbstractNode* object, int depth)
{
    // Bounds the recursion on nested sections: top nodes have depth 0, so levels 0 to 64 are
    // walked and deeper ones are skipped.
    if (depth > 64)
        return;
    // Read as a dynamic attribute; this input owns what it makes.
    kite::FxDynamicAttributeTranslator attributes;
    attributes.translate(nullptr, object);
    if (attributes.dynamicAttribute)
        attributes.dynamicAttribute->release();
    // Cleared so that no pointer to the attribute just released can stay in the node.
    object->context = nullptr;

    // Both stay null for a section that is neither an affector nor an observer; its children are
    // still walked, but no type translator sees them.
    kite::Ref* made = nullptr;
    FxScriptTranslator* translator = nullptr;
    if (object->cls == "affector") {
        made = kite::FxAffectorManager::Instance()->createAffector(object->name);
        translator = kite::FxAffectorManager::Instance()->getTranslator(object->name);
    } else if (object->cls == "observer") {
        made = kite::FxObserverManager::Instance()->createObserver(object->name);
        translator = kite::FxObserverManager::Instance()->getTranslator(object->name);
    }
    // The translator calls below receive only the child, so the object made here is offered to
    // them through the context of the node that holds it.
    object->context = made;
    for (kite::FxAbstractNode* child : object->children) {
        if (child->type == kite::FxAbstractNodeType::Object) {
            if (translator && made)
                translator->translateChildObject(nullptr, child);
            // Drops what the translator may have put there, because the recursion reads the child
            // afresh, first as a dynamic attribute and then as a section of its own.
            child->context = nullptr;
            fxTranslatorFuzzerObject(static_cast<kite::FxObjectAbstractNode*>(child), depth + 1);
        } else {
            // Everything that is not an object comes here, atoms included, so the type is tested
            // again before the cast to a property.
            if (translator)
                translator->translateChildProperty(nullptr, child);
            if (child->type == kite::FxAbstractNodeType::Property)
                fxTranslatorFuzzerProperty(static_cast<kite::FxPropertyAbstractNode*>(child));
        }
    }
    // The node outlives this call, so it must not keep pointing at an object made for this walk.
    object->context = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initializer runs once, so standard output is redirected on the first input and
    // stays so for the process.
    static bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;

    // Declared ahead of the other locals, so it is destroyed after them when the function returns.
    kite::AutoreleasePool pool("fuzz_fxtranslate");
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<kite::FxScriptToken*> tokens;
    kite::FxScriptLexer().openLexer(text, "fuzz.pu", tokens);
    std::list<kite::FxConcreteNode*> concrete;
    kite::FxScriptParser().parse(concrete, tokens);

    kite::FxScriptCompiler* compiler = kite::FxScriptCompiler::Instance();
    // The first call compiles the parsed tree under a name; the second, given the name alone,
    // fetches the resulting nodes.
    if (compiler->compile(concrete, "fuzz.pu")) {
        bool first = true;
        const kite::FxAbstractNodeList* nodes = compiler->compile("fuzz.pu", first);
        if (nodes) {
            for (kite::FxAbstractNode* node : *nodes) {
                if (node->type == kite::FxAbstractNodeType::Object)
                    fxTranslatorFuzzerObject(static_cast<kite::FxObjectAbstractNode*>(node), 0);
                else if (node->type == kite::FxAbstractNodeType::Property)
                    fxTranslatorFuzzerProperty(static_cast<kite::FxPropertyAbstractNode*>(node));
            }
        }
    }

    // The containers hold raw pointers, so their elements are deleted by hand, whether or not
    // compiling succeeded. The abstract nodes are not deleted here: they came from the compiler.
    for (auto* node : concrete)
        delete node;
    for (auto* token : tokens)
        delete token;
    return 0;
}
