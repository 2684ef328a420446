/*
 * Provides the client's shared helpers: text and date formatting, URL and Base64 coding, label
 * fitting, picture buttons, sprite sheets and stored strings. The sheet functions share a count of
 * users for each sheet, so a load needs a matching unload, and the sheet leaves the caches with
 * the last one. The stored-string functions pass their values through the Base64 pair. Functions
 * that write to a char pointer rely on the caller to provide enough room.
 */
#include "CommonFunction.h"

#include <sys/time.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>

#include "CCDirector.h"
#include "CCLabelTTF.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "CCTextureCache.h"
#include "CCUserDefault.h"

USING_NS_CC;

namespace {

// The Base64 alphabet; a character's value is its index.
constexpr char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of an alphabet character, or -1.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Locale-independent classes: bytes of 0x80 and above are never letters or space.
bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// pszOut needs 27 bytes at most: a sign, 19 digits, 6 commas and the terminator for INT64_MIN.
void FormatThousands(int64 lAmount, char* pszOut) {
    // Work on the magnitude as unsigned so that INT64_MIN has one too.
    const bool bNegative = lAmount < 0;
    const std::uint64_t uMagnitude =
        bNegative ? (0 - static_cast<std::uint64_t>(lAmount)) : static_cast<std::uint64_t>(lAmount);

    char szDigits[24];
    const int nDigits = std::snprintf(szDigits, sizeof(szDigits), "%" PRIu64, uMagnitude);

    int nOut = 0;
    if (bNegative) pszOut[nOut++] = '-';
    for (int i = 0; i < nDigits; ++i) {
        // A comma goes wherever a multiple of three digits remains. For 1234567 that is before i =
        // 1 and i = 4, giving 1,234,567; i > 0 keeps 123456 from starting with one.
        if (i > 0 && (nDigits - i) % 3 == 0) pszOut[nOut++] = ',';
        pszOut[nOut++] = szDigits[i];
    }
    pszOut[nOut] = '\0';
}

// pszOut must hold 32 bytes. Month and day are not padded, hours and minutes are, as in 2024-3-5
// 09:07. The result is the length written, or 0 with an empty text when the time cannot be
// converted.
int FormatDateTime(char* pszOut, std::time_t tSeconds) {
    struct tm local;
    if (localtime_r(&tSeconds, &local) == nullptr) {
        pszOut[0] = '\0';
        return 0;
    }
    const int n = std::snprintf(pszOut, 32, "%d-%d-%d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                                local.tm_mday, local.tm_hour, local.tm_min);
    // snprintf reports the length it wanted, not what fitted, so a cut text is reported as 31.
    return n < 0 ? 0 : (n > 31 ? 31 : n);
}

int FormatDateTime(char* pszOut) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return FormatDateTime(pszOut, static_cast<std::time_t>(now.tv_sec));
}

std::string UrlEncode(const char* pszText) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string strResult;
    if (pszText == nullptr) return strResult;
    // Bytes are read as unsigned; a negative char would give a wrong index into kHex below. For
    // example "a b/" becomes a+b%2F, and a multi-byte UTF-8 character yields one escape per byte.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszText); *p != 0; ++p) {
        if (IsAsciiAlnum(*p)) {
            strResult += static_cast<char>(*p);
        } else if (IsAsciiSpace(*p)) {
            strResult += '+';
        } else {
            strResult += '%';
            strResult += kHex[*p >> 4];
            strResult += kHex[*p & 0x0F];
        }
    }
    return strResult;
}

// Works in place, three bytes to four characters: Man becomes TWFu, Ma becomes TWE= and M becomes
// TQ==.
void Base64Encode(std::string& strData) {
    const unsigned char* pIn = reinterpret_cast<const unsigned char*>(strData.data());
    const size_t nLen = strData.size();
    std::string strResult;
    strResult.reserve((nLen + 2) / 3 * 4);

    size_t i = 0;
    // Written as i + 3 <= nLen because nLen - 3 would wrap around for inputs shorter than three
    // bytes.
    for (; i + 3 <= nLen; i += 3) {
        const unsigned int n = (pIn[i] << 16) | (pIn[i + 1] << 8) | pIn[i + 2];
        strResult += kBase64Chars[(n >> 18) & 0x3F];
        strResult += kBase64Chars[(n >> 12) & 0x3F];
        strResult += kBase64Chars[(n >> 6) & 0x3F];
        strResult += kBase64Chars[n & 0x3F];
    }
    const size_t nRest = nLen - i;
    if (nRest > 0) {
        unsigned int n = pIn[i] << 16;
        if (nRest == 2) n |= pIn[i + 1] << 8;
        strResult += kBase64Chars[(n >> 18) & 0x3F];
        strResult += kBase64Chars[(n >> 12) & 0x3F];
        strResult += (nRest == 2) ? kBase64Chars[(n >> 6) & 0x3F] : '=';
        strResult += '=';
    }
    strData.swap(strResult);
}

