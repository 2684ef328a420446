// The sink of a TCP connection: connect, close and each received message.
#pragma once

#include "BaseTypes.h"

class TcpCallback {
public:
    // The connection is established. The result is ignored.
    virtual bool OnSocketConnect() { return true; }
    // The connection was closed. The result is ignored.
    virtual bool OnSocketClose() { return true; }
    // One received packet. dwCommand holds the main command in the low 16 bits and the sub
    // command in the high 16 bits; pData is valid only during the call. Returning false closes
    // the connection.
    virtual bool OnSocketRead(DWORD dwCommand, void* pData, WORD wDataSize) { return true; }

protected:
    // Sinks are never deleted through this interface.
    ~TcpCallback() = default;
};
