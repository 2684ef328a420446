// Reads a flat XML data file into engine collections: every element directly inside the root
// is a record (a dictionary of strings: its attributes and the texts of the elements inside
// it), stored under the record's element name; several records of one name are stored as an
// array of records, in document order.
#pragma once

#include <string>

#include "cocos2d.h"

class HXmlParse : public cocos2d::CCObject, public cocos2d::CCSAXDelegator {
public:
    // Reads the file (found through the search paths). bRootSeen is normally false. Null
    // when the file can't be read or isn't well-formed XML. The result m_pDictionary is
    // autoreleased: keep it (retain) before the frame ends.
    static HXmlParse* create(const char* pszFile, bool bRootSeen);
    ~HXmlParse() override;

    bool Parse(const char* pszFile);
    // The same for a document in memory.
    bool ParseData(const char* pData, unsigned int nLength);

    void startElement(void* pContext, const char* pszName, const char** ppAtts) override;
    void endElement(void* pContext, const char* pszName) override;
    void textHandler(void* pContext, const char* pszText, int nLen) override;

    std::string m_sRootName;
    bool m_bRootSeen;
    // Record name -> record (CCDictionary of CCString) or array of records (CCArray).
    cocos2d::CCDictionary* m_pDictionary;
    std::string m_sStartName;
    std::string m_sEndName;
    std::string m_sText;
    std::string m_sItemName;
    cocos2d::CCDictionary* m_pItem;
    bool m_bNewItem;

private:
    explicit HXmlParse(bool bRootSeen);
    // A fresh result, then the parser's events.
    bool Run(const char* pszFile, const char* pData, unsigned int nLength);
    // Adds a record under its name: the first is stored as it is, later ones turn the entry
    // into an array of records.
    void StoreRecord(const std::string& strName, cocos2d::CCDictionary* pRecord);
    void SetItem(cocos2d::CCDictionary* pItem);
};
