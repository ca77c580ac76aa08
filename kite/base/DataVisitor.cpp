#include "base/DataVisitor.h"

#include "base/ktArray.h"
#include "base/ktBool.h"
#include "base/ktDictionary.h"
#include "base/ktDouble.h"
#include "base/ktFloat.h"
#include "base/ktInteger.h"
#include "base/ktString.h"

namespace kite {

DataVisitor::~DataVisitor() {}

void DataVisitor::visit(const __Bool* p) { visitObject(p); }
void DataVisitor::visit(const __Integer* p) { visitObject(p); }
void DataVisitor::visit(const __Float* p) { visitObject(p); }
void DataVisitor::visit(const __Double* p) { visitObject(p); }
void DataVisitor::visit(const __String* p) { visitObject(p); }
void DataVisitor::visit(const __Array* p) { visitObject(p); }
void DataVisitor::visit(const __Dictionary* p) { visitObject(p); }

} // namespace kite
