// GIF 87a/89a: the first image of a file, with its own LZW decoder.
#ifndef QARN_GRAPHICS_QLOADER_GIF_H
#define QARN_GRAPHICS_QLOADER_GIF_H

#include "qloader.h"

class QLoader_GIF : public ClassQLoaderBase {
  public:
    QLoader_GIF();
    ~QLoader_GIF() override;
    using ClassQLoaderBase::Start;
    int32_t Start(Q2DSurfaceBase* target, const void* data, dword length, byte format, dword flags) override;
    int32_t Decode(QLdr2DSink* sink, const void* data, dword length, byte format, dword flags);

    // What the block scanner learns about the next image.
    struct ImageInfo {
        dword left, top, width, height;
        dword localEntries; // 0 without a local colour table
        dword localTable[256];
        bool interlaced;
        byte minCodeSize;
        dword dataPos, dataLen;
        bool haveControl;
        byte transparentIndex;
        bool transparentValid;
    };

    // Scans blocks from the search position to the next image; false when none is found.
    bool SearchImageData(ImageInfo* img, dword* searchPos);
    // Decodes the image into a new buffer of at least width * height bytes (malloc; the caller
    // frees it), or null.
    byte* DecodeImage(const ImageInfo& img);
    // LZW-decodes sub-blocked data into out; false only without input or memory.
    bool UnCompress(byte* out, dword outSize, const byte* in, dword inCount, dword minCodeSize);

  private:
    dword* m_offsets; // dictionary entries: slices of the output
    dword* m_lengths;
    dword m_count;
};

#endif
