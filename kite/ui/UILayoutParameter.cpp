/*
 * Stores the layout settings a widget carries and copies them from one parameter to another. Each
 * constructor fixes the type number of its class, and the setters only store, so a new value
 * counts from the next time the parameter is read. clone() joins two virtual steps:
 * createCloneInstance() makes a fresh object of the same class, then copyProperties() fills it,
 * with a subclass calling its base before it adds its own fields. A new subclass therefore has to
 * override both.
 */
#include "kite/ui/UILayoutParameter.h"

#include <new>

namespace kite {
namespace ui {

namespace {

// Uses the non-throwing new, so a failed allocation gives null instead of an exception, and the
// create() functions hand that null to their callers.
template <class T>
T* createLayoutParameterOf()
{
    T* parameter = new (std::nothrow) T();
    if (parameter)
        parameter->autorelease();
    return parameter;
}

} // namespace

const Margin Margin::ZERO = Margin(0, 0, 0, 0);

Margin::Margin()
    : left(0)
    , top(0)
    , right(0)
    , bottom(0)
{
}

Margin::Margin(float l, float t, float r, float b)
    : left(l)
    , top(t)
    , right(r)
    , bottom(b)
{
}

Margin::Margin(const Margin& other) = default;

// ---- LayoutParameter -------------------------------------------------------------

LayoutParameter::LayoutParameter()
    : _margin(Margin::ZERO)
    , _layoutParameterType(0)
{
}

LayoutParameter::~LayoutParameter() = default;

LayoutParameter* LayoutParameter::create()
{
    return createLayoutParameterOf<LayoutParameter>();
}

void LayoutParameter::setMargin(const Margin& margin)
{
    _margin = margin;
}

const Margin& LayoutParameter::getMargin() const
{
    return _margin;
}

int LayoutParameter::getLayoutType() const
{
    return _layoutParameterType;
}

LayoutParameter* LayoutParameter::clone()
{
    // The call is virtual: a linear parameter cloned through a base pointer gives another linear
    // one, with type 1 set by its own constructor.
    LayoutParameter* parameter = createCloneInstance();
    if (parameter)
        parameter->copyProperties(this);
    return parameter;
}

LayoutParameter* LayoutParameter::createCloneInstance()
{
    return LayoutParameter::create();
}

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    // The type number is left out on purpose of the class: it belongs to the object's class, not
    // to its settings. A null model changes nothing.
    if (model)
        _margin = model->_margin;
}

// ---- LinearLayoutParameter -------------------------------------------------------

LinearLayoutParameter::LinearLayoutParameter()
    : _linearGravity(LinearGravity::NONE)
{
    // Replaces the 0 that the base constructor has already stored.
    _layoutParameterType = 1;
}

LinearLayoutParameter::~LinearLayoutParameter() = default;

LinearLayoutParameter* LinearLayoutParameter::create()
{
    return createLayoutParameterOf<LinearLayoutParameter>();
}

void LinearLayoutParameter::setGravity(LinearGravity gravity)
{
    _linearGravity = gravity;
}

LinearLayoutParameter::LinearGravity LinearLayoutParameter::getGravity() const
{
    return _linearGravity;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // The cast gives null for a null model or one of another class, so a linear parameter filled
    // from a relative one takes the margin and keeps its own gravity.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        _linearGravity = linear->_linearGravity;
}

// ---- RelativeLayoutParameter -----------------------------------------------------

RelativeLayoutParameter::RelativeLayoutParameter()
    : _relativeAlign(RelativeAlign::NONE)
    , _placed(false)
{
    _layoutParameterType = 2;
}

RelativeLayoutParameter::~RelativeLayoutParameter() = default;

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return createLayoutParameterOf<RelativeLayoutParameter>();
}

void RelativeLayoutParameter::setAlign(RelativeAlign align)
{
    _relativeAlign = align;
}

RelativeLayoutParameter::RelativeAlign RelativeLayoutParameter::getAlign() const
{
    return _relativeAlign;
}

void RelativeLayoutParameter::setRelativeToWidgetName(const std::string& name)
{
    _relativeWidgetName = name;
}

const std::string& RelativeLayoutParameter::getRelativeToWidgetName() const
{
    return _relativeWidgetName;
}

void RelativeLayoutParameter::setRelativeName(const std::string& name)
{
    _relativeLayoutName = name;
}

const std::string& RelativeLayoutParameter::getRelativeName() const
{
    return _relativeLayoutName;
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // _placed is not copied: it belongs to a single layout pass, and a clone starts with the false
    // of its constructor.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        _relativeLayoutName = relative->_relativeLayoutName;
        _relativeWidgetName = relative->_relativeWidgetName;
    }
}

} // namespace ui
} // namespace kite
