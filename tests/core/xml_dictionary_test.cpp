// The XML dictionary reader: records of a flat data file by name, one record or an array of
// records, and bad files refused without harm.
#include <gtest/gtest.h>

#include <string>

#include "HXmlParse.h"
#include "core_test_util.h"

using namespace cocos2d;
using coretest::CoreTest;

namespace {

// Declared ahead because DumpRecord and Dump call each other for nested values.
std::string Dump(CCObject* pObject);

std::string DumpRecord(CCDictionary* pRecord) {
    std::string s = "{";
    // The keys come in byte order, so capitals sort before small letters and MoveSpeed stands
    // before id in the expected texts.
    for (const auto& kv : pRecord->m_elements) {
        // The text already holds the opening brace, so a length above 1 means that an entry
        // precedes this one.
        if (s.size() > 1) s += ",";
        s += kv.first + "=" + Dump(kv.second);
    }
    return s + "}";
}

// A text form of a result: keys in order, arrays in brackets.
std::string Dump(CCObject* pObject) {
    if (CCString* pString = dynamic_cast<CCString*>(pObject)) return pString->m_sString;
    if (CCDictionary* pDict = dynamic_cast<CCDictionary*>(pObject)) return DumpRecord(pDict);
    if (CCArray* pArray = dynamic_cast<CCArray*>(pObject)) {
        std::string s = "[";
        for (unsigned int i = 0; i < pArray->count(); ++i) s += (i ? "," : "") + Dump(pArray->objectAtIndex(i));
        return s + "]";
    }
    // Marks null or an unexpected type, so a wrong result shows up as a differing text instead of
    // a crash.
    return "?";
}

// The top level gets no braces and uses semicolons, which keeps it apart from the records inside.
// An empty result gives an empty text.
std::string DumpResult(CCDictionary* pResult) {
    std::string s;
    for (const auto& kv : pResult->m_elements) s += (s.empty() ? "" : ";") + kv.first + "=" + Dump(kv.second);
    return s;
}

class XmlDictionaryTest : public CoreTest {
protected:
    HXmlParse* Read(const std::string& strXml) {
        // Each call overwrites the same file, so a test that reads several texts depends on the
        // reader loading it afresh.
        coretest::WriteBytes(m_resources + "data.xml", strXml);
        return HXmlParse::create("data.xml", false);
    }
};

TEST_F(XmlDictionaryTest, RecordsAreStoredByNameAsOneRecordOrAnArray) {
    struct Case {
        const char* xml;
        const char* result;
    };
    // A name found once is stored as a dictionary and a repeated one as an array, so callers have
    // to handle both types. Attributes and child elements end up as the same kind of key, while
    // attributes of the root and loose text are dropped.
    const Case cases[] = {
        {"<data><fish id=\"1\"/><fish id=\"2\"/></data>", "fish=[{id=1},{id=2}]"},
        {"<data><fish id=\"1\"/></data>", "fish={id=1}"},
        {"<data><fish><id>7</id><MoveSpeed>3</MoveSpeed></fish></data>", "fish={MoveSpeed=3,id=7}"},
        {"<data><a x=\"1\"/><b y=\"1\"/><b y=\"2\"/></data>", "a={x=1};b=[{y=1},{y=2}]"},
        {"<data version=\"3\"><a x=\"1\" x2=\"&lt;2&gt;\"/></data>", "a={x=1,x2=<2>}"},
        {"<data></data>", ""},
        {"<data/>", ""},
        {"<data>\n  <fish>\n    <id>7</id>\n    <MoveSpeed>3</MoveSpeed>\n  </fish>\n</data>\n",
         "fish={MoveSpeed=3,id=7}"},
        {"<data>text before <a x=\"1\"/></data>", "a={x=1}"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- fish -->\n<data><fish id=\"1\" SprName=\"鱼\"/></data>",
         "fish={SprName=鱼,id=1}"},
        // Three in a row, then another name: all three stay.
        {"<data><b y=\"1\"/><b y=\"2\"/><b y=\"3\"/><a x=\"1\"/></data>", "a={x=1};b=[{y=1},{y=2},{y=3}]"},
        // Records of one name with another in between: gathered into one array.
        {"<data><a x=\"1\"/><b y=\"1\"/><a x=\"2\"/></data>", "a=[{x=1},{x=2}];b={y=1}"},
        {"<data><a x=\"1\"/><b y=\"1\"/><b y=\"2\"/><a x=\"2\"/><a x=\"3\"/></data>",
         "a=[{x=1},{x=2},{x=3}];b=[{y=1},{y=2}]"},
    };
    for (const Case& c : cases) {
        HXmlParse* pReader = Read(c.xml);
        ASSERT_NE(pReader, nullptr) << c.xml;
        // Even a root without records must come with a dictionary, so callers can look up names
        // without a null check on it.
        ASSERT_NE(pReader->m_pDictionary, nullptr);
        EXPECT_EQ(DumpResult(pReader->m_pDictionary), c.result) << c.xml;
    }
}

TEST_F(XmlDictionaryTest, FishDataKeysReadAsStrings) {
    HXmlParse* pReader = Read(
        "<FishData>"
        "<fish id=\"0\" AnimPlayspeed=\"0.1\" MoveSpeed=\"2.5\" SprName=\"fish_0\" AnimName=\"fish0_%02d.png\" "
        "AnimCount=\"12\" DeadAnimName=\"fish0_d%02d.png\" DeadAnimCount=\"4\"/>"
        "<fish id=\"1\" AnimPlayspeed=\"0.2\" MoveSpeed=\"3\" SprName=\"fish_1\" AnimName=\"a\" AnimCount=\"8\" "
        "DeadAnimName=\"d\" DeadAnimCount=\"2\"/>"
        "</FishData>");
    ASSERT_NE(pReader, nullptr);
    CCArray* pFish = dynamic_cast<CCArray*>(pReader->m_pDictionary->objectForKey("fish"));
    ASSERT_NE(pFish, nullptr);
    ASSERT_EQ(pFish->count(), 2u);
    CCDictionary* pFirst = dynamic_cast<CCDictionary*>(pFish->objectAtIndex(0));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->count(), 8u);
    // Values are kept as strings and turned into numbers only when read, so the data file's text
    // is not altered on loading.
    EXPECT_EQ(pFirst->valueForKey("AnimCount")->intValue(), 12);
    EXPECT_FLOAT_EQ(pFirst->valueForKey("MoveSpeed")->floatValue(), 2.5f);
    EXPECT_STREQ(pFirst->valueForKey("DeadAnimName")->getCString(), "fish0_d%02d.png");

