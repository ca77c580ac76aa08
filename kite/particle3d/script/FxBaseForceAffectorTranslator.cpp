/*
 * Sets the force vector of a force affector and the way the force is applied, one property per
 * call. Each setting has a short and a prefixed keyword with the same effect. True comes back only
 * after a setter has run; a foreign keyword, a missing affector, an unreadable value or an unknown
 * word gives false and leaves the affector as it was.
 */
#include "kite/particle3d/script/FxBaseForceAffectorTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/affectors/FxBaseForceAffector.h"

namespace kite {

FxBaseForceAffectorTranslator::FxBaseForceAffectorTranslator() {}

FxBaseForceAffectorTranslator::~FxBaseForceAffectorTranslator() {}

bool FxBaseForceAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* affector = parentContext<FxBaseForceAffector>(node);
    if (!property || !affector)
        return false;
    const std::string& name = property->name;
    if (name == "force_vector" || name == "force_aff_vector") {
        Vec3 force;
        if (!readPropertyVector3(compiler, property, &force))
            return false;
        affector->setForceVector(force);
        return true;
    }
    if (name == "force_application" || name == "force_aff_application") {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        // With force_application, the word average selects FA_AVERAGE, while a word such as sum
        // ends in false.
        if (word == "add")
            affector->setForceApplication(FxBaseForceAffector::FA_ADD);
        else if (word == "average")
            affector->setForceApplication(FxBaseForceAffector::FA_AVERAGE);
        else
            return false;
        return true;
    }
    return false;
}

bool FxBaseForceAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
