#pragma once
// The compiled form of a particle or material script, read by the
// translators: objects (a class keyword, an optional name, header values and
// a body), properties (a keyword and its values) and atoms (one value).
// A node owns its children and values.

#include <cstdint>
#include <list>
#include <string>

namespace kite {

class Ref;

enum class FxAbstractNodeType
{
    Unknown = 0,
    Atom = 1,
    Object = 2,
    Property = 3,
};

class FxAbstractNode;
using FxAbstractNodeList = std::list<FxAbstractNode*>;

class FxAbstractNode
{
public:
    explicit FxAbstractNode(FxAbstractNode* parentNode);
    virtual ~FxAbstractNode() {}
    FxAbstractNode(const FxAbstractNode&) = delete;
    FxAbstractNode& operator=(const FxAbstractNode&) = delete;

    // A deep copy with the same parent pointer; its lists are copied too.
    virtual FxAbstractNode* clone() const = 0;
    // The class keyword of an object, the name of a property, an atom's value.
    virtual std::string getValue() const = 0;

    std::string file;
    uint32_t line = 0;
    FxAbstractNodeType type = FxAbstractNodeType::Unknown;
    FxAbstractNode* parent = nullptr;
    // The object a translator made from this node, for the translators of
    // its children; not owned.
    Ref* context = nullptr;
};

class FxAtomAbstractNode : public FxAbstractNode
{
public:
    explicit FxAtomAbstractNode(FxAbstractNode* parentNode);

    FxAbstractNode* clone() const override;
    std::string getValue() const override;

    std::string value;
};

class FxPropertyAbstractNode : public FxAbstractNode
{
public:
    explicit FxPropertyAbstractNode(FxAbstractNode* parentNode);
    ~FxPropertyAbstractNode() override;

    FxAbstractNode* clone() const override;
    std::string getValue() const override;

    std::string name;
    FxAbstractNodeList values;
};

class FxObjectAbstractNode : public FxAbstractNode
{
public:
    explicit FxObjectAbstractNode(FxAbstractNode* parentNode);
    ~FxObjectAbstractNode() override;

    FxAbstractNode* clone() const override;
    std::string getValue() const override;

    std::string name; // empty when the header has none
    std::string cls; // the class keyword: "system", "technique", "emitter" ...
    FxAbstractNodeList children;
    FxAbstractNodeList values; // the header's atoms after the name
};

} // namespace kite