// Replaces the text with its bytes and reports no error: whatever was decoded before the first
// foreign character is kept.
void Base64Decode(std::string& strData) {
    std::string strResult;
    strResult.reserve(strData.size() / 4 * 3 + 2);

    unsigned int nGroup = 0;  // up to four 6-bit values, most significant first
    int nCount = 0;
    for (const char ch : strData) {
        const int nValue = Base64Value(static_cast<unsigned char>(ch));
        if (nValue < 0) break;  // "=" and every other character end the reading
        nGroup = (nGroup << 6) | static_cast<unsigned int>(nValue);
        if (++nCount == 4) {
            strResult += static_cast<char>((nGroup >> 16) & 0xFF);
            strResult += static_cast<char>((nGroup >> 8) & 0xFF);
            strResult += static_cast<char>(nGroup & 0xFF);
            nGroup = 0;
            nCount = 0;
        }
    }
    // Two leftover characters hold 12 bits, one byte and 4 spare bits; three hold 18, two bytes
    // and 2 spare. TWE= takes the second path and yields Ma. A single leftover has only 6 bits and
    // gives nothing.
    if (nCount == 2) {
        strResult += static_cast<char>((nGroup >> 4) & 0xFF);
    } else if (nCount == 3) {
        strResult += static_cast<char>((nGroup >> 10) & 0xFF);
        strResult += static_cast<char>((nGroup >> 2) & 0xFF);
    }
    strData.swap(strResult);
}

int ConvertTextEncoding(std::string& strText) { return 0; }

// ---- Engine-facing helpers -----------------------------------------------------------

namespace {

CCPoint DesignToPoints(const CCPoint& pos) {
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(pos.x / c, pos.y / c);
}

const char* const kEllipsis = "…";
const float kMinFitScale = 0.75f;

float TextWidth(const std::string& strText, const char* pszFont, float fSize) {
    return CCLabelTTF::create(strText.c_str(), pszFont, fSize)->getContentSize().width;
}

}  // namespace

// For a limit of 300, a width of 280 stays at full size, 360 is scaled to 0.83, and 500 is cut
// because even 375 is too wide. The cut replaces the label's string, so a caller must set the full
// text again before fitting it to a wider space.
void FitLabelWidth(CCLabelTTF* pLabel, float fMaxWidth) {
    if (pLabel == nullptr || fMaxWidth <= 0) return;
    pLabel->setScale(1);
    const float fWidth = pLabel->getContentSize().width;
    if (fWidth <= fMaxWidth) return;
    if (fWidth * kMinFitScale <= fMaxWidth) {
        pLabel->setScale(fMaxWidth / fWidth);
        return;
    }
    // The longest start of whole characters that fits with the ellipsis at the smallest size.
    const std::string strText = pLabel->getString();
    const char* pszFont = pLabel->getFontName();
    const float fSize = pLabel->getFontSize();
    std::string strCut;
    for (size_t i = 1; i <= strText.size(); ++i) {
        // i is the number of bytes kept. Lengths that end inside a multi-byte character are
        // skipped, so the cut does not leave half of one.
        if (i < strText.size() && !IsUtf8Lead(strText[i])) continue;
        const std::string strTry = strText.substr(0, i) + kEllipsis;
        if (TextWidth(strTry, pszFont, fSize) * kMinFitScale > fMaxWidth) break;
        strCut = strTry;
    }
    pLabel->setString(strCut.empty() ? kEllipsis : strCut.c_str());
    pLabel->setScale(kMinFitScale);
}

std::string TextTailToWidth(const std::string& strText, const char* pszFont, float fSize, float fMaxWidth) {
    if (TextWidth(strText, pszFont, fSize) <= fMaxWidth) return strText;
    // The shortest cut from the front (at a character's start) that fits after the ellipsis: the
    // longest tail that fits, found from the end, so that a long text costs a measure of each of
    // the few tails that fit rather than one of the whole rest for each character cut.
    std::string strFits = kEllipsis;
    // The test precedes the decrement, so i runs from the last byte down to 1. Position 0 is the
    // whole text, already known to be too wide, and an empty text skips the loop.
    for (size_t i = strText.size(); i-- > 1;) {
        if (!IsUtf8Lead(strText[i])) continue;
        const std::string strTry = kEllipsis + strText.substr(i);
        if (TextWidth(strTry, pszFont, fSize) > fMaxWidth) break;
        strFits = strTry;
    }
    return strFits;
}

void SetBetMenuEnabled(CCMenu* pMenu, bool bEnabled) {
    if (pMenu == nullptr) return;
    static const ccColor3B kWhite = {255, 255, 255};
    static const ccColor3B kGrey = {100, 100, 100};
    const ccColor3B& color = bEnabled ? kWhite : kGrey;
    pMenu->setEnabled(bEnabled);
    pMenu->setColor(color);
    if (CCArray* pItems = pMenu->getChildren())
        for (unsigned int i = 0; i < pItems->count(); ++i) static_cast<CCNode*>(pItems->objectAtIndex(i))->setColor(color);
}

