#pragma once
// A node component that keeps its owner's size and position in step with the
// owner's parent by rules: a position as a fraction of the parent's size, or
// pinned to an edge at a margin, or centred; a size fixed, a fraction of the
// parent's, or stretched between two margins. The setters move the owner at
// once; refreshLayout() applies the rules again (Helper::doLayout runs it for
// every child that carries one, parents before children).

#include "kite/2d/Component.h"
#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"

namespace kite {

class Node;

namespace ui {

class LayoutComponent : public Component
{
public:
    enum class HorizontalEdge
    {
        NONE,
        LEFT,
        RIGHT,
        CENTER
    };

    enum class VerticalEdge
    {
        NONE,
        BOTTOM,
        TOP,
        CENTER
    };

    // A new autoreleased component, or null when it cannot be made.
    static LayoutComponent* create();
    // The node's "__ui_layout" component, made and added when it has none.
    static LayoutComponent* bindLayoutComponent(Node* node);

    LayoutComponent();
    ~LayoutComponent() override;

    bool init() override;

    // The owner's anchor point; setting it keeps the owner where it was drawn.
    const Vec2& getAnchorPosition() const;
    void setAnchorPosition(const Vec2& point);

    const Vec2& getPosition() const;
    void setPosition(const Vec2& position);

    bool isPositionPercentXEnabled() const;
    void setPositionPercentXEnabled(bool isUsed);
    float getPositionPercentX() const;
    void setPositionPercentX(float percentMargin);

    bool isPositionPercentYEnabled() const;
    void setPositionPercentYEnabled(bool isUsed);
    float getPositionPercentY() const;
    void setPositionPercentY(float percentMargin);

    HorizontalEdge getHorizontalEdge() const;
    void setHorizontalEdge(HorizontalEdge hEdge);
    VerticalEdge getVerticalEdge() const;
    void setVerticalEdge(VerticalEdge vEdge);

    // The margin setters only store: refreshLayout() applies them.
    float getLeftMargin() const;
    void setLeftMargin(float margin);
    float getRightMargin() const;
    void setRightMargin(float margin);
    float getTopMargin() const;
    void setTopMargin(float margin);
    float getBottomMargin() const;
    void setBottomMargin(float margin);

    // The owner's content size.
    const Size& getSize() const;
    void setSize(const Size& size);

    bool isPercentWidthEnabled() const;
    void setPercentWidthEnabled(bool isUsed);
    float getSizeWidth() const;
    void setSizeWidth(float width);
    float getPercentWidth() const;
    void setPercentWidth(float percentWidth);

    bool isPercentHeightEnabled() const;
    void setPercentHeightEnabled(bool isUsed);
    float getSizeHeight() const;
    void setSizeHeight(float height);
    float getPercentHeight() const;
    void setPercentHeight(float percentHeight);

    bool isStretchWidthEnabled() const;
    void setStretchWidthEnabled(bool isUsed);
    bool isStretchHeightEnabled() const;
    void setStretchHeightEnabled(bool isUsed);

    // Both percent width and percent height at once.
    void setUsingPercentContentSize(bool isUsed);
    bool getUsingPercentContentSize() const;
    Vec2 getPercentContentSize() const;
    void setPercentContentSize(const Vec2& percent);

    // refreshLayout() does nothing while not active.
    void setActiveEnabled(bool enable);
    // Only the percent rules of the NONE edges apply.
    void setPercentOnlyEnabled(bool enable);

    void refreshLayout();

protected:
    Node* getOwnerParent();
    void refreshHorizontalMargin();
    void refreshVerticalMargin();

    HorizontalEdge _horizontalEdge;
    VerticalEdge _verticalEdge;

    float _leftMargin;
    float _rightMargin;
    float _bottomMargin;
    float _topMargin;

    bool _usingPositionPercentX;
    float _positionPercentX;
    bool _usingPositionPercentY;
    float _positionPercentY;

    bool _usingStretchWidth;
    bool _usingStretchHeight;

    float _percentWidth;
    bool _usingPercentWidth;

    float _percentHeight;
    bool _usingPercentHeight;

    bool _actived;
    bool _isPercentOnly;
};

} // namespace ui
} // namespace kite
