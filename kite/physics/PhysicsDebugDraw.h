#pragma once
// kite::PhysicsDebugDraw: draws a world's shapes (translucent red) and
// joints (blue lines, green anchors) into a draw node on the world's scene.

namespace kite {

class DrawNode;
class PhysicsContact;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;

class PhysicsDebugDraw
{
public:
    explicit PhysicsDebugDraw(PhysicsWorld& world);

    // Clears what was drawn; true.
    virtual bool begin();
    virtual void end();
    virtual void drawShape(PhysicsShape& shape);
    virtual void drawJoint(PhysicsJoint& joint);
    // Contacts are not drawn.
    virtual void drawContact();
    // Takes the draw node off the scene.
    virtual ~PhysicsDebugDraw();

    DrawNode* getDrawNode() const { return _drawNode; }

protected:
    DrawNode* _drawNode;
    PhysicsWorld& _world;
};

} // namespace kite