CCMenu* CreateMenuButton(const char* szNormal, const char* szPressed, const CCPoint& pos, CCObject* pTarget,
                         SEL_MenuHandler pfnSelector, int nTag) {
    const char* pszFrame = szNormal ? szNormal : "";
    CCSprite* pNormal = CCSprite::createWithSpriteFrameName(pszFrame);
    CCSprite* pPressed = CCSprite::createWithSpriteFrameName(pszFrame);
    // An unknown frame name gives null instead of a menu, so callers must check the result.
    if (pNormal == nullptr || pPressed == nullptr) return nullptr;

    // The pressed image: darker and 4 % smaller, kept centred over the normal one.
    pPressed->setColor(ccc3(150, 150, 150));
    pPressed->setScale(0.96f);
    const CCSize size = pPressed->getContentSize();
    // The shift is half of the 4 % lost: at scale factor 1 a sprite 200 wide shrinks to 192,
    // leaving 4 on each side.
    pPressed->setPosition(DesignToPoints(CCPoint(size.width * 0.02f, size.height * 0.02f)));

    CCMenuItemSprite* pItem = CCMenuItemSprite::create(pNormal, pPressed, pTarget, pfnSelector);
    CCMenu* pMenu = CCMenu::create(pItem, nullptr);
    pMenu->setPosition(DesignToPoints(pos));
    if (nTag != -1) pItem->setTag(nTag);
    // A callback that receives the item can reach its menu through this. The pointer is not
    // retained; the menu owns the item, not the reverse.
    pItem->setUserData(pMenu);
    return pMenu;
}

namespace {

// The base a sheet's files share: the name without its extension; empty when there is none.
std::string SheetBase(const char* pszName) {
    if (pszName == nullptr || *pszName == '\0') return std::string();
    std::string strBase = pszName;
    // Only a dot inside the file name starts the extension ("../x/y.plist" -> "../x/y").
    const std::size_t nSlash = strBase.find_last_of('/');
    const std::size_t nDot = strBase.find_last_of('.');
    if (nDot != std::string::npos && (nSlash == std::string::npos || nDot > nSlash)) strBase.erase(nDot);
    if (strBase.empty() || strBase.back() == '/') return std::string();
    return strBase;
}

// Users of each loaded sheet, by base. A count is only believed while the frame cache still
// has the sheet: a cache that was emptied meanwhile starts every count again.
std::map<std::string, int>& SheetUsers() {
    static std::map<std::string, int> users;
    return users;
}

bool SheetInCache(const std::string& strBase) {
    return CCSpriteFrameCache::sharedSpriteFrameCache()->isSpriteSheetLoaded((strBase + ".plist").c_str());
}

}  // namespace

void LoadSpriteSheet(const char* pszPlist, CCTexture2DPixelFormat eFormat) {
    if (pszPlist == nullptr) return;
    const std::string strBase = SheetBase(pszPlist);
    if (!strBase.empty() && !SheetInCache(strBase)) SheetUsers().erase(strBase);
    // The default format is global, so it is put back to RGBA8888 after the load; otherwise later
    // textures would take this sheet's format.
    CCTexture2D::setDefaultAlphaPixelFormat(eFormat);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(pszPlist);
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    if (!strBase.empty() && SheetInCache(strBase)) ++SheetUsers()[strBase];
}

void UnloadSpriteSheet(const char* pszName) {
    const std::string strBase = SheetBase(pszName);
    if (strBase.empty()) return;
    std::map<std::string, int>& users = SheetUsers();
    auto it = users.find(strBase);
    if (it != users.end()) {
        // The count drops even when the cache has lost the sheet. Two loads give 2: the first
        // unload leaves 1 and returns, the second reaches 0 and goes on to remove the frames and
        // texture.
        if (--it->second > 0 && SheetInCache(strBase)) return;  // another screen still shows it
        users.erase(it);
    }
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile((strBase + ".plist").c_str());
    CCTextureCache* pTextures = CCTextureCache::sharedTextureCache();
    const std::string strTexture = strBase + ".png";
    pTextures->removeTextureForKey(strTexture.c_str());
}

void GetEncodedString(const char* pszKey, std::string& strOut) {
    strOut = CCUserDefault::sharedUserDefault()->getStringForKey(pszKey ? pszKey : "", std::string());
    Base64Decode(strOut);
}

void SetEncodedString(const char* pszKey, const std::string& strValue) {
    // A copy, since Base64Encode overwrites its argument. The encoded form is plain ASCII, so any
    // bytes can go into the text store.
    std::string strEncoded = strValue;
    Base64Encode(strEncoded);
    CCUserDefault* pStore = CCUserDefault::sharedUserDefault();
    pStore->setStringForKey(pszKey ? pszKey : "", strEncoded);
    pStore->flush();
}
