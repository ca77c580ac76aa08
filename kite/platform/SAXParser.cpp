/*
 * Reads XML from a file or from memory and replays it as calls on a delegate. The file overload
 * loads the bytes and hands them to the memory overload, which builds the tree and sends a visitor
 * through it. The visitor calls back into the parser, which forwards to the delegate set
 * beforehand.
 */
#include "kite/platform/SAXParser.h"

#include <climits>
#include <cstring>
#include <vector>

#include "kite/base/Data.h"
#include "kite/base/Log.h"
#include "kite/platform/FileUtils.h"

namespace kite {

bool XmlSaxHander::VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute)
{
    // Holds borrowed pointers only: x="1" y="2" becomes x, 1, y, 2, null. The array dies when this
    // call returns.
    std::vector<const char*> atts;
    for (const tinyxml2::XMLAttribute* attrib = firstAttribute; attrib; attrib = attrib->Next()) {
        atts.push_back(attrib->Name());
        atts.push_back(attrib->Value());
    }
    atts.push_back(nullptr);
    _parser->startElement(_parser, element.Value(), atts.data());
    return true;
}

bool XmlSaxHander::VisitExit(const tinyxml2::XMLElement& element)
{
    _parser->endElement(_parser, element.Value());
    return true;
}

bool XmlSaxHander::Visit(const tinyxml2::XMLText& text)
{
    const char* s = text.Value();
    size_t len = strlen(s);
    // The delegate takes an int length; a longer text cannot be reported
    // faithfully, so the walk stops and the parse fails.
    if (len > static_cast<size_t>(INT_MAX))
        return false;
    // The length counts bytes, so a two-byte UTF-8 character adds 2. The check above keeps the
    // cast from losing bits.
    _parser->textHandler(_parser, s, static_cast<int>(len));
    return true;
}

SAXParser::SAXParser()
    : _delegator(nullptr)
{}

SAXParser::~SAXParser() {}

bool SAXParser::init(const char* encoding)
{
    return true;
}

// The pointer is borrowed and never deleted here, so the delegate must outlive the parse, and must
// not be cleared from within a callback.
void SAXParser::setDelegator(SAXDelegator* delegator)
{
    _delegator = delegator;
}

bool SAXParser::parse(const char* xmlData, size_t dataLength)
{
    // The forwarding methods below use the delegate unchecked and rely on this test.
    if (!_delegator || !xmlData)
        return false;
    // The first argument turns entity translation on; the second keeps runs of spaces inside text
    // from being collapsed.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // A malformed document is refused as a whole: the delegate never sees
    // the events of a tree that stops part way.
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        log("SAXParser: %s", document.ErrorStr());
        return false;
    }
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

bool SAXParser::parse(const std::string& filename)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils)
        return false;
    Data data = fileUtils->getDataFromFile(filename);
    if (data.isNull())
        return false;
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

void SAXParser::startElement(void* ctx, const char* name, const char** atts)
{
    _delegator->startElement(ctx, name, atts);
}

void SAXParser::endElement(void* ctx, const char* name)
{
    _delegator->endElement(ctx, name);
}

void SAXParser::textHandler(void* ctx, const char* s, int len)
{
    _delegator->textHandler(ctx, s, len);
}

} // namespace kite
