// Node hierarchy: adding and removing children, parent links, ordering by
// local Z order and order of arrival (sorted lazily), look-up by tag, name and
// name pattern, and the visit.

#include "kite/2d/Node.h"

#include "kite/2d/Camera.h"
#include "tests/2d/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite {
namespace {

using test::EventLog;
using test::RecordingNode;

// Adds nothing to the shared fixture; it names the suite and is the base of NodeSearchTest, so the
// search tests run with the same set-up.
class NodeHierarchyTest : public test::NodeFixture
{
};

// Reads the names in the vector's present order and never sorts, so comparing the result checks
// order as well as membership. That is how the ordering tests see the children before and after a
// lazy sort.
std::vector<std::string> namesOf(const Vector<Node*>& nodes)
{
    std::vector<std::string> names;
    for (Node* node : nodes)
        names.push_back(node->getName());
    return names;
}

// ---- adding and removing ------------------------------------------------------

TEST_F(NodeHierarchyTest, AddChildSetsParentTagNameZAndRetains)
{
    Node* parent = make<RecordingNode>("p");
    Node* a = make<RecordingNode>("a");
    Node* b = make<RecordingNode>("b");
    Node* c = make<RecordingNode>("c");
    // Set before the add, and not 0, so that the one-argument addChild has a value of its own to
    // keep; a 0 could not be told from a default.
    a->setLocalZOrder(7);

    parent->addChild(a); // own Z order and name
    parent->addChild(b, 3, 42); // tag form keeps the name
    // The node was built as "c", so finding "cee" later proves that this form replaces the name.
    // It leaves the tag alone, which is why -1, the tag of a fresh node, is expected below.
    parent->addChild(c, -2, "cee"); // name form

    EXPECT_EQ(parent->getChildrenCount(), 3);
    for (Node* child : {a, b, c}) {
        EXPECT_EQ(child->getParent(), parent);
        EXPECT_EQ(child->getReferenceCount(), 2u); // the pool's and the parent's
    }
    EXPECT_EQ(a->getLocalZOrder(), 7);
    EXPECT_EQ(b->getLocalZOrder(), 3);
    EXPECT_EQ(b->getTag(), 42);
    EXPECT_EQ(b->getName(), "b");
    EXPECT_EQ(c->getLocalZOrder(), -2);
    EXPECT_EQ(c->getName(), "cee");
    EXPECT_EQ(c->getTag(), -1);
    // Orders of arrival are handed out in insertion order.
    EXPECT_LT(a->getOrderOfArrival(), b->getOrderOfArrival());
    // The order has to be strict: arrival breaks the tie between equal Z orders, so two equal
    // arrivals would leave the order of such siblings open.
    EXPECT_LT(b->getOrderOfArrival(), c->getOrderOfArrival());
}

TEST_F(NodeHierarchyTest, AddingANullChildOrOneThatHasAParentChangesNothing)
{
    Node* first = make<RecordingNode>("first");
    Node* second = make<RecordingNode>("second");
    Node* child = make<RecordingNode>("child");
    first->addChild(child);

    // The child still belongs to first, so the call must be refused before anything is retained or
    // relinked. A half-done add would show as a count of 3 or as a changed parent.
    second->addChild(child);
    second->addChild(nullptr);
    second->addChild(nullptr, 1, 2);

    EXPECT_EQ(second->getChildrenCount(), 0);
    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(child->getReferenceCount(), 2u);
}

TEST_F(NodeHierarchyTest, AddingTheNodeItselfOrAnAncestorChangesNothing)
{
    // Either would make the tree a loop that every visit follows for ever.
    Node* root = make<RecordingNode>("root");
    Node* middle = make<RecordingNode>("middle");
    Node* leaf = make<RecordingNode>("leaf");
    root->addChild(middle);
    middle->addChild(leaf);

    // Each refused case goes through a different overload: the node itself by the plain form, an
    // ancestor two levels up by the tag form, and the node itself again by the name form. All
    // three must make the check.
    root->addChild(root);
    leaf->addChild(root, 1, 2);
    leaf->addChild(leaf, 1, "self");

    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 1);
    EXPECT_EQ(leaf->getChildrenCount(), 0);
    // Root has no parent, so the pool's reference is the only one. A 2 here would mean that a
    // refused add had still retained it.
    EXPECT_EQ(root->getReferenceCount(), 1u);
}

