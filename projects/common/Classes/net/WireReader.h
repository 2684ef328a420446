// Bounds-checked reading of received records and bounded copies of their texts. Every value
// outside the payload reads as 0 and every text stops at the payload's end, so a short or
// malformed message can never make a handler read beyond what arrived.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "BaseTypes.h"

class CWireReader {
public:
    CWireReader(const void* pData, size_t nSize)
        : m_pData(static_cast<const BYTE*>(pData)), m_nSize(pData != nullptr ? nSize : 0) {}

    size_t Size() const { return m_nSize; }
    // True when the nCount bytes from nOffset lie inside the payload.
    bool Has(size_t nOffset, size_t nCount) const { return nOffset <= m_nSize && nCount <= m_nSize - nOffset; }

    BYTE U8(size_t nOffset) const { return Has(nOffset, 1) ? m_pData[nOffset] : 0; }
    WORD U16(size_t nOffset) const {
        return Has(nOffset, 2) ? static_cast<WORD>(m_pData[nOffset] | (m_pData[nOffset + 1] << 8)) : 0;
    }
    DWORD U32(size_t nOffset) const {
        if (!Has(nOffset, 4)) return 0;
        const BYTE* p = m_pData + nOffset;
        return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
               (static_cast<DWORD>(p[3]) << 24);
    }
    int64 I64(size_t nOffset) const {
        if (!Has(nOffset, 8)) return 0;
        const std::uint64_t v =
            static_cast<std::uint64_t>(U32(nOffset)) | (static_cast<std::uint64_t>(U32(nOffset + 4)) << 32);
        return static_cast<int64>(v);
    }

    // The text that starts at nOffset: up to its NUL, at most nWidth bytes (its field) and
    // never beyond the payload.
    std::string Text(size_t nOffset, size_t nWidth = static_cast<size_t>(-1)) const {
        if (nOffset >= m_nSize) return std::string();
        size_t nMax = m_nSize - nOffset;
        if (nWidth < nMax) nMax = nWidth;
        const BYTE* p = m_pData + nOffset;
        const void* pEnd = std::memchr(p, 0, nMax);
        const size_t nLen = pEnd != nullptr ? static_cast<size_t>(static_cast<const BYTE*>(pEnd) - p) : nMax;
        return std::string(reinterpret_cast<const char*>(p), nLen);
    }
    // The same text copied into a buffer of nOutSize bytes: cut to nOutSize - 1 bytes and always
    // terminated (the rest of the buffer is left as it was).
    void CopyText(size_t nOffset, size_t nWidth, char* pszOut, size_t nOutSize) const {
        if (pszOut == nullptr || nOutSize == 0) return;
        const std::string strText = Text(nOffset, nWidth);
        const size_t n = strText.size() < nOutSize - 1 ? strText.size() : nOutSize - 1;
        std::memcpy(pszOut, strText.data(), n);
        pszOut[n] = '\0';
    }

private:
    const BYTE* m_pData;
    size_t m_nSize;
};

// Copies a text into a fixed field: at most nFieldSize - 1 bytes and a NUL; a null text is empty.
inline void CopyFieldText(char* pszField, size_t nFieldSize, const char* pszText) {
    if (pszField == nullptr || nFieldSize == 0) return;
    size_t n = pszText != nullptr ? std::strlen(pszText) : 0;
    if (n > nFieldSize - 1) n = nFieldSize - 1;
    if (n > 0) std::memcpy(pszField, pszText, n);
    pszField[n] = '\0';
}
template <size_t N>
inline void CopyFieldText(char (&szField)[N], const char* pszText) {
    CopyFieldText(szField, N, pszText);
}
