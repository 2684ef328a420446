#include "HXmlParse.h"

USING_NS_CC;

HXmlParse::HXmlParse(bool bRootSeen)
    : m_bRootSeen(bRootSeen), m_pDictionary(nullptr), m_pItem(nullptr), m_bNewItem(true) {}

HXmlParse::~HXmlParse() {
    CC_SAFE_RELEASE(m_pItem);
    CC_SAFE_RELEASE(m_pDictionary);
}

HXmlParse* HXmlParse::create(const char* pszFile, bool bRootSeen) {
    HXmlParse* pReader = new HXmlParse(bRootSeen);
    if (!pReader->Parse(pszFile)) {
        delete pReader;
        return nullptr;
    }
    pReader->autorelease();
    return pReader;
}

bool HXmlParse::Parse(const char* pszFile) {
    if (pszFile == nullptr) return false;
    return Run(pszFile, nullptr, 0);
}

bool HXmlParse::ParseData(const char* pData, unsigned int nLength) { return Run(nullptr, pData, nLength); }

bool HXmlParse::Run(const char* pszFile, const char* pData, unsigned int nLength) {
    // The reader keeps its result and current record alive itself, so nothing it points to
    // can go away with an autorelease pool while it lives.
    CC_SAFE_RELEASE(m_pDictionary);
    m_pDictionary = CCDictionary::create();
    m_pDictionary->retain();

    CCSAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    if (pszFile != nullptr) {
        const std::string strPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(pszFile);
        return parser.parse(strPath.c_str());
    }
    return parser.parse(pData, nLength);
}

void HXmlParse::SetItem(CCDictionary* pItem) {
    CC_SAFE_RETAIN(pItem);
    CC_SAFE_RELEASE(m_pItem);
    m_pItem = pItem;
}

void HXmlParse::StoreRecord(const std::string& strName, CCDictionary* pRecord) {
    CCObject* pStored = m_pDictionary->objectForKey(strName);
    if (pStored == nullptr) {
        m_pDictionary->setObject(pRecord, strName);
        return;
    }
    if (CCArray* pArray = dynamic_cast<CCArray*>(pStored)) {
        pArray->addObject(pRecord);
        return;
    }
    // A single record of this name is there already (records of the name that do not follow
    // each other): both go into an array.
    CCArray* pArray = CCArray::create();
    pArray->addObject(pStored);
    pArray->addObject(pRecord);
    m_pDictionary->setObject(pArray, strName);
}

void HXmlParse::startElement(void* pContext, const char* pszName, const char** ppAtts) {
    m_sStartName = pszName ? pszName : "";
    if (!m_bRootSeen) {
        // The root element; its attributes are not kept.
        m_bRootSeen = true;
        m_sRootName = m_sStartName;
        return;
    }
    if (m_bNewItem) {
        m_bNewItem = false;
        m_sItemName = m_sStartName;
        if (m_pItem != nullptr) {
            if (m_sStartName == m_sEndName && m_pDictionary->objectForKey(m_sStartName) == nullptr) {
                // The second of consecutive records of one name: the entry becomes an array.
                CCArray* pArray = CCArray::create();
                pArray->addObject(m_pItem);
                m_pDictionary->setObject(pArray, m_sStartName);
            } else {
                StoreRecord(m_sEndName, m_pItem);
            }
        }
        SetItem(CCDictionary::create());
    }
    if (m_pItem == nullptr || ppAtts == nullptr) return;
    for (const char** pp = ppAtts; pp[0] != nullptr && pp[1] != nullptr; pp += 2)
        m_pItem->setObject(CCString::create(pp[1]), pp[0]);
}

void HXmlParse::endElement(void* pContext, const char* pszName) {
    m_sEndName = pszName ? pszName : "";
    if (!m_sRootName.empty() && m_sEndName == m_sRootName) {
        m_bRootSeen = false;
        m_sRootName.clear();
        m_bNewItem = true;
        if (m_pItem != nullptr) {
            StoreRecord(m_sItemName, m_pItem);
            // Stored once: a later root in the same reader starts without a previous record.
            SetItem(nullptr);
        }
        return;
    }
    if (m_sEndName == m_sItemName) m_bNewItem = true;
}

void HXmlParse::textHandler(void* pContext, const char* pszText, int nLen) {
    m_sText.assign(pszText ? pszText : "", pszText && nLen > 0 ? static_cast<std::size_t>(nLen) : 0);
    if (!m_sRootName.empty() && m_pItem != nullptr) m_pItem->setObject(CCString::create(m_sText), m_sStartName);
}