TEST_F(NodeHierarchyTest, RemovingChildrenReleasesThemAndClearsTheirParent)
{
    std::vector<std::string> destroyed;
    Node* parent = make<RecordingNode>("p");
    // These nodes are made with new, not make, so the test owns their one reference and not the
    // pool. Destruction then happens at the very call that drops the last reference, and the
    // node's name lands in destroyed at that moment.
    auto* kept = new RecordingNode("kept", nullptr, &destroyed);
    auto* byTag = new RecordingNode("byTag", nullptr, &destroyed);
    auto* byName = new RecordingNode("byName", nullptr, &destroyed);
    auto* viaSelf = new RecordingNode("viaSelf", nullptr, &destroyed);
    parent->addChild(kept);
    parent->addChild(byTag, 0, 5);
    parent->addChild(byName);
    parent->addChild(viaSelf);
    // kept is left out on purpose: the test's own reference keeps it alive after its removal, so
    // its parent link and count can still be read.
    for (Node* n : {static_cast<Node*>(byTag), static_cast<Node*>(byName), static_cast<Node*>(viaSelf)})
        n->release(); // the parent holds the only reference now

    parent->removeChild(kept, true);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u);

    // The parent held the last reference, so the removal destroys the node before the call
    // returns. The pointer byTag must not be used from here on.
    parent->removeChildByTag(5);
    EXPECT_EQ(destroyed, std::vector<std::string> {"byTag"});
    parent->removeChildByName("byName");
    // The node is destroyed during a call on itself, because the parent's reference was the last.
    // removeFromParent therefore must not touch its members after the parent lets go, and the test
    // does not use viaSelf again.
    viaSelf->removeFromParent();
    EXPECT_EQ(destroyed, (std::vector<std::string> {"byTag", "byName", "viaSelf"}));
    EXPECT_EQ(parent->getChildrenCount(), 0);

    // Absent children, tags and names are ignored.
    parent->removeChild(kept);
    parent->removeChildByTag(999);
    parent->removeChildByName("nobody");
    // kept lost its parent at the first removal, so this has nothing to do. The count of 1 below
    // shows that none of the four calls released it a second time.
    kept->removeFromParent();
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(destroyed.back(), "kept");
}

TEST_F(NodeHierarchyTest, RemoveAllChildrenClearsEveryParentLink)
{
    Node* parent = make<RecordingNode>("p");
    std::vector<Node*> children;
    for (int i = 0; i < 5; ++i) {
        Node* child = make<RecordingNode>("c" + std::to_string(i));
        parent->addChild(child);
        children.push_back(child);
    }
    // The pool still holds one reference to each child, so the pointers kept in children stay
    // valid after the removal and each count falls from 2 to 1.
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    for (Node* child : children) {
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_EQ(child->getReferenceCount(), 1u);
    }
}

TEST_F(NodeHierarchyTest, DestroyingAParentOrphansChildrenHeldElsewhere)
{
    // Made with new so that the release below destroys the parent at once. The child outlives it
    // through the pool, and would be left with a dangling parent pointer if the destructor did not
    // clear the link.
    auto* parent = new RecordingNode("p");
    Node* child = make<RecordingNode>("c");
    parent->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), 2u);
    parent->release();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1u);
}

TEST_F(NodeHierarchyTest, GetSceneIsNullWithoutASceneAtTheRoot)
{
    Node* root = make<RecordingNode>("root");
    Node* child = make<RecordingNode>("child");
    root->addChild(child);
    // Neither the root itself nor a node below it may report a scene, since the top of this tree
    // is a plain recording node.
    EXPECT_EQ(root->getScene(), nullptr);
    EXPECT_EQ(child->getScene(), nullptr);
}

TEST_F(NodeHierarchyTest, UserObjectIsRetainedAndReleased)
{
    Node* node = make<RecordingNode>("n");
    Node* first = make<RecordingNode>("o1");
    Node* second = make<RecordingNode>("o2");
    node->setUserObject(first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // Replacing the object has to release the old one and retain the new one: first goes from 2
    // back to 1 while second goes from 1 to 2. Setting null later only releases.
    node->setUserObject(second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    EXPECT_EQ(node->getUserObject(), second);
    node->setUserObject(nullptr);
    EXPECT_EQ(second->getReferenceCount(), 1u);
}

// ---- ordering ---------------------------------------------------------------------

TEST_F(NodeHierarchyTest, ChildrenKeepInsertionOrderUntilSorted)
{
    Node* parent = make<RecordingNode>("p");
    // Added in the order 2, -1, 0, which is neither ascending nor descending, so the sorted order
    // -1, 0, 2 cannot come about by leaving or reversing the list.
    parent->addChild(make<RecordingNode>("z2"), 2);
    parent->addChild(make<RecordingNode>("z-1"), -1);
    parent->addChild(make<RecordingNode>("z0"), 0);
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string> {"z2", "z-1", "z0"}));

    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string> {"z-1", "z0", "z2"}));
}

