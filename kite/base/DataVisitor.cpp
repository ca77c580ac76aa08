/*
 * Sends each typed visit on to visitObject, without testing the pointer for null, so that one
 * method supplies the shared handling for booleans, numbers, strings, arrays and dictionaries; the
 * elements of a container are not walked here.
 */
#include "kite/base/DataVisitor.h"

#include "kite/base/ktArray.h"
#include "kite/base/ktBool.h"
#include "kite/base/ktDictionary.h"
#include "kite/base/ktDouble.h"
#include "kite/base/ktFloat.h"
#include "kite/base/ktInteger.h"
#include "kite/base/ktString.h"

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
