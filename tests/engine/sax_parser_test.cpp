/*
 * Checks the SAX parser through the events it sends: a recording delegator turns each callback
 * into a line of text, and the tests compare those lines with the ones expected. Documents come in
 * from memory or from a file, and the delegator is set before parsing. A refused document must
 * leave no event at all, so a caller gets either the whole document or nothing, even when the
 * mistake is at its end.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include "CCFileUtils.h"
#include "CCSAXParser.h"

using namespace cocos2d;

namespace {

// Writes each event as a line: "<name a=1 b=2", "'text'", ">name".
class Recorder : public CCSAXDelegator {
public:
    // Both lists grow by one entry per callback, so equal indexes speak of the same event.
    std::vector<std::string> events;
    std::vector<void*> contexts;
    void startElement(void* ctx, const char* name, const char** atts) override {
        std::string e = std::string("<") + name;
        // atts alternates names and values and ends with a null in a name's place, hence the step
        // of two.
        for (int i = 0; atts[i]; i += 2) e += std::string(" ") + atts[i] + "=" + atts[i + 1];
        events.push_back(e);
        contexts.push_back(ctx);
    }
    void endElement(void* ctx, const char* name) override {
        events.push_back(std::string(">") + name);
        contexts.push_back(ctx);
    }
    void textHandler(void* ctx, const char* s, int len) override {
        // The text has to end in a zero right after its len bytes, for delegators that read it as
        // a C string.
        EXPECT_EQ(s[len], 0);
        events.push_back("'" + std::string(s, (size_t)len) + "'");
        contexts.push_back(ctx);
    }
};

// Passes the size along with the data, so zero bytes inside the text reach the parser.
bool parseText(const std::string& xml, Recorder* rec) {
    CCSAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(rec);
    return parser.parse(xml.data(), (unsigned int)xml.size());
}

TEST(SAXParser, ReportsElementsAttributesAndTextsInDocumentOrder) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- fish of the theme -->\n"
        "<root version=\"2\">\n"
        "  <fish id=\"1\" SprName=\"a&amp;b &lt;c&gt;\"/>\n"
        "  <fish id=\"2\">\n"
        "    <id>7</id>\n"
        "    <name>鲨鱼 &#x41;</name>\n"
        "    <raw><![CDATA[<not & parsed>]]></raw>\n"
        "  </fish>\n"
        "  <empty></empty>\n"
        "</root>\n";
    Recorder rec;
    CCSAXParser parser;
    parser.setDelegator(&rec);
    ASSERT_TRUE(parser.parse(xml.data(), (unsigned int)xml.size()));
    // The declaration, the comment and the blanks between elements give no event, and neither does
    // the empty text of <empty>. Entities are decoded in attributes and texts, while CDATA comes
    // through as written.
    const std::vector<std::string> expected = {
        "<root version=2",
        "<fish id=1 SprName=a&b <c>", ">fish",
        "<fish id=2",
        "<id", "'7'", ">id",
        "<name", "'鲨鱼 A'", ">name",
        "<raw", "'<not & parsed>'", ">raw",
        ">fish",
        "<empty", ">empty",
        ">root",
    };
    EXPECT_EQ(rec.events, expected);
    for (void* ctx : rec.contexts) EXPECT_EQ(ctx, &parser);
}

TEST(SAXParser, ParsesFilesThroughTheSearchPaths) {
    std::string dir = CCFileUtils::sharedFileUtils()->getWritablePath();
    std::string path = dir + "sax_test.xml";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("<r><a x=\"1\">t</a></r>", f);
    fclose(f);

    Recorder rec;
    CCSAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&rec);
    EXPECT_TRUE(parser.parse(path.c_str()));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"<r", "<a x=1", "'t'", ">a", ">r"}));

    // Forgets the good file's events, so that the last check speaks for the two failed calls
    // alone.
    rec.events.clear();
    EXPECT_FALSE(parser.parse((dir + "no_such_file.xml").c_str()));
    EXPECT_FALSE(parser.parse("no/such/file.xml"));
    EXPECT_TRUE(rec.events.empty());
    unlink(path.c_str());
}

TEST(SAXParser, RefusesMalformedDocumentsWithoutAnyEvent) {
    // The last two entries give their length, as a plain literal would end at its first zero byte.
    const std::vector<std::string> bad = {
        "",
        "   \n",
        "just text",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<a x=1/>",
        "<a x=\"1/>",
        "text<a/>",
        "<a/><b/>",
        "</a>",
        "<a><!-- unterminated </a>",
        std::string("<a>\0</a>", 8),
        std::string("\xff\xfe<\x00a\x00>\x00", 8),
    };
    for (const std::string& xml : bad) {
        Recorder rec;
        EXPECT_FALSE(parseText(xml, &rec)) << xml;
        EXPECT_TRUE(rec.events.empty()) << xml;
    }
}

TEST(SAXParser, DeepNestingIsRefusedNotOverflowed) {
    // nested(2) is <a><a></a></a>. Each opening tag takes three characters, so the first 3 * depth
    // of them are the opening tags alone.
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<a>";
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s;
    };
    Recorder ok;
    ASSERT_TRUE(parseText(nested(50), &ok));
    ASSERT_EQ(ok.events.size(), 100u);
    EXPECT_EQ(ok.events[49], "<a");
    EXPECT_EQ(ok.events[50], ">a");

    // A parser that calls itself for each level could run out of stack at 200000, so depth has to
    // be refused before that.
    for (int depth : {1000, 200000}) {
        Recorder rec;
        EXPECT_FALSE(parseText(nested(depth), &rec)) << depth;
        EXPECT_TRUE(rec.events.empty());
        // Unclosed, too.
        EXPECT_FALSE(parseText(nested(depth).substr(0, 3 * (size_t)depth), &rec)) << depth;
    }
}

// The verdict is the same with nobody listening, and null data is refused even when a length comes
// with it.
TEST(SAXParser, ParsingWithoutADelegatorOnlyChecks) {
    CCSAXParser parser;
    const char xml[] = "<a><b/></a>";
    EXPECT_TRUE(parser.parse(xml, (unsigned int)strlen(xml)));
    EXPECT_FALSE(parser.parse("<a>", 3));
    EXPECT_FALSE(parser.parse(nullptr, 10));
}

}  // namespace
