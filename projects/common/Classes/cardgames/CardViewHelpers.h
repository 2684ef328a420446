// Small drawing helpers shared by the card game views: labels, card pictures, the decimal
// digits of a number for digit pictures, and a random fraction as the views use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BaseTypes.h"
#include "cocos2d.h"

struct tagRoomUserData;

// An Arial label of the text with its colour, anchor and position; null when it cannot be made.
cocos2d::CCLabelTTF* MakeGameLabel(const char* pszText, float fSize, const cocos2d::ccColor3B& color,
                                   const cocos2d::CCPoint& anchor, const cocos2d::CCPoint& pos);

// Removes every direct child of the node with the tag.
void RemoveNodeChildrenByTag(cocos2d::CCNode* pNode, int nTag, bool bCleanup);

// The nickname of a room user, never read past its field.
std::string RoomUserNickName(const tagRoomUserData* pUser);

// The sprite frame of "Common/CardSprite.plist" that shows the card (colour 0..3 and value
// 1..13, e.g. 0x2B "hongtao_11.png"); empty for any other byte, which has no face picture.
std::string CardFaceFrameName(BYTE cbCard);

// The decimal digits of the value, most significant first, without leading zeros; none for 0.
// Each is 0..9 however large the value, so it always names an existing digit picture.
std::vector<int> DecimalDigits(std::uint64_t uValue);

// Before a popup opens on the owner: every popup dialog of the owner is hidden, but one of the
// layer id nKeptLayerID (-1: none) is shown again; the owner's dimming layer (tag 10000) goes.
void HideOwnerPopups(cocos2d::CCNode* pOwner, int nKeptLayerID);

// rand() as a fraction of 2^31 (glibc's RAND_MAX is 2^31 - 1): 0 <= f < 1.
double RandomFraction();
