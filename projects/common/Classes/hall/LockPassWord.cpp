#include "LockPassWord.h"

USING_NS_CC;

LockPassWord* LockPassWord::create(CCNode* pOwner) { return FinishCreate(new LockPassWord(pOwner)); }

bool LockPassWord::init() { return CCLayer::init(); }

void LockPassWord::SetTableChair(WORD wTableID, WORD wChairID) {
    m_wTableID = wTableID;
    m_wChairID = wChairID;
}
