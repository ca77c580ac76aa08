#pragma once
// A visitor over the legacy value objects.

namespace kite {

class Ref;
class __Bool;
class __Integer;
class __Float;
class __Double;
class __String;
class __Array;
class __Dictionary;

// The legacy objects call the `visit` of their own class from
// `acceptVisitor` (defined in DataVisitor.cpp). A visitor overrides the typed visits it cares about; the
// others fall back to `visitObject`, which the legacy objects never call
// themselves.
class DataVisitor
{
public:
    virtual ~DataVisitor();

    virtual void visitObject(const Ref* p) = 0;

    virtual void visit(const __Bool* p);
    virtual void visit(const __Integer* p);
    virtual void visit(const __Float* p);
    virtual void visit(const __Double* p);
    virtual void visit(const __String* p);
    virtual void visit(const __Array* p);
    virtual void visit(const __Dictionary* p);
};

} // namespace kite