TEST_F(NodeHierarchyTest, SortIsStableForEqualZOrdersAcrossManyChildren)
{
    // Enough children for the sort to take its non-trivial paths.
    Node* parent = make<RecordingNode>("p");
    std::vector<std::string> expectedLow, expectedHigh;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "n" + std::to_string(i);
        // As 7 leaves the remainder 1 when divided by 3, z is 1 exactly when i is a multiple of 3:
        // 14 of the 40 children (0, 3, up to 39) get 1 and the other 26 get 0. The two groups are
        // interleaved, so the sort really has to move nodes.
        const int z = (i * 7) % 3 == 0 ? 1 : 0;
        parent->addChild(make<RecordingNode>(name), z);
        (z == 0 ? expectedLow : expectedHigh).push_back(name);
    }
    parent->sortAllChildren();
    // Both lists were filled in insertion order, so joining them gives the one valid result: all
    // of Z 0, then all of Z 1, each group still in order of arrival.
    std::vector<std::string> expected = expectedLow;
    expected.insert(expected.end(), expectedHigh.begin(), expectedHigh.end());
    EXPECT_EQ(namesOf(parent->getChildren()), expected);
}

TEST_F(NodeHierarchyTest, ReorderToASiblingsZPutsTheChildAfterIt)
{
    Node* parent = make<RecordingNode>("p");
    Node* c = make<RecordingNode>("c");
    Node* d = make<RecordingNode>("d");
    parent->addChild(c, 0);
    parent->addChild(d, 5);
    parent->sortAllChildren();

    // The reorder also gives c a new order of arrival. It was added before d, so with its old
    // arrival the tie at Z 5 would put it first; with the new one it sorts behind d.
    parent->reorderChild(c, 5);
    EXPECT_EQ(c->getLocalZOrder(), 5);
    // Nothing moves until the next sort.
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string> {"c", "d"}));
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string> {"d", "c"}));

    // setLocalZOrder goes through the parent's reorder; the same value changes nothing.
    const int arrival = d->getOrderOfArrival();
    // If the unchanged value were not caught early, d would get a fresh arrival here and jump
    // behind c at the next sort, although nothing about it had changed.
    d->setLocalZOrder(5);
    EXPECT_EQ(d->getOrderOfArrival(), arrival);
    d->setLocalZOrder(6);
    EXPECT_GT(d->getOrderOfArrival(), c->getOrderOfArrival());
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string> {"c", "d"}));
}

// ---- look-up ------------------------------------------------------------------------

TEST_F(NodeHierarchyTest, GetChildByTagAndNameReturnTheFirstInCurrentOrder)
{
    Node* parent = make<RecordingNode>("p");
    Node* late = make<RecordingNode>("twin");
    Node* early = make<RecordingNode>("twin");
    late->setTag(9);
    early->setTag(9);
    // late is added first but has the higher Z, so it leads the list until the sort and follows
    // early afterwards. The tag 9 set above survives the name form of addChild, so the look-up by
    // tag can be checked on the same pair.
    parent->addChild(late, 1, "twin");
    parent->addChild(early, 0, "twin");

    EXPECT_EQ(parent->getChildByName("twin"), late);
    EXPECT_EQ(parent->getChildByTag(9), late);
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildByName("twin"), early);
    EXPECT_EQ(parent->getChildByTag(9), early);

    // A look-up by name needs the whole name; the start of "twin" is not enough.
    EXPECT_EQ(parent->getChildByName("tw"), nullptr);
    EXPECT_EQ(parent->getChildByName(""), nullptr);
    EXPECT_EQ(parent->getChildByTag(10), nullptr);
}

