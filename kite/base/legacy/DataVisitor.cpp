#include "kite/base/legacy/DataVisitor.h"

#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktBool.h"
#include "kite/base/legacy/ktDictionary.h"
#include "kite/base/legacy/ktDouble.h"
#include "kite/base/legacy/ktFloat.h"
#include "kite/base/legacy/ktInteger.h"
#include "kite/base/legacy/ktString.h"

namespace kite {

DataVisitor::~DataVisitor() {}

void DataVisitor::visit(const __Bool* p) { visitObject(p); }
void DataVisitor::visit(const __Integer* p) { visitObject(p); }
void DataVisitor::visit(const __Float* p) { visitObject(p); }
void DataVisitor::visit(const __Double* p) { visitObject(p); }
void DataVisitor::visit(const __String* p) { visitObject(p); }
void DataVisitor::visit(const __Array* p) { visitObject(p); }
void DataVisitor::visit(const __Dictionary* p) { visitObject(p); }

// Each legacy class's double dispatch lives here, beside the fallbacks, so the
// classes need only the visitor's declaration and the visitor unit alone
// includes both sides.
void __Bool::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
void __Integer::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
void __Float::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
void __Double::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
void __String::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
void __Array::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
void __Dictionary::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

} // namespace kite
