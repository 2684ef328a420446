// MD5 message digest (RFC 1321) and its lower-case hexadecimal form.
#pragma once

class CMD5 {
public:
    CMD5();

    // Starts a new digest.
    void Init();
    // Feeds nLength bytes.
    void Update(const unsigned char* pInput, unsigned int nLength);
    // Pads, writes the 16-byte digest and starts a new digest on the same object.
    void Final(unsigned char digest[16]);

private:
    void Transform(const unsigned char block[64]);

    unsigned int m_State[4];
    unsigned int m_Count[2];  // message length in bits, low word first
    unsigned char m_Buffer[64];
    unsigned char m_Padding[64];
};

// Writes the digest of the NUL-terminated text as 32 lower-case hex characters and a NUL
// into pszOut, which must hold 33 bytes. A null text is digested as the empty text.
void MD5String(const char* pszText, char* pszOut);
