/*
 * Walks a byte buffer of length-prefixed blocks, one per GetData call, with a single position that
 * moves only past a block that fits whole.
 */
#include "RecvPacketHelper.h"

CRecvPacketHelper::CRecvPacketHelper(const void* pData, WORD wDataSize)
    : m_wDataPos(0),
      m_wDataSize(pData != nullptr ? wDataSize : 0),
      m_pData(static_cast<BYTE*>(const_cast<void*>(pData))) {}

void* CRecvPacketHelper::GetData(tagDescribeBlock& DataDescribe) {
    DataDescribe.wDataSize = 0;
    DataDescribe.wDataDescribe = 0;
    if (m_wDataPos >= m_wDataSize) return nullptr;

    const unsigned nLeft = static_cast<unsigned>(m_wDataSize - m_wDataPos);
    if (nLeft < sizeof(tagDescribeBlock)) return nullptr;
    const BYTE* pHead = m_pData + m_wDataPos;
    const WORD wSize = static_cast<WORD>(pHead[0] | (pHead[1] << 8));
    const WORD wDescribe = static_cast<WORD>(pHead[2] | (pHead[3] << 8));
    // The bound is what follows the 4-byte descriptor: with 10 bytes left, a wSize of 6 passes and
    // 7 is refused.
    if (wSize > nLeft - sizeof(tagDescribeBlock)) return nullptr;

    DataDescribe.wDataSize = wSize;
    DataDescribe.wDataDescribe = wDescribe;
    void* pBlock = wSize > 0 ? m_pData + m_wDataPos + sizeof(tagDescribeBlock) : nullptr;
    m_wDataPos = static_cast<WORD>(m_wDataPos + sizeof(tagDescribeBlock) + wSize);
    return pBlock;
}
