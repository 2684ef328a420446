// A SAX-style XML reader: the document is parsed whole (tinyxml2), then its elements and
// texts are reported to the delegator in document order.
#pragma once
#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCSAXDelegator {
public:
    virtual ~CCSAXDelegator() {}
    // atts holds name, value, name, value, ... and ends with a null entry.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // A text (entities already replaced); s is NUL-terminated at s[len].
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class CCSAXParser {
public:
    CCSAXParser() {}
    // Only UTF-8 documents are read; always true.
    bool init(const char* pszEncoding);
    void setDelegator(CCSAXDelegator* pDelegator) { m_pDelegator = pDelegator; }
    // Reads the file (resolved through the search paths) and reports it. False, with no
    // event at all, when the file can't be read or isn't well-formed XML (elements nested
    // deeper than the parser allows included).
    bool parse(const char* pszFile);
    bool parse(const char* pXMLData, unsigned int uDataLength);

private:
    CCSAXDelegator* m_pDelegator = nullptr;
};

NS_CC_END
