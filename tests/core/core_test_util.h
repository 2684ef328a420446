// Fixtures for the application-core tests: a fresh writable folder and resource folder per
// test, the message box's and the overlays' sprite frames, and a "restart" that forgets
// everything a new process would not know.
#pragma once

#include <zlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "EngineTestSupport.h"
#include "GlobalUnits.h"
#include "SimpleAudioEngine.h"
#include "cocos2d.h"

namespace coretest {

// Replaces an existing file. The assertion ends only this helper, so after a failed open the
// calling test is marked as failed but runs on.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that cannot be opened and an empty file both give an empty string, so a caller cannot
// tell them apart by the result.
inline std::string ReadBytes(const std::string& path) {
    std::string data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return data;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, n);
    std::fclose(f);
    return data;
}

// Appends the low 32 bits with the highest byte first, as PNG stores its numbers: 600 becomes 00
// 00 02 58. The mask matters where unsigned long has 64 bits.
inline void PutBe32(std::string& s, unsigned long v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A PNG holding only its header: the null backend reads the size and nothing more.
inline std::string PngHeader(unsigned long w, unsigned long h) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr = "IHDR";
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    // The length is given because the last three bytes are zero; without it the string would end
    // after the second byte.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    // The length field counts the data alone, 4 + 4 + 5 = 13 bytes, while the checksum below
    // covers the type name as well. That is why "IHDR" is already part of the string but not of
    // the 13.
    PutBe32(png, 13);
    png += ihdr;
    PutBe32(png, crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size())));
    // The closing chunk has no data, so its length is 0 and its checksum covers just the name.
    PutBe32(png, 0);
    png += "IEND";
    PutBe32(png, crc32(0, reinterpret_cast<const Bytef*>("IEND"), 4));
    return png;
}

struct Frame {
    const char* name;
    int w, h;
};

// A sprite sheet (format 2) whose frames are laid out side by side.
inline std::string SheetPlist(const std::string& texture, const Frame* frames, int count) {
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key><dict>";
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const Frame& f = frames[i];
        // The same size serves as frame, source rectangle and source size, with a zero offset: the
        // frames count as untrimmed, and a sprite made from one measures exactly w by h.
        const std::string size = "{" + std::to_string(f.w) + "," + std::to_string(f.h) + "}";
        body += "<key>" + std::string(f.name) + "</key><dict><key>frame</key><string>{{" + std::to_string(x) +
                ",0}," + size + "}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                "<key>sourceColorRect</key><string>{{0,0}," + size + "}</string><key>sourceSize</key><string>" +
                size + "</string></dict>";
        // Each frame starts where the one before it ends. In the message box's sheet the
        // background takes 0 to 600, the three faces follow from 600 to 900, and the four buttons
        // end at 1380, within the 2048 of the picture.
        x += f.w;
    }
    body += "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>" +
            texture + "</string><key>size</key><string>{2048,512}</string></dict></dict></plist>";
    return body;
}

// Sizes of the message box's pictures in the test resources.
constexpr int kAlertBackWidth = 600;
constexpr int kAlertBackHeight = 300;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 50;

