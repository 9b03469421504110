/*
 * A cursor over a linked byte buffer that the format loaders build on. LinkData sets the data,
 * length and position, and each Read takes bytes at the position in the chosen byte order and then
 * moves past them. The default Start overloads report a format error.
 */
#include "qloader.h"

#include <cstring>

ClassQLoaderBase::ClassQLoaderBase() : m_byteOrder(0), m_data(nullptr), m_pos(0), m_length(0) {}

ClassQLoaderBase::~ClassQLoaderBase() {}

int32_t ClassQLoaderBase::Start(Q2DSurfaceBase*, const void*, dword, byte, dword) {
    return QLDR_ERR_FORMAT;
}

int32_t ClassQLoaderBase::Start(Q3DSurface*, const void*, dword) {
    return QLDR_ERR_FORMAT;
}

void ClassQLoaderBase::LinkData(const void* data, dword length) {
    m_data = static_cast<const byte*>(data);
    // With null data the length is set to 0, so every later read fails.
    m_length = data ? length : 0;
    m_pos = 0;
}

int ClassQLoaderBase::Read8(byte* out) {
    if (!CanRead(1)) return 0;
    *out = m_data[m_pos++];
    return 1;
}

int ClassQLoaderBase::Read16(word* out) {
    if (!CanRead(2)) return 0;
    const byte* p = m_data + m_pos;
    *out = m_byteOrder ? (word)(p[0] << 8 | p[1]) : (word)(p[1] << 8 | p[0]);
    m_pos += 2;
    return 1;
}

int ClassQLoaderBase::Read32(dword* out) {
    if (!CanRead(4)) return 0;
    const byte* p = m_data + m_pos;
    if (m_byteOrder)
        *out = (dword)p[0] << 24 | (dword)p[1] << 16 | (dword)p[2] << 8 | p[3];
    else
        *out = (dword)p[3] << 24 | (dword)p[2] << 16 | (dword)p[1] << 8 | p[0];
    m_pos += 4;
    return 1;
}

int ClassQLoaderBase::ReadStream(void* dst, dword n) {
    // Returns 0 only at or past the end. A short tail is still copied and returns 1: asking for 10
    // bytes with 4 left copies 4.
    if (m_pos >= m_length) return 0;
    dword left = m_length - m_pos;
    dword count = n < left ? n : left;
    if (count) std::memcpy(dst, m_data + m_pos, count);
    m_pos += count;
    return 1;
}
