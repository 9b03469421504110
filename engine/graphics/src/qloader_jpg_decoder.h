// Baseline and progressive JPEG (Huffman coding, 8-bit samples, JFIF colour) decoded from memory
// into rows of pixels, one row per call.
//
// Errors never abort: the decoder records a negative code, frees all its memory and from then on
// does no further work.
#ifndef QARN_GRAPHICS_QLOADER_JPG_DECODER_H
#define QARN_GRAPHICS_QLOADER_JPG_DECODER_H

#include "qloader.h"

#include <cstddef>

enum {
    JPGD_BAD_DHT_COUNTS = -200,
    JPGD_BAD_DHT_INDEX = -201,
    JPGD_BAD_DHT_MARKER = -202,
    JPGD_BAD_DQT_MARKER = -203,
    JPGD_BAD_DQT_TABLE = -204,
    JPGD_BAD_PRECISION = -205,
    JPGD_BAD_HEIGHT = -206,
    JPGD_BAD_WIDTH = -207,
    JPGD_TOO_MANY_COMPONENTS = -208,
    JPGD_BAD_SOF_LENGTH = -209,
    JPGD_BAD_VARIABLE_MARKER = -210,
    JPGD_BAD_DRI_LENGTH = -211,
    JPGD_BAD_SOS_LENGTH = -212,
    JPGD_BAD_SOS_COMP_ID = -213,
    JPGD_NO_ARITHMETIC_SUPPORT = -215,
    JPGD_UNEXPECTED_MARKER = -216,
    JPGD_NOT_JPEG = -217,
    JPGD_UNSUPPORTED_MARKER = -218,
    JPGD_BAD_DQT_LENGTH = -219,
    JPGD_TOO_MANY_BLOCKS = -221,
    JPGD_UNDEFINED_QUANT_TABLE = -222,
    JPGD_UNDEFINED_HUFF_TABLE = -223,
    JPGD_UNSUPPORTED_COLORSPACE = -225,
    JPGD_UNSUPPORTED_SAMP_FACTORS = -226,
    JPGD_DECODE_ERROR = -227,
    JPGD_BAD_RESTART_MARKER = -228,
    JPGD_ASSERTION_ERROR = -229,
    JPGD_BAD_SOS_SPECTRAL = -230,
    JPGD_BAD_SOS_SUCCESSIVE = -231,
    JPGD_STREAM_READ = -232,
    JPGD_NOTENOUGHMEM = -233,
};

class jpeg_decoder : public ClassQLoaderBase {
  public:
    jpeg_decoder();
    jpeg_decoder(const void* data, dword length); // init + locate_sof_marker
    ~jpeg_decoder() override;

    void init(const void* data, dword length);
    void locate_sof_marker();
    void init_frame();
    // Reads markers up to the next scan and sets it up; false at EOI or on an error.
    bool init_scan();
    // Decodes every scan of the picture into coefficient buffers.
    void init_progressive();
    // Frame and first scan for callers that do not set them up themselves; 0, or -1 on an error.
    int begin();
    // 0 with one more line, 1 when all lines were delivered, -1 on an error or before begin.
    int decode(const void** line, dword* bytes);
    void terminate(int code);

    int error_code() const { return m_error; }
    dword width() const { return m_width; }
    dword height() const { return m_height; }
    int components() const { return m_compsInFrame; }
    bool progressive() const { return m_progressive; }
    bool ready() const { return m_ready; }

    struct Huff {
        bool defined;
        byte counts[17];
        byte symbols[256];
        word fast[512];      // 9-bit lookup: length << 8 | symbol, 0 when the code is longer
        int32_t maxcode[18]; // canonical decoding of longer codes
        int32_t valoffset[18];
    };
    struct Component {
        byte id, h, v, tq;
        dword blocksW, blocksH; // its own size in blocks
        dword bufW, bufH;       // size of its coefficient buffer in blocks (whole MCUs)
        int16_t* coef;          // coefficient buffer (multi-scan pictures)
        byte* plane;            // samples of the current MCU row
        dword planeStride;
        int dcPred;
    };

  private:
    struct Fail {};
    [[noreturn]] void fail(int code);
    void* alloc(size_t n);
    void free_all_blocks();
    void reset_state();

    int next_byte();
    int peek_byte();
    dword read16_marker();
    int next_marker();
    int process_markers();
    void read_dht_marker();
    void read_dqt_marker();
    void read_sof_marker();
    void read_sos_marker();
    void skip_variable_marker();
    void locate_soi_marker();

    void reset_bits();
    void fill_bits();
    int get_bits(int n);
    int huff_decode(const Huff& h);
    void process_restart();

    void decode_block_seq(int c, int32_t* blk, int* written, int* nwritten);
    void decode_scan_to_buffers();
    void decode_next_row_sequential();
    void load_next_row();
    void output_mcu_row_lines();
    void idct(const int32_t* in, byte* out, dword stride);

    int16_t* coef_block(int c, dword bx, dword by);

    // Memory blocks: freed together by every error and by the destructor.
    void* m_blocks[100];
    int m_error;
    bool m_ready, m_frameInit, m_progressive, m_singleRowScan, m_endReached;
    bool m_multiScan;
    int m_toggle;

    dword m_width, m_height;
    int m_compsInFrame;
    Component m_comp[4];
    int m_hmax, m_vmax;
    dword m_mcusX, m_mcusY, m_mcuRow;
    Huff* m_huff[8];
    int32_t* m_quant[4]; // natural order
    bool m_quantDefined[4];

    int m_scanComps;
    int m_scanComp[4];
    int m_scanDc[4], m_scanAc[4];
    int m_ss, m_se, m_ah, m_al;

    uint64_t m_bitbuf;
    int m_bitcnt;
    bool m_markerHit;
    dword m_restartInterval, m_restartsLeft;
    int m_nextRestart;
    dword m_eobrun;

    byte* m_line;      // one output line
    dword m_lineBytes; // width * bytes per pixel
    dword m_linesLeft, m_rowLinesLeft, m_rowLine;
    int32_t m_cr_r[256], m_cb_b[256], m_cr_g[256], m_cb_g[256];
};

#endif