    // The caller keeps the result past the frame.
    CCDictionary* pKept = pReader->m_pDictionary;
    // Retained before the tick, because the end of the frame can free the reader and with it the
    // reader's hold on the dictionary.
    pKept->retain();
    testsupport::tick(0);
    // Nine characters are enough to show that the content survived: AnimCount sorts first among
    // the keys.
    EXPECT_EQ(DumpResult(pKept).substr(0, 9), "fish=[{An");
    pKept->release();
}

TEST_F(XmlDictionaryTest, BadFilesAreRefused) {
    EXPECT_EQ(HXmlParse::create("no-such-file.xml", false), nullptr);
    EXPECT_EQ(HXmlParse::create(nullptr, false), nullptr);
    const char* const bad[] = {
        "",
        "<data><fish id=\"1\"/>",      // truncated
        "<data><fish id=\"1></data>",  // broken attribute
        "<data></fish>",               // mismatched
        "<a/><b/>",                    // two roots
        "just text",
        "<data><fish id=\"1\" id=\"2\"/></data>",  // repeated attribute
        "\x89PNG\r\n\x1a\n",
    };
    // An empty file is refused with null, unlike an empty root such as <data/>, which gives a
    // reader with an empty dictionary.
    for (const char* xml : bad) EXPECT_EQ(Read(xml), nullptr) << xml;
}

TEST_F(XmlDictionaryTest, HostileFilesAreReadOrRefusedWithoutHarm) {
    // Nesting far deeper than any data file: refused (or read) without exhausting the stack.
    std::string deep;
    // Opening and closing tags match, so the text is well formed and only its depth of 100000 is
    // unusual.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    HXmlParse* pDeep = Read("<data>" + deep + "</data>");
    if (pDeep != nullptr) {
        // Either outcome is accepted, but a reader that took the file can hold at most one name,
        // since the root has a single child.
        EXPECT_LE(pDeep->m_pDictionary->count(), 1u);
    }

    // A huge attribute and many records.
    const std::string big(4 << 20, 'x');
    HXmlParse* pBig = Read("<data><fish id=\"" + big + "\"/></data>");
    ASSERT_NE(pBig, nullptr);
    // The dump adds ten characters to the 4194304 of the value: nine for "fish={id=" and one for
    // the closing brace.
    EXPECT_EQ(DumpResult(pBig->m_pDictionary).size(), big.size() + 10);
    std::string many = "<data>";
    // All records share one name, so they go through the path that adds to an existing array 20000
    // times.
    for (int i = 0; i < 20000; ++i) many += "<f i=\"" + std::to_string(i) + "\"/>";
    HXmlParse* pMany = Read(many + "</data>");
    ASSERT_NE(pMany, nullptr);
    CCArray* pArray = dynamic_cast<CCArray*>(pMany->m_pDictionary->objectForKey("f"));
    ASSERT_NE(pArray, nullptr);
    EXPECT_EQ(pArray->count(), 20000u);
}

TEST_F(XmlDictionaryTest, ATrueRootFlagStoresNothingButIsSafe) {
    coretest::WriteBytes(m_resources + "data.xml", "<fish id=\"1\"><id>7</id></fish>");
    HXmlParse* pReader = HXmlParse::create("data.xml", true);
    ASSERT_NE(pReader, nullptr);
    // The file holds both an attribute and a child element, yet with the flag set neither is
    // stored. The caller gets a usable reader and an empty dictionary, not null.
    EXPECT_EQ(pReader->m_pDictionary->count(), 0u);
}

}  // namespace
