// Text fields and the input method: what reaches the delegate, what it may refuse, the
// placeholder, and attaching and detaching the keyboard.
#include <string>
#include <vector>
#include "EngineTestSupport.h"

using namespace cocos2d;
using testsupport::backspace;
using testsupport::nullBackend;
using testsupport::typeText;

namespace {

// Logs what the field offers and answers from flags. In these callbacks true means refuse, so with
// the default flags every change is accepted.
class Recorder : public CCTextFieldDelegate {
public:
    bool onTextFieldAttachWithIME(CCTextFieldTTF*) override { return refuseAttach; }
    bool onTextFieldDetachWithIME(CCTextFieldTTF*) override { return refuseDetach; }
    bool onTextFieldInsertText(CCTextFieldTTF*, const char* text, int nLen) override {
        // Takes exactly nLen bytes instead of relying on a terminator. Logging happens before the
        // answer, so refused text is in the list too.
        inserted.push_back(std::string(text, (size_t)nLen));
        // A line break has its own flag, so a test can refuse the text and accept the break, or
        // the other way round.
        return std::string(text, (size_t)nLen) == "\n" ? refuseLineBreak : refuseInsert;
    }
    bool onTextFieldDeleteBackward(CCTextFieldTTF*, const char* delText, int nLen) override {
        deleted.push_back(std::string(delText, (size_t)nLen));
        return refuseDelete;
    }
    bool refuseAttach = false, refuseDetach = false, refuseInsert = false, refuseLineBreak = false,
         refuseDelete = false;
    std::vector<std::string> inserted, deleted;
};

class TextFieldTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        field = CCTextFieldTTF::textFieldWithPlaceHolder("名字", "Arial", 24);
        field->setDelegate(&recorder);
        scene->addChild(field);
        // The tick drains the autorelease pool. The test that destroys the field relies on this:
        // with a pool reference left, its release would not be the last.
        testsupport::tick(0);  // the scene holds the only reference
    }
    void TearDown() override {
        // The dispatcher is shared by all tests, so an attached field has to let go here. The
        // delegate is asked during this call and must still be alive and not refusing. A test that
        // destroys the field sets the pointer to null first.
        if (field) field->detachWithIME();
        EngineTest::TearDown();
    }
    // What the label shows: the text, or the placeholder while the text is empty.
    std::string shown() { return field->CCLabelTTF::getString(); }
    bool attached() { return CCIMEDispatcher::sharedDispatcher()->attachedDelegate() == field; }

    Recorder recorder;
    CCScene* scene = nullptr;
    CCTextFieldTTF* field = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(TextFieldTest, AttachingOpensTheKeyboardAndTextArrivesOnlyWhileAttached) {
    EXPECT_EQ(shown(), "名字");
    typeText("x");  // not attached: nothing happens
    EXPECT_TRUE(recorder.inserted.empty());

    ASSERT_TRUE(field->attachWithIME());
    EXPECT_TRUE(attached());
    EXPECT_TRUE(nullBackend()->textInputActive);
    typeText("ab");
    typeText("中");
    // The three kinds of read-out agree once there is text: the field's string, the label's string
    // and the count. The count is in characters: the text is 5 bytes in UTF-8 but counts as 3.
    EXPECT_STREQ(field->getString(), "ab中");
    EXPECT_EQ(shown(), "ab中");
    EXPECT_EQ(field->getCharCount(), 3);
    // Each typeText call arrives as one insertion, so "ab" is a single entry and not two.
    EXPECT_EQ(recorder.inserted, (Strings{"ab", "中"}));

    EXPECT_TRUE(field->detachWithIME());
    EXPECT_FALSE(nullBackend()->textInputActive);
    typeText("c");
    EXPECT_STREQ(field->getString(), "ab中");
}

// Layers that move for the keyboard hear it show and hide.
class KeyboardListener : public CCIMEDelegate {
public:
    // The keyboard callbacks write their names into one list, so a test can check their order as
    // well as their number.
    void keyboardWillShow(CCIMEKeyboardNotificationInfo&) override { events.push_back("willShow"); }
    void keyboardDidShow(CCIMEKeyboardNotificationInfo&) override { events.push_back("didShow"); }
    void keyboardWillHide(CCIMEKeyboardNotificationInfo&) override { events.push_back("willHide"); }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo&) override { events.push_back("didHide"); }
    std::vector<std::string> events;
};

TEST_F(TextFieldTest, OtherDelegatesHearTheKeyboardShowAndHide) {
    // Nothing here registers the listener with the dispatcher; being constructed as a
    // CCIMEDelegate has to be enough. It must exist before the field attaches, or it would miss
    // the first events.
    KeyboardListener listener;
    ASSERT_TRUE(field->attachWithIME());
    ASSERT_TRUE(field->detachWithIME());
    EXPECT_EQ(listener.events, (Strings{"willShow", "didShow", "willHide", "didHide"}));
}

TEST_F(TextFieldTest, TheDelegateCanRefuseAttachingAndDetaching) {
    recorder.refuseAttach = true;
    EXPECT_FALSE(field->attachWithIME());
    EXPECT_FALSE(attached());
    // A refused attach must stop before the backend is told, so text input stays off.
    EXPECT_FALSE(nullBackend()->textInputActive);

    recorder.refuseAttach = false;
    recorder.refuseDetach = true;
    EXPECT_TRUE(field->attachWithIME());
    EXPECT_FALSE(field->detachWithIME());
    EXPECT_TRUE(attached());
    // Lifted again so that the detach in TearDown succeeds and the shared dispatcher is left
    // without this field.
    recorder.refuseDetach = false;
}

