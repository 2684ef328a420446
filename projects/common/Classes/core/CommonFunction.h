// Shared free helpers: amounts, dates, URL encoding, Base64 and the text-conversion hook.
#pragma once

#include <ctime>
#include <string>

#include "BaseTypes.h"
#include "CCGeometry.h"
#include "CCObject.h"
#include "CCTexture2D.h"

namespace cocos2d {
class CCMenu;
class CCLabelTTF;
}

// Writes the amount in decimal with a "," before every group of three digits
// (1234567 -> "1,234,567"; -1234 -> "-1,234"). pszOut must hold 27 bytes
// (the longest text, that of INT64_MIN, has 26 characters); callers use 32.
void FormatThousands(int64 lAmount, char* pszOut);

// Writes the current local date and time as "%d-%d-%d %02d:%02d" (year, month, day,
// hour, minute) and returns the number of characters written. pszOut must hold 32 bytes.
int FormatDateTime(char* pszOut);
// The same for a given time (seconds since the epoch), read as local time.
int FormatDateTime(char* pszOut, std::time_t tSeconds);

// Letters and digits stay, white space becomes "+", every other byte "%XX" (upper-case hex).
// A null text gives the empty string.
std::string UrlEncode(const char* pszText);

// Replaces the bytes with their Base64 text (standard alphabet, "=" padding, no line breaks).
void Base64Encode(std::string& strData);
// Replaces the Base64 text with its bytes. Reading stops at the first "=" or the first
// character outside the alphabet; a trailing group of 2 or 3 characters gives 1 or 2 bytes,
// a single trailing character gives nothing.
void Base64Decode(std::string& strData);

// Placeholder texts pass through unchanged; always returns 0.
int ConvertTextEncoding(std::string& strText);

// Whether the byte starts a UTF-8 character (is no continuation byte, 10xxxxxx).
inline bool IsUtf8Lead(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }

// ---- Engine-facing helpers -----------------------------------------------------------
// Positions are design points; each coordinate is divided by the director's content
// scale factor before it is applied.

// A one-item menu from the sprite frame szNormal: the pressed look is the same frame
// tinted (150, 150, 150), scaled to 0.96 and shifted by 2 % of its size (szPressed is
// accepted and not used). The tag (unless -1) goes on the item; the item's user data
// points to the menu. The menu is autoreleased and not attached.
cocos2d::CCMenu* CreateMenuButton(const char* szNormal, const char* szPressed, const cocos2d::CCPoint& pos,
                                  cocos2d::CCObject* pTarget, cocos2d::SEL_MenuHandler pfnSelector, int nTag);

// A bet button of a betting table open or closed: the menu is enabled, and it and its item are
// white, or it is disabled and both are tinted grey (100, 100, 100).
void SetBetMenuEnabled(cocos2d::CCMenu* pMenu, bool bEnabled);

// Fits a one-line label into fMaxWidth points: a wider text is shrunk, down to three quarters of
// its size; past that it is also cut after a whole character and ends in "…". The label's scale
// is set either way (1 when the text fits).
void FitLabelWidth(cocos2d::CCLabelTTF* pLabel, float fMaxWidth);
// The longest end of the text (whole characters) that, after "…", is at most fMaxWidth points
// wide in the font; the text itself when it fits.
std::string TextTailToWidth(const std::string& strText, const char* pszFont, float fSize, float fMaxWidth);

// Adds the frames of a sprite sheet, its texture loaded in the given pixel format; the
// default format is RGBA8888 again afterwards. Screens that are open at once may share a
// sheet: each load counts as one user of it.
void LoadSpriteSheet(const char* pszPlist, cocos2d::CCTexture2DPixelFormat eFormat);
// One user of the sheet is done with it. When it was the last (or the sheet was not loaded
// through LoadSpriteSheet), removes the frames of base + ".plist" and the texture base + ".png",
// where base is the name without its extension (the part after the last "." of the file name).
void UnloadSpriteSheet(const char* pszName);

// Base64 texts in the user-defaults store. A missing key reads as the empty string;
// every store is flushed at once.
void GetEncodedString(const char* pszKey, std::string& strOut);
void SetEncodedString(const char* pszKey, const std::string& strValue);