inline void SetEnv(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

// Fresh folders, caches and engine for every test; the resource folder holds the message
// box's sheet, the overlays' frames ("hall.plist") and a "buttonMusic.mp3".
class CoreTest : public testsupport::EngineTest {
protected:
    // The order matters: the old environment is saved before it is overwritten, the files are
    // written before anything can look for them, and Restart() drops what was cached under the
    // previous folders before the engine starts.
    void SetUp() override {
        char writable[] = "/tmp/hall-core-w-XXXXXX";
        char resources[] = "/tmp/hall-core-r-XXXXXX";
        // mkdtemp() writes the chosen name over the X's, which is why the templates are local
        // arrays and not pointers to literals.
        ASSERT_NE(mkdtemp(writable), nullptr);
        ASSERT_NE(mkdtemp(resources), nullptr);
        // The closing slash is part of the stored path, since file names are simply appended to it
        // here and in the tests.
        m_writable = std::string(writable) + "/";
        m_resources = std::string(resources) + "/";
        m_oldWritable = Getenv("HALL_WRITABLE_PATH");
        m_oldResources = Getenv("HALL_RESOURCES");
        SetEnv("HALL_WRITABLE_PATH", m_writable);
        SetEnv("HALL_RESOURCES", m_resources);

        const Frame alert[] = {{"AlertMessageLayerBack.png", kAlertBackWidth, kAlertBackHeight},
                               {"AlertMessageLayer_Face_0.png", 100, 100},
                               {"AlertMessageLayer_Face_1.png", 100, 100},
                               {"AlertMessageLayer_Face_2.png", 100, 100},
                               {"AlertMessageLayerConfirm1.png", kButtonWidth, kButtonHeight},
                               {"AlertMessageLayerConfirm2.png", kButtonWidth, kButtonHeight},
                               {"AlertMessageLayerCancel1.png", kButtonWidth, kButtonHeight},
                               {"AlertMessageLayerCancel2.png", kButtonWidth, kButtonHeight}};
        WriteBytes(m_resources + "AlertMessageLayer.plist", SheetPlist("AlertMessageLayer.png", alert, 8));
        WriteBytes(m_resources + "AlertMessageLayer.png", PngHeader(2048, 512));
        const Frame hall[] = {{"net_connect_bg.png", 400, 200}, {"net_connect_bigring.png", 150, 150}};
        WriteBytes(m_resources + "hall.plist", SheetPlist("hall.png", hall, 2));
        WriteBytes(m_resources + "hall.png", PngHeader(1024, 256));
        WriteBytes(m_resources + "buttonMusic.mp3", "ID3");

        Restart();
        testsupport::EngineTest::SetUp();
        // Loaded once the engine is up, because it fills the shared frame cache. The message box's
        // sheet is only written to disk above and not loaded here.
        cocos2d::CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("hall.plist");
    }

    // The engine stops first, while its folders still exist. Sprite frames are dropped before the
    // textures they refer to, and the file utilities only after the environment is restored, so
    // that the next instance cannot pick up this test's folders. Deleting the folders comes last.
    void TearDown() override {
        testsupport::EngineTest::TearDown();
        CocosDenshion::SimpleAudioEngine::end();
        cocos2d::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        cocos2d::CCTextureCache::purgeSharedTextureCache();
        cocos2d::CCUserDefault::purgeSharedUserDefault();
        Restore("HALL_WRITABLE_PATH", m_oldWritable);
        Restore("HALL_RESOURCES", m_oldResources);
        cocos2d::CCFileUtils::purgeFileUtils();
        ASSERT_EQ(std::system(("rm -rf '" + m_writable + "' '" + m_resources + "'").c_str()), 0);
    }

    // What a new process starts with: settings read again from the file, the folders
    // looked up again, and the global state's stored lists empty.
    static void Restart() {
        // Static and free of side effects on the folders, so a test can also call it halfway to
        // check what survives in the files. Only the members named below are reset; other global
        // state keeps its value.
        cocos2d::CCUserDefault::purgeSharedUserDefault();
        cocos2d::CCFileUtils::purgeFileUtils();
        GlobalUnits& g = g_GlobalUnits;
        g.m_vecAccount.clear();
        g.m_vecBuyRecord.clear();
        g.m_vecPhoneStatus.clear();
        g.m_vecInviteItem.clear();
        g.m_vecNotice.clear();
        // Start-up tests rely on this value being true, as they check that launching the
        // application clears it.
        g.m_bSingleMode = true;
        g.m_UserData = tagSelfUserData();
    }

    std::string WritablePath(const std::string& name) const { return m_writable + name; }

    std::string m_writable, m_resources;

private:
    // Remembers whether the variable was set at all, as an empty value and a missing variable must
    // be restored differently.
    struct Saved {
        bool set = false;
        std::string value;
    };
    // Copies the text at once, because the pointer from getenv() may not survive the SetEnv()
    // calls that follow.
    static Saved Getenv(const char* name) {
        Saved s;
        if (const char* v = std::getenv(name)) {
            s.set = true;
            s.value = v;
        }
        return s;
    }
    // Puts back the saved value, or removes the variable if it did not exist before the test.
    static void Restore(const char* name, const Saved& s) {
        if (s.set)
            setenv(name, s.value.c_str(), 1);
        else
            unsetenv(name);
    }
    Saved m_oldWritable, m_oldResources;
};

}  // namespace coretest
