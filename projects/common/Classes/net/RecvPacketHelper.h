// Reader of the tagged extension blocks that follow a fixed record in a room message.
#pragma once

#include "BaseTypes.h"

#pragma pack(push, 1)
// Descriptor in front of each block; a describe of 0 ends the data.
struct tagDescribeBlock {
    WORD wDataSize;
    WORD wDataDescribe;
};
#pragma pack(pop)
static_assert(sizeof(tagDescribeBlock) == 4, "tagDescribeBlock is 4 bytes on the wire");

class CRecvPacketHelper {
public:
    CRecvPacketHelper(const void* pData, WORD wDataSize);
    virtual ~CRecvPacketHelper() {}

    // Reads the next descriptor into DataDescribe and returns its data (null when the block is
    // empty), moving past the block. At the end, or when the descriptor or its data would reach
    // beyond the data, DataDescribe becomes {0, 0}, the result is null and nothing moves.
    void* GetData(tagDescribeBlock& DataDescribe);

private:
    WORD m_wDataPos;
    WORD m_wDataSize;
    BYTE* m_pData;  // not owned
};