// root
//  +- a             (1)
//  |   +- b         (2)
//  |   +- abc       (3)
//  +- abc           (4)
//  |   +- b         (5)
//  +- item3         (6)
//  +- item31        (7)
//  +- x-y           (8)
//      +- abc       (9)
class NodeSearchTest : public NodeHierarchyTest
{
protected:
    void SetUp() override
    {
        // Names repeat in this tree (three nodes are called abc and two are called b), but each
        // tag from 1 to 9 is used once. A list of tags therefore says exactly which nodes were
        // found.
        root = make<RecordingNode>("root");
        Node* a = add(root, "a", 1);
        add(a, "b", 2);
        add(a, "abc", 3);
        Node* abc = add(root, "abc", 4);
        add(abc, "b", 5);
        add(root, "item3", 6);
        add(root, "item31", 7);
        Node* xy = add(root, "x-y", 8);
        add(xy, "abc", 9);
    }

    // Every node is added with Z 0, so siblings stay in the order of creation and the expected
    // search order can be read off the drawing. The node is returned so that a caller can hang
    // children under it.
    Node* add(Node* parent, const std::string& name, int tag)
    {
        Node* node = make<RecordingNode>(name);
        node->setTag(tag);
        parent->addChild(node, 0, name);
        return node;
    }

    // Returns the tags in the order in which the callback was called. With stopAfter 0 the
    // callback never asks to stop. The hit is stored before the count is compared, so with
    // stopAfter 2 the second hit makes 2 >= 2 true and ends the search with both tags kept.
    std::vector<int> find(const std::string& pattern, int stopAfter = 0)
    {
        std::vector<int> found;
        root->enumerateChildren(pattern, [&](Node* node) {
            found.push_back(node->getTag());
            return stopAfter > 0 && static_cast<int>(found.size()) >= stopAfter;
        });
        return found;
    }

    Node* root = nullptr;
};

TEST_F(NodeSearchTest, PatternsMatchWholeNamesLevelByLevel)
{
    struct Case
    {
        const char* pattern;
        // Compared as a whole, so a hit in the wrong order, a node reported twice or one too many
        // fails the case.
        std::vector<int> tags;
    };
    const Case cases[] = {
        {"abc", {4}},
        {"//abc", {4, 3, 9}}, // this node's children first, then depth first
        {"a/b", {2}},
        {"abc/..", {3}}, // abc under any alphanumerically named child: not under x-y
        {"//b", {2, 5}},
        {"item[0-9]", {6}}, // whole-name match: not item31
        {"item[0-9]+", {6, 7}},
        {".", {1}},
        {"x-y/abc", {9}},
        {"//", {}}, // too short to be recursive: a plain pattern
        {"//..", {}}, // both rules at once leave nothing of the name
        {"nobody", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(c.pattern), c.tags) << "pattern " << c.pattern;
}

TEST_F(NodeSearchTest, CallbackReturningTrueStopsTheSearch)
{
    // The full result is 4, 3, 9. Stopping at 4 ends the search among root's own children.
    // Stopping at 3 happens inside the subtree of a, so the stop has to be passed up through the
    // recursion or 9 would still be found.
    EXPECT_EQ(find("//abc", 1), std::vector<int> {4});
    EXPECT_EQ(find("//abc", 2), (std::vector<int> {4, 3}));
    // Both item3 and item31 match this pattern, so the single hit shows that the loop over one
    // level's children stops as well.
    EXPECT_EQ(find("item.*", 1), std::vector<int> {6});
}

TEST_F(NodeSearchTest, InvalidPatternsMatchNothingAndDoNotThrow)
{
    // Each pattern holds a malformed regular expression, met at different points: in a plain
    // pattern, in a recursive one, or, as in "a/[", only one level down after the first part has
    // matched a.
    for (const char* pattern : {"[", "a/[", "//(", "item(", "*", "a/("}) {
        std::vector<int> found;
        // found stays empty if the call throws, so the check for emptiness alone would pass; the
        // exception has to be tested separately.
        EXPECT_NO_THROW(found = find(pattern)) << pattern;
        EXPECT_TRUE(found.empty()) << pattern;
    }
    // An empty callable is not called.
    EXPECT_NO_THROW(root->enumerateChildren("abc", std::function<bool(Node*)>()));
}

// ---- visit --------------------------------------------------------------------------

TEST_F(NodeHierarchyTest, VisitDrawsNegativeChildrenThenSelfThenTheRest)
{
    EventLog log;
    Node* parent = make<RecordingNode>("p", &log);
    // Z 0 counts with the nodes drawn after the parent, and the two children with Z 0 keep their
    // order of arrival. minus1 is added between them, and nothing here sorts, so the visit itself
    // must sort before it draws.
    parent->addChild(make<RecordingNode>("first0", &log), 0);
    parent->addChild(make<RecordingNode>("minus1", &log), -1);
    parent->addChild(make<RecordingNode>("second0", &log), 0);

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (EventLog {"minus1:draw", "p:draw", "first0:draw", "second0:draw"}));
}

