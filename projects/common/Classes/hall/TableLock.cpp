#include "TableLock.h"

USING_NS_CC;

TableLock* TableLock::create(CCNode* pOwner) { return FinishCreate(new TableLock(pOwner)); }

bool TableLock::init() { return CCLayer::init(); }
