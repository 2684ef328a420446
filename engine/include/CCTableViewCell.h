// One row (or column) of a table view. The table sets its index; reset() clears it when the
// cell is recycled.
#pragma once
#include "CCNode.h"

NS_CC_EXT_BEGIN

#define CC_INVALID_INDEX 0xffffffffu

class CCTableViewCell : public CCNode {
public:
    CCTableViewCell() = default;
    static CCTableViewCell* create();
    unsigned int getIdx() const { return m_uIdx; }
    void setIdx(unsigned int uIdx) { m_uIdx = uIdx; }
    void reset() { m_uIdx = CC_INVALID_INDEX; }
    unsigned int getObjectID() const { return m_uIdx; }
    void setObjectID(unsigned int uIdx) { m_uIdx = uIdx; }

private:
    unsigned int m_uIdx = CC_INVALID_INDEX;
};

NS_CC_EXT_END
