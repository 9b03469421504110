// Image and model loaders: the memory reader they share and the records through which they feed
// a target.
//
// A loader recognises one file format in a block of memory and hands the decoded picture (or
// mesh) piece by piece to a target through the target's callbacks. Loaders never allocate the
// target's storage and never know its pixel format; the target creates itself from the size the
// loader announces and converts what it receives.
#ifndef QARN_GRAPHICS_QLOADER_H
#define QARN_GRAPHICS_QLOADER_H

#include "qarn_types.h"

class Q2DSurfaceBase;
class Q3DSurface;

// Result codes of the loader protocol.
enum {
    QLDR_OK = 0,
    QLDR_ERR_DATA = 1,     // bad or unusable data
    QLDR_ERR_MEMORY = 2,   // out of memory
    QLDR_ERR_FORMAT = 3,   // not this loader's format: the caller tries the next slot
    QLDR_ERR_NOIMAGE = 7,  // the file holds no image
    QLDR_ERR_PALETTE = 10, // a palette run starts beyond entry 255
};

// Loader to 2D target. Palette entries and non-indexed pixels are words 0xAABBGGRR (red in the
// low byte, alpha 0xFF opaque).
struct QLDR_2DCALLBACKINFO {
    dword width; // picture size (GIF: the logical screen)
    dword height;
    byte indexed;       // 1: pixels are palette indices, one byte each; 0: 32-bit colour words
    const void* data;   // the current run
    dword bytes;        // its length in bytes
    dword lastImage;    // last image of a multi-image file to decode (0: only the first)
    dword reserved;     // read or written by no one
    byte format;        // pixel format the caller of Start asked for, passed through
    dword flags;        // creation and load flags the caller of Start passed, passed through
    dword paletteIndex; // entry at which the current palette run starts; the target advances it
    dword pixelIndex;   // y * width + x of the first pixel of the current run; the target advances it
};

// Loader to 3D target.
struct QLDR_3DCALLBACKINFO {
    dword vertices; // totals of the whole model
    dword polygons;
    byte perVertexTexels; // 1: one texel record per vertex; 0: one record per polygon
    const void* data;     // the current run
    dword bytes;          // its length in bytes
    dword reserved[2];    // read or written by no one
    dword vertexIndex;    // where the current runs start
    dword polygonIndex;
    dword texelIndex;
};

// Largest picture any loader decodes: 16M pixels, no side above 16384 (no surface can be wider or
// taller). Sizes are computed in 64 bits and checked against these before anything is allocated.
constexpr uint64_t QLDR_MAX_PIXELS = (uint64_t)1 << 24;
constexpr uint64_t QLDR_MAX_SIDE = 16384;

// The receiving side of the 2D protocol. Loaders decode into a sink; a surface is reached through
// QLdrSurfaceSink, tests and tools may supply their own.
class QLdr2DSink {
  public:
    virtual ~QLdr2DSink() {}
    virtual int32_t LdrOnCreate(QLDR_2DCALLBACKINFO* info) = 0;
    virtual int32_t LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) = 0;
    virtual int32_t LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) = 0;
};

// Forwards the protocol to a surface's own loader callbacks.
class QLdrSurfaceSink : public QLdr2DSink {
  public:
    explicit QLdrSurfaceSink(Q2DSurfaceBase* target) : m_target(target) {}
    int32_t LdrOnCreate(QLDR_2DCALLBACKINFO* info) override;
    int32_t LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) override;
    int32_t LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) override;

  private:
    Q2DSurfaceBase* m_target;
};

// The receiving side of the 3D protocol; a 3D object is reached through QLdrModelSink.
class QLdr3DSink {
  public:
    virtual ~QLdr3DSink() {}
    virtual int32_t LdrOnCreate(QLDR_3DCALLBACKINFO* info) = 0;
    virtual int32_t LdrOnVertexStream(QLDR_3DCALLBACKINFO* info) = 0;
    virtual int32_t LdrOnPolygonStream(QLDR_3DCALLBACKINFO* info) = 0;
    virtual int32_t LdrOnTexelStream(QLDR_3DCALLBACKINFO* info) = 0;
};

// Forwards the protocol to a 3D object's own loader callbacks.
class QLdrModelSink : public QLdr3DSink {
  public:
    explicit QLdrModelSink(Q3DSurface* target) : m_target(target) {}
    int32_t LdrOnCreate(QLDR_3DCALLBACKINFO* info) override;
    int32_t LdrOnVertexStream(QLDR_3DCALLBACKINFO* info) override;
    int32_t LdrOnPolygonStream(QLDR_3DCALLBACKINFO* info) override;
    int32_t LdrOnTexelStream(QLDR_3DCALLBACKINFO* info) override;

  private:
    Q3DSurface* m_target;
};

// The loader base: a reader over a borrowed memory block that checks every read against the
// block's end, with selectable byte order. Failed reads change neither their output nor the
// position.
class ClassQLoaderBase {
  public:
    ClassQLoaderBase();
    virtual ~ClassQLoaderBase();

    // Decode the block into a 2D target; one of the QLDR_ codes (3 unless overridden).
    virtual int32_t Start(Q2DSurfaceBase* target, const void* data, dword length, byte format, dword flags);
    // Decode the block into a 3D target; one of the QLDR_ codes (3 unless overridden).
    virtual int32_t Start(Q3DSurface* target, const void* data, dword length);

    // Attach a block and rewind; the byte order stays as it was.
    void LinkData(const void* data, dword length);
    void SetByteOrder(bool bigEndian) { m_byteOrder = bigEndian ? 1 : 0; }

    int Read8(byte* out);
    int Read16(word* out);
    int Read32(dword* out);
    // Copies min(n, bytes left); 0 only when nothing is left.
    int ReadStream(void* dst, dword n);

    // Unchecked moves: a position at or past the end makes every later read fail.
    void SeekSet(dword pos) { m_pos = pos; }
    void SeekRelative(int32_t distance) { m_pos = m_pos + (dword)distance; }
    dword Tell() const { return m_pos; }
    bool HaveData() const { return m_pos < m_length; }

    // True when n more bytes can be read from the current position.
    bool CanRead(dword n) const { return m_pos <= m_length && m_length - m_pos >= n; }
    const byte* LinkedData() const { return m_data; }
    dword LinkedLength() const { return m_length; }

  protected:
    byte m_byteOrder;
    const byte* m_data;
    dword m_pos;
    dword m_length;
};

#endif