TEST_F(NodeHierarchyTest, VisitLoadsTheModelViewStackAndRestoresIt)
{
    Director* director = Director::getInstance();
    auto* parent = make<RecordingNode>("p");
    auto* child = make<RecordingNode>("c");
    parent->setPosition(10, 20);
    child->setPosition(1, 2);
    parent->addChild(child);

    const Mat4 outer = test::translation(100, 0);
    // The Director is shared, so the test works on a pushed copy of the stack's top. The pop at
    // the end takes it off again and leaves the stack as it was found.
    director->pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, outer);
    parent->visit(nullptr, outer, 0);

    // The parent adds (10, 20) to the outer (100, 0), giving (110, 20), and the child adds (1, 2)
    // to that, giving (111, 22). The transform passed on and the top of the stack have to agree
    // for both nodes.
    EXPECT_TRUE(test::matricesNear(parent->lastTransform, test::translation(110, 20)));
    EXPECT_TRUE(test::matricesNear(parent->stackTopAtDraw, test::translation(110, 20)));
    EXPECT_TRUE(test::matricesNear(child->lastTransform, test::translation(111, 22)));
    EXPECT_TRUE(test::matricesNear(child->stackTopAtDraw, test::translation(111, 22)));
    // Shows that the visits of both nodes popped as often as they pushed; a missing pop would
    // leave a node's matrix on top.
    EXPECT_TRUE(test::matricesNear(director->getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW), outer));
    director->popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

TEST_F(NodeHierarchyTest, VisitFlagsCarryChangesDownAndAreConsumed)
{
    auto* parent = make<RecordingNode>("p");
    auto* child = make<RecordingNode>("c");
    parent->addChild(child);

    // New nodes start with their transform and content size marked.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(parent->lastFlags, Node::VISIT_TRANSFORM_DIRTY | Node::VISIT_CONTENT_SIZE_DIRTY);
    EXPECT_EQ(child->lastFlags, Node::VISIT_TRANSFORM_DIRTY | Node::VISIT_CONTENT_SIZE_DIRTY);

    // Nothing changed since the first visit, so flags of 0 prove that it cleared the marks it
    // used. Otherwise every frame would recompute every matrix.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(parent->lastFlags, 0u);
    EXPECT_EQ(child->lastFlags, 0u);

    // A change of the parent dirties the whole subtree; one of the child only the child.
    parent->setPosition(5, 0);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(parent->lastFlags, Node::VISIT_TRANSFORM_DIRTY);
    EXPECT_EQ(child->lastFlags, Node::VISIT_TRANSFORM_DIRTY);
    // The child's own position was never set, so its matrix can only have moved to (5, 0) because
    // the parent's flag forced a new computation.
    EXPECT_TRUE(test::matricesNear(child->modelView(), test::translation(5, 0)));

    // A new content size marks the transform too, hence both flags on the child. Flags travel only
    // downwards, so the parent reports 0.
    child->setContentSize(Size(3, 4));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(parent->lastFlags, 0u);
    EXPECT_EQ(child->lastFlags, Node::VISIT_TRANSFORM_DIRTY | Node::VISIT_CONTENT_SIZE_DIRTY);

    // The same position again marks nothing.
    parent->setPosition(5, 0);
    EXPECT_FALSE(parent->transformChanged());
}

TEST_F(NodeHierarchyTest, InvisibleNodeSkipsItsWholeSubtree)
{
    EventLog log;
    Node* parent = make<RecordingNode>("p", &log);
    Node* hidden = make<RecordingNode>("hidden", &log);
    hidden->addChild(make<RecordingNode>("grandchild", &log));
    parent->addChild(hidden);
    // The grandchild itself stays visible; it is missing from the log only because the visit turns
    // back at its hidden parent.
    hidden->setVisible(false);

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, EventLog {"p:draw"});

    hidden->setVisible(true);
    log.clear();
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (EventLog {"p:draw", "hidden:draw", "grandchild:draw"}));
}

