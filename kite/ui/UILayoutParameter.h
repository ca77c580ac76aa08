#pragma once
// What a container's layout manager reads of each child widget: a margin for
// every kind of layout, a gravity for the vertical and horizontal ones, and an
// alignment against the parent or a named sibling for the relative one.
// A widget keeps at most one parameter of each type, keyed by getLayoutType().

#include <string>

#include "kite/base/Ref.h"

namespace kite {
namespace ui {

// Distances from a widget's edges, in points.
class Margin
{
public:
    Margin();
    Margin(float l, float t, float r, float b);
    Margin(const Margin& other);
    Margin& operator=(const Margin& other) = default;

    static const Margin ZERO;

    float left;
    float top;
    float right;
    float bottom;
};

class LayoutParameter : public Ref
{
public:
    // A new autoreleased parameter of no kind, or null when allocation fails.
    static LayoutParameter* create();

    LayoutParameter();
    ~LayoutParameter() override;

    void setMargin(const Margin& margin);
    const Margin& getMargin() const;
    // 0 for a plain parameter, 1 linear, 2 relative; fixed by the class.
    int getLayoutType() const;

    // A new autoreleased parameter of this one's class with its properties.
    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance();
    // Copies what both parameters' classes have in common; the type stays.
    virtual void copyProperties(LayoutParameter* model);

protected:
    Margin _margin;
    int _layoutParameterType;
};

class LinearLayoutParameter : public LayoutParameter
{
public:
    enum class LinearGravity
    {
        NONE,
        LEFT,
        TOP,
        RIGHT,
        BOTTOM,
        MIDDLE_VERTICAL,
        MIDDLE_HORIZONTAL
    };

    static LinearLayoutParameter* create();

    LinearLayoutParameter();
    ~LinearLayoutParameter() override;

    void setGravity(LinearGravity gravity);
    LinearGravity getGravity() const;

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearGravity _linearGravity;
};

class RelativeLayoutManager;

class RelativeLayoutParameter : public LayoutParameter
{
public:
    enum class RelativeAlign
    {
        NONE,
        IN_PARENT_TOP_LEFT,
        IN_PARENT_TOP_CENTER,
        IN_PARENT_TOP_RIGHT,
        IN_PARENT_LEFT_MIDDLE,
        IN_PARENT_CENTER,
        IN_PARENT_RIGHT_MIDDLE,
        IN_PARENT_BOTTOM_LEFT,
        IN_PARENT_BOTTOM_CENTER,
        IN_PARENT_BOTTOM_RIGHT,
        ABOVE_ALIGN_LEFT,
        ABOVE_ALIGN_CENTER,
        ABOVE_ALIGN_RIGHT,
        LEFT_OF_ALIGN_TOP,
        LEFT_OF_ALIGN_MIDDLE,
        LEFT_OF_ALIGN_BOTTOM,
        RIGHT_OF_ALIGN_TOP,
        RIGHT_OF_ALIGN_MIDDLE,
        RIGHT_OF_ALIGN_BOTTOM,
        BELOW_ALIGN_LEFT,
        BELOW_ALIGN_CENTER,
        BELOW_ALIGN_RIGHT
    };

    static RelativeLayoutParameter* create();

    RelativeLayoutParameter();
    ~RelativeLayoutParameter() override;

    void setAlign(RelativeAlign align);
    RelativeAlign getAlign() const;
    // The relative name of the sibling this widget is placed against.
    void setRelativeToWidgetName(const std::string& name);
    const std::string& getRelativeToWidgetName() const;
    // The name siblings use to refer to this widget (not the node name).
    void setRelativeName(const std::string& name);
    const std::string& getRelativeName() const;

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    friend class RelativeLayoutManager;

    RelativeAlign _relativeAlign;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    // Set by the relative layout manager once the widget is placed in a pass.
    bool _placed;
};

// What a layout manager asks of a child for its parameter.
class LayoutParameterProtocol
{
public:
    virtual ~LayoutParameterProtocol() {}
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

} // namespace ui
} // namespace kite
