#pragma once
// kite::SAXParser: event-style XML reading. The whole document is parsed into
// a tinyxml2 tree first; the tree is then walked depth first in document
// order and every element start, element end and text node becomes a call on
// the delegate. A document that does not parse produces no calls at all.

#include <cstddef>
#include <string>

#include <tinyxml2.h>

namespace kite {

// Implemented by the classes that read XML through a SAXParser. The context
// passed to every call is the parser itself; the strings belong to the parsed
// document and are valid only during the call.
class SAXDelegator
{
public:
    virtual ~SAXDelegator() {}

    // atts: attribute names and values in document order (name, value, name,
    // value, ...) followed by a null entry; only the null entry when the
    // element has no attributes.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // s: the text with entities replaced (character data sections included);
    // len: its length in bytes. s is zero-terminated as well.
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class SAXParser
{
public:
    SAXParser();
    ~SAXParser();

    // The encoding is not looked at (documents are read as UTF-8); true.
    bool init(const char* encoding);

    // Must be set before parse.
    void setDelegator(SAXDelegator* delegator);

    // Parses dataLength bytes (no terminator needed) and reports the tree to
    // the delegate. False, with no delegate call, when the bytes are not a
    // well-formed document (empty input included) or no delegate is set.
    bool parse(const char* xmlData, size_t dataLength);

    // Reads the whole file through FileUtils (so the name is resolved through
    // the search paths) and parses it; false for a missing or empty file.
    bool parse(const std::string& filename);

    // Used by the walk to reach the delegate.
    void startElement(void* ctx, const char* name, const char** atts);
    void endElement(void* ctx, const char* name);
    void textHandler(void* ctx, const char* s, int len);

private:
    SAXDelegator* _delegator;
};

// The visitor of one walk: turns what tinyxml2 visits into the parser's
// delegate calls. Declarations, comments and unknown constructs report
// nothing; every visit asks the walk to go on, except for a text too long to
// report, which ends it.
class XmlSaxHander : public tinyxml2::XMLVisitor
{
public:
    explicit XmlSaxHander(SAXParser* parser)
        : _parser(parser)
    {}
    ~XmlSaxHander() override {}

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement& element) override;
    bool Visit(const tinyxml2::XMLText& text) override;
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _parser;
};

} // namespace kite
