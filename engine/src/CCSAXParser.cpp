/*
 * Parses a whole XML document into a tinyxml2 tree, then walks the tree and reports it to the
 * delegate as start, text and end calls in document order. Because the tree is complete and
 * checked first, a malformed document causes no delegate calls at all.
 */
#include "CCSAXParser.h"
#include <cstring>
#include <string>
#include <vector>
#include <tinyxml2.h>
#include "CCFileUtils.h"

NS_CC_BEGIN

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;
using tinyxml2::XMLText;

bool CCSAXParser::init(const char* pszEncoding) {
    (void)pszEncoding;
    return true;
}

bool CCSAXParser::parse(const char* pszFile) {
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(pszFile, "rb", &size);
    if (!data) {
        CCLog("SAX parser: cannot read %s", pszFile ? pszFile : "(null)");
        return false;
    }
    // A larger size would lose its high bits in the cast, and only a part of the data would be
    // parsed.
    bool ok = size > 0xFFFFFFFFul ? false : parse((const char*)data, (unsigned int)size);
    delete[] data;
    return ok;
}

bool CCSAXParser::parse(const char* pXMLData, unsigned int uDataLength) {
    if (!pXMLData || uDataLength == 0) return false;
    // The parser refuses elements nested deeper than its fixed limit, so neither parsing
    // nor freeing the tree can exhaust the stack; the walk below uses no recursion.
    XMLDocument doc;
    if (doc.Parse(pXMLData, uDataLength) != tinyxml2::XML_SUCCESS) {
        CCLog("SAX parser: %s", doc.ErrorStr());
        return false;
    }
    // One root element, and no text outside it.
    int roots = 0;
    for (const XMLNode* n = doc.FirstChild(); n; n = n->NextSibling()) {
        if (n->ToElement()) ++roots;
        // Setting 2 makes the check below fail whether the text stands before or after the root.
        if (n->ToText()) roots = 2;
    }
    if (roots != 1) {
        CCLog("SAX parser: the document needs exactly one root element");
        return false;
    }
    // Without a delegate the result still tells whether the document is well formed.
    if (!m_pDelegator) return true;

    std::vector<const char*> atts;
    auto start = [&](const XMLElement* e) {
        // Names and values alternate up to a null: x="1" y="2" becomes x, 1, y, 2, null. The
        // strings belong to doc, so they last only until parse() returns.
        atts.clear();
        for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
            atts.push_back(a->Name());
            atts.push_back(a->Value());
        }
        atts.push_back(nullptr);
        m_pDelegator->startElement(this, e->Name(), atts.data());
    };

    const XMLNode* node = doc.FirstChild();
    while (node) {
        if (const XMLElement* e = node->ToElement()) {
            start(e);
            // An element with children gets its end call later, when the climb below leaves its
            // last child.
            if (e->FirstChild()) {
                node = e->FirstChild();
                continue;
            }
            m_pDelegator->endElement(this, e->Name());
        } else if (const XMLText* t = node->ToText()) {
            const char* s = t->Value();
            m_pDelegator->textHandler(this, s, (int)strlen(s));
        }
        // Climb to the next sibling, closing each element left behind.
        while (node && !node->NextSibling()) {
            node = node->Parent();
            // The document is a node but not an element, so the climb must stop here before
            // ToElement() gives null.
            if (node == &doc) node = nullptr;
            else if (node) m_pDelegator->endElement(this, node->ToElement()->Name());
        }
        if (node) node = node->NextSibling();
    }
    return true;
}

NS_CC_END