// Takes its flag in the constructor, so make can build a camera ready to be matched against the
// nodes' masks.
class TestCamera : public Camera
{
public:
    explicit TestCamera(unsigned short flag) { setCameraFlag(flag); }
};

TEST_F(NodeHierarchyTest, CameraMaskDecidesDrawingButChildrenAreStillVisited)
{
    EventLog log;
    auto* parent = make<RecordingNode>("p", &log);
    auto* seen = make<RecordingNode>("seen", &log);
    auto* unseen = make<RecordingNode>("unseen", &log);
    parent->addChild(seen);
    parent->addChild(unseen);
    parent->setCameraMask(2, true);
    EXPECT_EQ(seen->getCameraMask(), 2);
    // With false the mask stays on this node, so the children keep the 2 they were just given
    // until unseen gets its 4. Against the camera's flag 2 the masks give 1 & 2 = 0 for the
    // parent, 2 & 2 = 2 for seen and 4 & 2 = 0 for unseen, so one node is drawn.
    parent->setCameraMask(1, false);
    unseen->setCameraMask(4, false);

    auto* camera = make<TestCamera>(2);
    Camera::setVisitingCamera(camera);
    parent->setPosition(3, 0);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // The visiting camera is static state. It has to be reset here, or the second visit below and
    // later tests would still be filtered by it.
    Camera::setVisitingCamera(nullptr);

    EXPECT_EQ(log, EventLog {"seen:draw"});
    // The unseen parent's matrix was not refreshed, and its marks wait for a later pass.
    EXPECT_TRUE(parent->transformChanged());
    // The parent was moved to (3, 0), but its matrix still holds the old value, and the child
    // builds on that.
    EXPECT_TRUE(test::matricesNear(seen->lastTransform, Mat4::IDENTITY));

    // Without a visiting camera every node is drawn.
    log.clear();
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (EventLog {"p:draw", "seen:draw", "unseen:draw"}));
    // The marks left by the first pass are used now, so the move to (3, 0) takes effect without
    // being set again.
    EXPECT_TRUE(test::matricesNear(parent->lastTransform, test::translation(3, 0)));
}

TEST_F(NodeHierarchyTest, NormalizedPositionIsDerivedFromTheParentSizeAtTheVisit)
{
    auto* parent = make<RecordingNode>("p");
    auto* child = make<RecordingNode>("c");
    parent->setContentSize(Size(200, 100));
    parent->addChild(child);
    // Stored as fractions of the parent's size: 0.5 x 200 = 100 and 0.25 x 100 = 25 once the visit
    // works them out.
    child->setNormalizedPosition(Vec2(0.5f, 0.25f));
    EXPECT_EQ(child->getPosition(), Vec2::ZERO); // nothing until the visit

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(100, 25));
    EXPECT_TRUE(test::matricesNear(child->lastTransform, test::translation(100, 25)));

    // A new parent size reaches the child through the content-size flag.
    parent->setContentSize(Size(40, 40));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // 0.5 x 40 = 20 and 0.25 x 40 = 10. The child was not touched in between, so only the parent's
    // flag can have caused this.
    EXPECT_EQ(child->getPosition(), Vec2(20, 10));

    // A plain position ends the normalized one.
    child->setPosition(1, 1);
    // If the fractions were still in force, this size would move the child to (40, 20) at the next
    // visit.
    parent->setContentSize(Size(80, 80));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(1, 1));
}

TEST_F(NodeHierarchyTest, NormalizedPositionWithoutAParentWaits)
{
    auto* node = make<RecordingNode>("n");
    node->setNormalizedPosition(Vec2(0.5f, 0.5f));
    // The visit has no parent size to work with and must keep the request pending. If it were
    // dropped here, the later add would leave the node at zero instead of at (5, 10), which is
    // half of 10 by 20.
    node->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);

    auto* parent = make<RecordingNode>("p");
    parent->setContentSize(Size(10, 20));
    parent->addChild(node);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->getPosition(), Vec2(5, 10));
}

TEST_F(NodeHierarchyTest, GlobalZOrderAndDescription)
{
    Node* node = make<RecordingNode>("n");
    node->setGlobalZOrder(2.5f);
    EXPECT_EQ(node->getGlobalZOrder(), 2.5f);
    node->setTag(17);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 17");
    Node* plain = Node::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTag(), -1);
    EXPECT_EQ(plain->getReferenceCount(), 1u); // owned by the pool
}

} // namespace
} // namespace kite