TEST_F(TextFieldTest, ALineBreakComesAloneAfterTheTextBeforeItAndDetachesUnlessRefused) {
    struct Case {
        const char* what;
        bool refuseInsert, refuseLineBreak;
        std::string text;
        bool attachedAfter;
    };
    // The text and the line break are refused independently: refusing the text empties the result,
    // whereas the attachment depends on the answer to the break alone.
    const std::vector<Case> cases = {
        {"accepted", false, false, "abc", false},
        {"line break refused", false, true, "abc", true},
        {"text refused, line break accepted", true, false, "", false},
        {"both refused", true, true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left behind. A refused break also leaves the field
        // attached, so attachWithIME below must succeed on a field that is already attached.
        field->setString("");
        recorder.inserted.clear();
        recorder.refuseInsert = c.refuseInsert;
        recorder.refuseLineBreak = c.refuseLineBreak;
        ASSERT_TRUE(field->attachWithIME());
        typeText("abc\ndef");
        // "def" is missing in all four cases: what follows the break is dropped even when the
        // break is refused and the field stays attached.
        EXPECT_EQ(recorder.inserted, (Strings{"abc", "\n"}));
        EXPECT_EQ(field->getString(), c.text);
        EXPECT_EQ(attached(), c.attachedAfter);
        EXPECT_EQ(nullBackend()->textInputActive, c.attachedAfter);
    }
}

TEST_F(TextFieldTest, BackspaceOffersTheWholeLastCharacterAndShowsThePlaceholderWhenEmpty) {
    field->attachWithIME();
    typeText("a中");
    recorder.refuseDelete = true;
    backspace();
    // The character is 3 bytes in UTF-8 and is offered in one piece, so a delegate does not see
    // half of it. Refusing leaves the text as it was.
    EXPECT_EQ(recorder.deleted, (Strings{"中"}));
    EXPECT_STREQ(field->getString(), "a中");

    recorder.refuseDelete = false;
    backspace();
    EXPECT_STREQ(field->getString(), "a");
    backspace();
    // The refused attempt was logged as well, hence the same character twice before "a".
    EXPECT_EQ(recorder.deleted, (Strings{"中", "中", "a"}));
    EXPECT_STREQ(field->getString(), "");
    // The field's own string is empty while the label has gone back to the placeholder, so the two
    // read-outs differ here.
    EXPECT_EQ(shown(), "名字");
    backspace();  // nothing left: nothing offered
    EXPECT_EQ(recorder.deleted.size(), 3u);
}

TEST_F(TextFieldTest, DeletionAppliesToTheTextAsItWasWhenTheDelegateChangesIt) {
    // A delegate that rewrites the field while deciding (as masking fields do).
    class Clearing : public CCTextFieldDelegate {
    public:
        bool onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char*, int) override {
            sender->setString("");
            return false;
        }
    } clearing;
    // This delegate is local to the test, so it has to be replaced before the test ends: TearDown
    // detaches the field, and that asks the delegate.
    field->setDelegate(&clearing);
    field->setString("abc");
    field->attachWithIME();
    backspace();
    // The result comes from "abc" as it stood before the delegate was asked, less its last
    // character. Working from the cleared string would give an empty text.
    EXPECT_STREQ(field->getString(), "ab");
    // A malformed tail (continuation bytes only) is removed whole, without reading past it.
    field->setDelegate(&recorder);
    // Neither byte can start a UTF-8 character, so a search backwards for a lead byte must stop at
    // the start of the string; both bytes then count as the one character offered.
    field->setString("\x80\x80");
    backspace();
    EXPECT_EQ(recorder.deleted, (Strings{"\x80\x80"}));
    EXPECT_STREQ(field->getString(), "");
}

TEST_F(TextFieldTest, PlaceholderChangesShowOnlyWhileEmpty) {
    field->setPlaceHolder("请输入");
    EXPECT_EQ(shown(), "请输入");
    field->setString("12");
    // The new placeholder is stored at once but must not replace the text on the label, which goes
    // on showing "12".
    field->setPlaceHolder("other");
    EXPECT_EQ(shown(), "12");
    EXPECT_STREQ(field->getPlaceHolder(), "other");
    field->setColorSpaceHolder(ccc3(1, 2, 3));
    EXPECT_TRUE(ccc3BEqual(field->getColorSpaceHolder(), ccc3(1, 2, 3)));
}

TEST_F(TextFieldTest, ADestroyedFieldLetsGoOfTheKeyboard) {
    field->attachWithIME();
    // Keeps the field alive through its removal, which separates two events: leaving the scene
    // does not detach the keyboard, whereas destruction does.
    field->retain();
    field->removeFromParent();
    EXPECT_TRUE(attached());
    CCTextFieldTTF* gone = field;
    // Cleared before the release so that TearDown, which tests this pointer, doesn't touch the
    // freed field.
    field = nullptr;
    gone->release();
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->attachedDelegate(), nullptr);
    EXPECT_FALSE(nullBackend()->textInputActive);
    // Input after the field's end has no receiver and must be dropped without reaching the freed
    // object.
    typeText("still fine");
    backspace();
}

TEST_F(TextFieldTest, AttachingAnotherFieldTakesTheKeyboardOver) {
    CCTextFieldTTF* other = CCTextFieldTTF::textFieldWithPlaceHolder("", "Arial", 20);
    scene->addChild(other);
    field->attachWithIME();
    EXPECT_TRUE(other->attachWithIME());
    // The first field is pushed out without a detach call of its own, and the text typed next goes
    // to the second field alone.
    EXPECT_FALSE(attached());
    typeText("z");
    EXPECT_STREQ(other->getString(), "z");
    EXPECT_STREQ(field->getString(), "");
    // TearDown detaches the fixture's field only, so this one has to give up the keyboard here.
    other->detachWithIME();
}

}  // namespace
