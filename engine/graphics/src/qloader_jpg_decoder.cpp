/*
 * A Huffman JPEG decoder, sequential or progressive, that hands out the picture one line at a
 * time. init resets the state and binds the data, and locate_sof_marker finds the SOI and reads
 * tables up to the frame header. begin sets up the planes and then either the first sequential
 * scan, or every scan decoded into coefficient buffers. decode returns one line per call,
 * producing a new row of MCUs whenever the previous row's lines are used up. fail records the
 * first error code in m_error, frees every block and throws Fail; locate_sof_marker, init_frame,
 * init_scan, init_progressive and decode catch it, and any later call sees m_error and returns
 * early.
 */
#include "qloader_jpg_decoder.h"

#include <cstdlib>
#include <cstring>

// Zig-zag position k to natural (row-major) position.
static const byte ZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Largest single buffer the decoder takes.
static const uint64_t kMaxBlock = (uint64_t)1 << 30;
// Bounds of the scans of one picture: their number, and the blocks they walk in all (64 passes
// over every block of the picture, and never less than 16M blocks).
static const int kMaxScans = 1000;
static const uint64_t kMaxPasses = 64;
static const uint64_t kMinScanWork = (uint64_t)1 << 24;

// Turns an s-bit magnitude value into its signed value: values below 2^(s-1) are negative. For
// s=3, v=2 gives 2-8+1=-5 and v=5 stays 5. Callers only pass s from 1 to 15.
static inline int extend(int v, int s) {
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

// m_blocks is zeroed before reset_state because reset_state frees every slot, and uninitialised
// pointers would be freed.
jpeg_decoder::jpeg_decoder() {
    std::memset(m_blocks, 0, sizeof(m_blocks));
    reset_state();
}

// Any error from the set-up is left in m_error rather than thrown out of the constructor.
jpeg_decoder::jpeg_decoder(const void* data, dword length) {
    std::memset(m_blocks, 0, sizeof(m_blocks));
    reset_state();
    init(data, length);
    locate_sof_marker();
}

jpeg_decoder::~jpeg_decoder() {
    free_all_blocks();
}

// Every table, coefficient buffer, plane and line pointer points into a block, so they are all
// cleared here together; after a failure nothing refers to freed memory through them.
void jpeg_decoder::free_all_blocks() {
    for (void*& b : m_blocks) {
        free(b);
        b = nullptr;
    }
    for (Huff*& h : m_huff)
        h = nullptr;
    for (int32_t*& q : m_quant)
        q = nullptr;
    for (Component& c : m_comp) {
        c.coef = nullptr;
        c.plane = nullptr;
    }
    m_line = nullptr;
}

// Returns the decoder to its state before init, so one object can decode several pictures in turn.
void jpeg_decoder::reset_state() {
    free_all_blocks();
    m_error = 0;
    m_ready = m_frameInit = m_progressive = m_singleRowScan = m_endReached = m_multiScan = false;
    m_toggle = 0;
    m_width = m_height = 0;
    m_compsInFrame = 0;
    std::memset(m_comp, 0, sizeof(m_comp));
    m_hmax = m_vmax = 1;
    m_mcusX = m_mcusY = m_mcuRow = 0;
    std::memset(m_quantDefined, 0, sizeof(m_quantDefined));
    m_scanComps = 0;
    m_ss = m_se = m_ah = m_al = 0;
    m_bitbuf = 0;
    m_bitcnt = 0;
    m_markerHit = false;
    m_restartInterval = m_restartsLeft = 0;
    m_nextRestart = 0;
    m_eobrun = 0;
    m_lineBytes = m_linesLeft = m_rowLinesLeft = m_rowLine = 0;
}

// Only the first code is kept, so the reported error is the cause rather than a follow-on failure.
void jpeg_decoder::terminate(int code) {
    if (m_error == 0) m_error = code;
    free_all_blocks();
}

// Never returns; callers rely on this, e.g. the switch cases in process_markers that call it have
// no break.
void jpeg_decoder::fail(int code) {
    terminate(code);
    throw Fail();
}

// One of 100 slots holds each block so that free_all_blocks can release them all at once. Memory
// is zero-filled with 8 spare bytes at the end, and requests over kMaxBlock fail.
void* jpeg_decoder::alloc(size_t n) {
    int slot = -1;
    for (int i = 0; i < 100; i++)
        if (!m_blocks[i]) {
            slot = i;
            break;
        }
    if (slot < 0) fail(JPGD_TOO_MANY_BLOCKS);
    if (n > kMaxBlock) fail(JPGD_NOTENOUGHMEM);
    void* p = calloc(n + 8, 1);
    if (!p) fail(JPGD_NOTENOUGHMEM);
    m_blocks[slot] = p;
    return p;
}

// Resetting first drops the tables and buffers of any previous picture.
void jpeg_decoder::init(const void* data, dword length) {
    reset_state();
    LinkData(data, length);
    SetByteOrder(true);
    // Colour tables of the JFIF conversion.
    for (int i = 0; i < 256; i++) {
        // The red and blue terms are shifted here; the two green terms stay in 16-bit fixed point
        // so decode can add them before a single >>16.
        m_cr_r[i] = (i * 91882 - 0xB2F500) >> 16;
        m_cb_b[i] = (i * 116130 - 0xE25100) >> 16;
        m_cr_g[i] = 5990656 - i * 46802;
        m_cb_g[i] = 2919680 - i * 22554;
    }
}

// ---- Input --------------------------------------------------------------------------------

// Past the end of the data the input reads as an endless run of EOI markers.
int jpeg_decoder::next_byte() {
    // Alternating 0xFF and 0xD9 makes every marker search reach an EOI instead of looping forever;
    // m_toggle remembers which half comes next.
    if (m_pos < m_length) return m_data[m_pos++];
    int b = m_toggle ? 0xD9 : 0xFF;
    m_toggle ^= 1;
    return b;
}

// Does not flip m_toggle, so a peek followed by next_byte returns the same byte.
int jpeg_decoder::peek_byte() {
    if (m_pos < m_length) return m_data[m_pos];
    return m_toggle ? 0xD9 : 0xFF;
}

// Big-endian: the first byte is the high one.
dword jpeg_decoder::read16_marker() {
    dword hi = (dword)next_byte();
    return hi << 8 | (dword)next_byte();
}

// Skips data bytes and runs of 0xFF fill bytes; an FF 00 pair is stuffed data, so the search goes
// on. For example, FF FF C4 returns 0xC4.
int jpeg_decoder::next_marker() {
    for (;;) {
        int c = next_byte();
        if (c != 0xFF) continue;
        do
            c = next_byte();
        while (c == 0xFF);
        if (c != 0) return c;
    }
}

// The length counts its own two bytes. The comparison is written against m_length - m_pos so that
// m_pos + len cannot overflow; a length past the end stops at m_length.
void jpeg_decoder::skip_variable_marker() {
    dword len = read16_marker();
    if (len < 2) fail(JPGD_BAD_VARIABLE_MARKER);
    len -= 2;
    if (m_pos >= m_length || len >= m_length - m_pos)
        m_pos = m_length;
    else
        m_pos += len;
}

// One segment may hold several tables, each needing 17 header bytes plus its symbols. Class 0 (DC)
// tables go to slots 0-3 and class 1 (AC) to slots 4-7, the slots read_sos_marker selects;
// redefining a table reuses its block.
void jpeg_decoder::read_dht_marker() {
    dword len = read16_marker();
    if (len < 2) fail(JPGD_BAD_DHT_MARKER);
    len -= 2;
    while (len) {
        if (len < 17) fail(JPGD_BAD_DHT_MARKER);
        int index = next_byte();
        byte counts[17];
        counts[0] = 0;
        dword total = 0;
        for (int i = 1; i <= 16; i++) {
            counts[i] = (byte)next_byte();
            total += counts[i];
        }
        if (total > 255) fail(JPGD_BAD_DHT_COUNTS);
        len -= 17;
        if (total > len) fail(JPGD_BAD_DHT_MARKER);
        int tc = index >> 4, th = index & 15;
        if (tc > 1 || th > 3) fail(JPGD_BAD_DHT_INDEX);
        int slot = th + (tc ? 4 : 0);
        if (!m_huff[slot]) m_huff[slot] = static_cast<Huff*>(alloc(sizeof(Huff)));
        Huff& h = *m_huff[slot];
        std::memset(&h, 0, sizeof(h));
        std::memcpy(h.counts, counts, 17);
        for (dword i = 0; i < total; i++)
            h.symbols[i] = (byte)next_byte();
        len -= total;
        // Canonical codes; a table whose codes do not fit their lengths is refused.
        int32_t code = 0, k = 0;
        // valoffset[l] turns an l-bit code into its symbol index. Codes of up to 9 bits fill
        // 2^(9-l) entries of the 512-entry fast table with length<<8 | symbol; a lone 2-bit code
        // 01 fills entries 128 to 255. Since l is at least 1, every filled entry is non-zero, and
        // 0 means "longer code".
        for (int l = 1; l <= 16; l++) {
            h.valoffset[l] = k - code;
            for (int i = 0; i < counts[l]; i++) {
                if (code >= (1 << l)) fail(JPGD_BAD_DHT_COUNTS);
                if (l <= 9) {
                    int fill = 1 << (9 - l);
                    for (int f = 0; f < fill; f++)
                        h.fast[(code << (9 - l)) + f] = (word)(l << 8 | h.symbols[k]);
                }
                code++;
                k++;
            }
            // -1 marks a length with no codes so the slow search in huff_decode passes it by.
            h.maxcode[l] = counts[l] ? code - 1 : -1;
            code <<= 1;
        }
        h.maxcode[17] = 0x7FFFFFFF;
        h.defined = true;
    }
}

// pq selects 8-bit values (64 bytes) or 16-bit values (128 bytes). Values are stored at natural
// positions through ZAG, so dequantising multiplies index by index.
void jpeg_decoder::read_dqt_marker() {
    dword len = read16_marker();
    if (len < 2) fail(JPGD_BAD_DQT_MARKER);
    len -= 2;
    while (len) {
        int n = next_byte();
        len--;
        int tq = n & 15, pq = n >> 4;
        if (tq > 3) fail(JPGD_BAD_DQT_TABLE);
        dword size = pq ? 128 : 64;
        if (size > len) fail(JPGD_BAD_DQT_LENGTH);
        if (!m_quant[tq]) m_quant[tq] = static_cast<int32_t*>(alloc(64 * sizeof(int32_t)));
        for (int k = 0; k < 64; k++)
            m_quant[tq][ZAG[k]] = pq ? (int32_t)read16_marker() : next_byte();
        m_quantDefined[tq] = true;
        len -= size;
    }
}

// Only 8-bit samples and sizes from 1 to 8192 are taken. A component's tq is not checked here but
// when a scan uses it. For example, a sampling byte of 0x21 gives h=2 and v=1.
void jpeg_decoder::read_sof_marker() {
    dword len = read16_marker();
    if (next_byte() != 8) fail(JPGD_BAD_PRECISION);
    m_height = read16_marker();
    if (m_height < 1 || m_height > 8192) fail(JPGD_BAD_HEIGHT);
    m_width = read16_marker();
    if (m_width < 1 || m_width > 8192) fail(JPGD_BAD_WIDTH);
    m_compsInFrame = next_byte();
    if (m_compsInFrame > 4) fail(JPGD_TOO_MANY_COMPONENTS);
    if (len != 8 + 3 * (dword)m_compsInFrame) fail(JPGD_BAD_SOF_LENGTH);
    for (int i = 0; i < m_compsInFrame; i++) {
        Component& c = m_comp[i];
        c.id = (byte)next_byte();
        int hv = next_byte();
        c.h = (byte)(hv >> 4);
        c.v = (byte)(hv & 15);
        c.tq = (byte)next_byte();
        // Sampling factors outside 1 to 4 describe no picture.
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) fail(JPGD_UNSUPPORTED_SAMP_FACTORS);
    }
}

// Reads DHT, DQT and DRI segments and skips all other segments by their length, stopping at a
// frame, SOI, EOI or SOS marker, which the caller handles. RST, TEM and the reserved markers
// listed are refused here.
int jpeg_decoder::process_markers() {
    for (;;) {
        int c = next_marker();
        switch (c) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF:
        case 0xD8:
        case 0xD9:
        case 0xDA:
            return c;
        case 0xC4:
            read_dht_marker();
            break;
        case 0xDB:
            read_dqt_marker();
            break;
        case 0xDD:
            // The restart interval counts MCUs; 0 turns restarts off.
            if (read16_marker() != 4) fail(JPGD_BAD_DRI_LENGTH);
            m_restartInterval = read16_marker();
            break;
        case 0xCC:
            fail(JPGD_NO_ARITHMETIC_SUPPORT);
        case 0x01:
        case 0xC8:
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3:
        case 0xD4:
        case 0xD5:
        case 0xD6:
        case 0xD7:
            fail(JPGD_UNEXPECTED_MARKER);
        default:
            skip_variable_marker();
        }
    }
}

// Accepts SOI at offset 0, or within the first 512 bytes if another 0xFF follows it; the first FF
// D8 pair found ends the search either way. Three junk bytes followed by FF D8 FF give m_pos=5.
void jpeg_decoder::locate_soi_marker() {
    const byte* d = m_data;
    if (m_length >= 2 && d[0] == 0xFF && d[1] == 0xD8) {
        m_pos = 2;
        return;
    }
    for (dword i = 1; i <= 511 && (uint64_t)i + 1 < m_length; i++) {
        if (d[i] == 0xFF && d[i + 1] == 0xD8) {
            if ((uint64_t)i + 2 < m_length && d[i + 2] == 0xFF) {
                m_pos = i + 2;
                return;
            }
            break;
        }
    }
    fail(JPGD_NOT_JPEG);
}

// C0 and C1 frames are read as sequential Huffman pictures and C2 as progressive; any other frame
// type is refused. The outcome is left in m_error, e.g. JPGD_NOT_JPEG from locate_soi_marker.
void jpeg_decoder::locate_sof_marker() {
    if (m_error) return;
    try {
        locate_soi_marker();
        int c = process_markers();
        if (c == 0xC2) m_progressive = true;
        if (c == 0xC0 || c == 0xC1 || c == 0xC2)
            read_sof_marker();
        else if (c == 0xC9)
            fail(JPGD_NO_ARITHMETIC_SUPPORT);
        else
            fail(JPGD_UNSUPPORTED_MARKER);
    } catch (Fail&) {
    }
}

// ---- Frame and scans ------------------------------------------------------------------------

void jpeg_decoder::init_frame() {
    // Only greyscale, or three components whose chroma is 1x1 and whose luma is at most 2x2, are
    // decoded. For a width of 100 with luma h=2: m_mcusX=(100+15)/16=7; luma has blocksW=13 and
    // bufW=14, and chroma has cw=(100+1)/2=50, blocksW=7 and bufW=7. Each plane holds only one MCU
    // row: planeStride*v*8 bytes.
    if (m_error || m_frameInit) return;
    try {
        if (m_compsInFrame == 1) {
            // A lone component is never interleaved: its MCU is one block.
            m_comp[0].h = m_comp[0].v = 1;
            m_hmax = m_vmax = 1;
        } else if (m_compsInFrame == 3) {
            if (m_comp[1].h != 1 || m_comp[1].v != 1 || m_comp[2].h != 1 || m_comp[2].v != 1 ||
                m_comp[0].h > 2 || m_comp[0].v > 2)
                fail(JPGD_UNSUPPORTED_SAMP_FACTORS);
            m_hmax = m_comp[0].h;
            m_vmax = m_comp[0].v;
        } else {
            fail(JPGD_UNSUPPORTED_COLORSPACE);
        }
        m_mcusX = (m_width + 8 * m_hmax - 1) / (8 * m_hmax);
        m_mcusY = (m_height + 8 * m_vmax - 1) / (8 * m_vmax);
        dword blocksPerMcu = 0;
        for (int i = 0; i < m_compsInFrame; i++) {
            Component& c = m_comp[i];
            dword cw = (m_width * c.h + m_hmax - 1) / m_hmax, ch = (m_height * c.v + m_vmax - 1) / m_vmax;
            c.blocksW = (cw + 7) / 8;
            c.blocksH = (ch + 7) / 8;
            c.bufW = c.h * m_mcusX;
            c.bufH = c.v * m_mcusY;
            c.planeStride = c.bufW * 8;
            c.plane = static_cast<byte*>(alloc((size_t)c.planeStride * c.v * 8));
            blocksPerMcu += c.h * c.v;
        }
        if (m_mcusX * blocksPerMcu > 6144) fail(JPGD_ASSERTION_ERROR);
        // Greyscale lines come straight from the plane at 1 byte per pixel, colour lines at 4
        // bytes per pixel from m_line, which is rounded up to a multiple of 16 pixels.
        m_lineBytes = m_width * (m_compsInFrame == 1 ? 1 : 4);
        m_line = static_cast<byte*>(alloc(((m_width + 15) & ~15u) * 4));
        m_linesLeft = m_height;
        m_rowLinesLeft = 0;
        m_frameInit = true;
    } catch (Fail&) {
    }
}

// Each component id must match a frame component. Table selectors above 3 become -1 so init_scan
// can refuse them where they are needed. Sequential scans are forced to the full spectrum with no
// successive approximation.
void jpeg_decoder::read_sos_marker() {
    dword len = read16_marker();
    int n = next_byte();
    if (n < 1 || n > 4 || len != 6 + 2 * (dword)n || n > m_compsInFrame) fail(JPGD_BAD_SOS_LENGTH);
    bool used[4] = {false, false, false, false};
    for (int i = 0; i < n; i++) {
        int id = next_byte(), t = next_byte();
        int c = 0;
        while (c < m_compsInFrame && m_comp[c].id != id)
            c++;
        // Every component at most once in a scan.
        if (c == m_compsInFrame || used[c]) fail(JPGD_BAD_SOS_COMP_ID);
        used[c] = true;
        m_scanComp[i] = c;
        int td = t >> 4, ta = t & 15;
        m_scanDc[i] = td <= 3 ? td : -1;
        m_scanAc[i] = ta <= 3 ? ta + 4 : -1;
    }
    m_scanComps = n;
    m_ss = next_byte();
    m_se = next_byte();
    int a = next_byte();
    m_ah = a >> 4;
    m_al = a & 15;
    if (!m_progressive) {
        m_ss = 0;
        m_se = 63;
        m_ah = m_al = 0;
    }
}

// Returns false at EOI (setting m_endReached) or on any error. Progressive rules checked: DC scans
// have ss=se=0, AC scans cover one component, and a refinement's ah must be al+1. Interleaved
// scans take at most 10 blocks per MCU.
bool jpeg_decoder::init_scan() {
    if (m_error) return false;
    try {
        int c = process_markers();
        if (c == 0xD9) {
            m_endReached = true;
            return false;
        }
        if (c != 0xDA) fail(JPGD_UNEXPECTED_MARKER);
        read_sos_marker();
        if (m_progressive) {
            if (m_se < m_ss || m_se > 63 || (m_ss == 0 && m_se != 0) || (m_ss > 0 && m_scanComps != 1))
                fail(JPGD_BAD_SOS_SPECTRAL);
            if ((m_ah != 0 && m_ah != m_al + 1) || m_al > 13) fail(JPGD_BAD_SOS_SUCCESSIVE);
        }
        if (m_scanComps > 1) {
            dword blocks = 0;
            for (int i = 0; i < m_scanComps; i++)
                blocks += m_comp[m_scanComp[i]].h * m_comp[m_scanComp[i]].v;
            if (blocks > 10) fail(JPGD_UNSUPPORTED_SAMP_FACTORS);
        }
        for (int i = 0; i < m_scanComps; i++) {
            bool needDc = !m_progressive || m_ss == 0;
            bool needAc = !m_progressive || m_ss != 0;
            if (needDc && (m_scanDc[i] < 0 || !m_huff[m_scanDc[i]] || !m_huff[m_scanDc[i]]->defined))
                fail(JPGD_UNDEFINED_HUFF_TABLE);
            if (needAc && (m_scanAc[i] < 0 || !m_huff[m_scanAc[i]] || !m_huff[m_scanAc[i]]->defined))
                fail(JPGD_UNDEFINED_HUFF_TABLE);
            int tq = m_comp[m_scanComp[i]].tq;
            if (tq > 3 || !m_quantDefined[tq]) fail(JPGD_UNDEFINED_QUANT_TABLE);
        }
        // Each scan starts with fresh DC predictors, restart counters, EOB run and bit buffer.
        for (Component& comp : m_comp)
            comp.dcPred = 0;
        m_restartsLeft = m_restartInterval;
        m_nextRestart = 0;
        m_eobrun = 0;
        reset_bits();
        return true;
    } catch (Fail&) {
        return false;
    }
}

// ---- Entropy-coded data ---------------------------------------------------------------------

void jpeg_decoder::reset_bits() {
    m_bitbuf = 0;
    m_bitcnt = 0;
    m_markerHit = false;
}

// Markers stay in the input; in their place, and after the end of the data, the stream reads
// as one bits.
void jpeg_decoder::fill_bits() {
    // Keeps the 64-bit buffer left-aligned and tops it up by whole bytes to at least 57 bits; from
    // empty it loads 8 bytes. FF 00 yields an 0xFF data byte, while any other 0xFF stops reading
    // and leaves the marker at m_pos for process_restart or process_markers.
    while (m_bitcnt <= 56) {
        dword b;
        if (m_markerHit || m_pos >= m_length) {
            m_markerHit = true;
            b = 0xFF;
        } else {
            b = m_data[m_pos];
            if (b == 0xFF) {
                if (m_pos + 1 < m_length && m_data[m_pos + 1] == 0)
                    m_pos += 2;
                else
                    m_markerHit = true;
            } else {
                m_pos++;
            }
        }
        m_bitbuf |= (uint64_t)b << (56 - m_bitcnt);
        m_bitcnt += 8;
    }
}

inline int jpeg_decoder::get_bits(int n) {
    // n=0 has to return early: a shift by 64 is undefined. Callers take at most 15 bits, which one
    // fill_bits always covers.
    if (n == 0) return 0;
    if (m_bitcnt < n) fill_bits();
    int v = (int)(m_bitbuf >> (64 - n));
    m_bitbuf <<= n;
    m_bitcnt -= n;
    return v;
}

// The top 9 bits index the fast table. Longer codes are found by comparing each l-bit prefix with
// maxcode[l]. The idx range check keeps symbols reads inside the table.
inline int jpeg_decoder::huff_decode(const Huff& h) {
    if (m_bitcnt < 16) fill_bits();
    word e = h.fast[m_bitbuf >> (64 - 9)];
    if (e) {
        int l = e >> 8;
        m_bitbuf <<= l;
        m_bitcnt -= l;
        return e & 0xFF;
    }
    for (int l = 10; l <= 16; l++) {
        int32_t code = (int32_t)(m_bitbuf >> (64 - l));
        if (code <= h.maxcode[l]) {
            int32_t idx = h.valoffset[l] + code;
            if (idx < 0 || idx > 255) return 0;
            m_bitbuf <<= l;
            m_bitcnt -= l;
            return h.symbols[idx];
        }
    }
    // No such code: damaged data reads as an end of block.
    return 0;
}

// Drops leftover bits, looks within 1536 bytes for 0xFF, skips fill bytes and expects RSTn, where
// n cycles 0 to 7: after RST7 comes RST0. The DC predictors and EOB run restart with it.
void jpeg_decoder::process_restart() {
    reset_bits();
    int c = 0, i;
    for (i = 0; i < 1536; i++)
        if ((c = next_byte()) == 0xFF) break;
    if (i == 1536) fail(JPGD_BAD_RESTART_MARKER);
    do
        c = next_byte();
    while (c == 0xFF);
    if (c != 0xD0 + m_nextRestart) fail(JPGD_BAD_RESTART_MARKER);
    for (Component& comp : m_comp)
        comp.dcPred = 0;
    m_restartsLeft = m_restartInterval;
    m_eobrun = 0;
    m_nextRestart = (m_nextRestart + 1) & 7;
}

// One block of a sequential scan, dequantised into natural order; the written positions are
// listed so that the caller clears exactly those.
void jpeg_decoder::decode_block_seq(int i, int32_t* blk, int* written, int* nwritten) {
    // On entry blk must be all zero; the positions written, in natural order, are returned so the
    // caller can clear just those. The DC predictor wraps at 16 bits through the casts.
    Component& c = m_comp[m_scanComp[i]];
    const Huff& dc = *m_huff[m_scanDc[i]];
    const Huff& ac = *m_huff[m_scanAc[i]];
    const int32_t* q = m_quant[c.tq];
    int s = huff_decode(dc);
    if (s > 15) fail(JPGD_DECODE_ERROR);
    int diff = s ? extend(get_bits(s), s) : 0;
    c.dcPred = (int16_t)(uint16_t)(c.dcPred + diff);
    blk[0] = c.dcPred * q[0];
    int n = 0;
    written[n++] = 0;
    for (int k = 1; k < 64; k++) {
        int rs = huff_decode(ac);
        int r = rs >> 4;
        s = rs & 15;
        if (s) {
            k += r;
            if (k > 63) fail(JPGD_DECODE_ERROR);
            int z = ZAG[k];
            blk[z] = extend(get_bits(s), s) * q[z];
            written[n++] = z;
        } else if (r == 15) {
            k += 15;
        } else {
            break;
        }
    }
    *nwritten = n;
}

// Coefficients form a row-major grid of bufW by bufH blocks of 64 int16 values; with bufW=14,
// block (2,1) starts at (14+2)*64=1024. Indexes outside the grid fail instead of reading past it.
int16_t* jpeg_decoder::coef_block(int c, dword bx, dword by) {
    Component& comp = m_comp[c];
    if (!comp.coef || bx >= comp.bufW || by >= comp.bufH) fail(JPGD_ASSERTION_ERROR);
    return comp.coef + ((size_t)by * comp.bufW + bx) * 64;
}

// Decodes the current scan into the coefficient buffers (progressive pictures and sequential
// pictures of several scans).
void jpeg_decoder::decode_scan_to_buffers() {
    // Coefficients are stored undequantised but shifted up by al; load_next_row dequantises them
    // later. p1 is the bit a refinement adds and m1 its negative.
    enum { SEQ, DC_FIRST, DC_REFINE, AC_FIRST, AC_REFINE } kind;
    if (!m_progressive)
        kind = SEQ;
    else if (m_ss == 0)
        kind = m_ah == 0 ? DC_FIRST : DC_REFINE;
    else
        kind = m_ah == 0 ? AC_FIRST : AC_REFINE;
    const int p1 = 1 << m_al, m1 = -p1;

    auto block = [&](int i, dword bx, dword by) {
        int c = m_scanComp[i];
        int16_t* b = coef_block(c, bx, by);
        Component& comp = m_comp[c];
        switch (kind) {
        case SEQ:
        case DC_FIRST: {
            int s = huff_decode(*m_huff[m_scanDc[i]]);
            if (s > 15) fail(JPGD_DECODE_ERROR);
            int diff = s ? extend(get_bits(s), s) : 0;
            comp.dcPred = (int16_t)(uint16_t)(comp.dcPred + diff);
            b[0] = (int16_t)(comp.dcPred * p1);
            if (kind == DC_FIRST) break;
            const Huff& ac = *m_huff[m_scanAc[i]];
            for (int k = 1; k < 64; k++) {
                int rs = huff_decode(ac);
                int r = rs >> 4;
                s = rs & 15;
                if (s) {
                    k += r;
                    if (k > 63) fail(JPGD_DECODE_ERROR);
                    b[ZAG[k]] = (int16_t)extend(get_bits(s), s);
                } else if (r == 15) {
                    k += 15;
                } else {
                    break;
                }
            }
            break;
        }
        case DC_REFINE:
            if (get_bits(1)) b[0] = (int16_t)(b[0] | p1);
            break;
        case AC_FIRST: {
            if (m_eobrun > 0) {
                m_eobrun--;
                break;
            }
            const Huff& ac = *m_huff[m_scanAc[i]];
            for (int k = m_ss; k <= m_se; k++) {
                int rs = huff_decode(ac);
                int r = rs >> 4, s = rs & 15;
                if (s) {
                    k += r;
                    if (k > 63) fail(JPGD_DECODE_ERROR);
                    b[ZAG[k]] = (int16_t)(extend(get_bits(s), s) * p1);
                } else if (r == 15) {
                    k += 15;
                    if (k > 63) fail(JPGD_DECODE_ERROR);
                } else {
                    // An EOB run: this block and the next 2^r+extra-1 blocks end here. For r=2
                    // with extra bits 01, m_eobrun=4+1=5 before the decrement, so 4 more blocks
                    // are skipped.
                    m_eobrun = 1u << r;
                    if (r) m_eobrun += get_bits(r);
                    m_eobrun--;
                    break;
                }
            }
            break;
        }
        case AC_REFINE: {
            const Huff& ac = *m_huff[m_scanAc[i]];
            int k = m_ss;
            // A new coefficient is always ±p1, placed after r zero coefficients have been skipped.
            // Non-zero coefficients passed on the way read one correction bit, which adds p1 away
            // from zero if that bit is not yet set.
            if (m_eobrun == 0) {
                for (; k <= m_se; k++) {
                    int rs = huff_decode(ac);
                    int r = rs >> 4, s = rs & 15;
                    if (s) {
                        s = get_bits(1) ? p1 : m1;
                    } else if (r != 15) {
                        // Unlike AC_FIRST, the run here includes the current block, which the loop
                        // below refines before decrementing.
                        m_eobrun = 1u << r;
                        if (r) m_eobrun += get_bits(r);
                        break;
                    }
                    // Skip r zero coefficients, correcting the non-zero ones passed on the way.
                    while (k <= m_se) {
                        int16_t* coef = &b[ZAG[k]];
                        if (*coef != 0) {
                            if (get_bits(1) && (*coef & p1) == 0)
                                *coef = (int16_t)(*coef + (*coef >= 0 ? p1 : m1));
                        } else {
                            if (--r < 0) break;
                        }
                        k++;
                    }
                    if (s) {
                        if (k > 63) fail(JPGD_DECODE_ERROR);
                        b[ZAG[k]] = (int16_t)s;
                    }
                }
            }
            if (m_eobrun > 0) {
                for (; k <= m_se; k++) {
                    int16_t* coef = &b[ZAG[k]];
                    if (*coef != 0 && get_bits(1) && (*coef & p1) == 0)
                        *coef = (int16_t)(*coef + (*coef >= 0 ? p1 : m1));
                }
                m_eobrun--;
            }
            break;
        }
        }
    };

    // A one-component scan walks only the component's real blocks, and each block counts as one
    // MCU for restarts; interleaved scans walk whole MCUs, padding included. With luma bufW=14 and
    // blocksW=13, the last column is only decoded by interleaved scans.
    if (m_scanComps == 1) {
        const Component& comp = m_comp[m_scanComp[0]];
        for (dword by = 0; by < comp.blocksH; by++)
            for (dword bx = 0; bx < comp.blocksW; bx++) {
                if (m_restartInterval && m_restartsLeft == 0) process_restart();
                block(0, bx, by);
                m_restartsLeft--;
            }
    } else {
        for (dword my = 0; my < m_mcusY; my++)
            for (dword mx = 0; mx < m_mcusX; mx++) {
                if (m_restartInterval && m_restartsLeft == 0) process_restart();
                for (int i = 0; i < m_scanComps; i++) {
                    const Component& comp = m_comp[m_scanComp[i]];
                    for (dword by = 0; by < comp.v; by++)
                        for (dword bx = 0; bx < comp.h; bx++)
                            block(i, mx * comp.h + bx, my * comp.v + by);
                }
                m_restartsLeft--;
            }
    }
}

// Allocates a coefficient buffer for every component and decodes every scan until EOI or an error.
// With m_multiScan already set, a sequential picture's first scan is taken as set up by begin.
void jpeg_decoder::init_progressive() {
    if (m_error) return;
    try {
        if (m_compsInFrame == 4) fail(JPGD_UNSUPPORTED_COLORSPACE);
        for (int i = 0; i < m_compsInFrame; i++) {
            Component& c = m_comp[i];
            c.coef = static_cast<int16_t*>(alloc((size_t)c.bufW * c.bufH * 64 * sizeof(int16_t)));
        }
        bool scan = m_multiScan; // a sequential picture arrives here with its first scan set up
        if (!scan) scan = init_scan();
        // Real pictures have a few dozen scans, together a few passes over the picture's blocks;
        // a file of thousands of (even empty) scans would keep us walking the picture for minutes.
        uint64_t frameBlocks = 0, work = 0;
        for (int i = 0; i < m_compsInFrame; i++)
            frameBlocks += (uint64_t)m_comp[i].bufW * m_comp[i].bufH;
        // For 1024x768 at 4:2:0 the frame has 12288+3072+3072=18432 blocks; 64 passes give
        // 1179648, below 2^24, so the budget is 2^24 blocks.
        const uint64_t budget =
            frameBlocks * kMaxPasses > kMinScanWork ? frameBlocks * kMaxPasses : kMinScanWork;
        int scans = 0;
        while (scan) {
            for (int i = 0; i < m_scanComps; i++)
                work += (uint64_t)m_comp[m_scanComp[i]].bufW * m_comp[m_scanComp[i]].bufH;
            if (++scans > kMaxScans || work > budget) fail(JPGD_DECODE_ERROR);
            decode_scan_to_buffers();
            reset_bits();
            scan = init_scan();
        }
        // After a failure m_multiScan stays false and begin reports -1.
        if (m_error) return;
        m_multiScan = true;
    } catch (Fail&) {
    }
}

// Once ready it returns 0 at once. A sequential picture whose first scan holds every component is
// decoded line by line straight from the stream; any other picture is decoded into buffers first.
// A sequential picture with no scan before EOI is an error.
int jpeg_decoder::begin() {
    if (m_error) return -1;
    if (m_ready) return 0;
    init_frame();
    if (m_error) return -1;
    if (m_progressive) {
        init_progressive();
    } else {
        if (!init_scan()) {
            if (!m_error) terminate(JPGD_UNEXPECTED_MARKER);
            return -1;
        }
        // A first scan without every component starts a picture of several scans: decode them
        // all before the first line.
        if (m_scanComps != m_compsInFrame) {
            m_multiScan = true;
            init_progressive();
        }
    }
    if (m_error) return -1;
    m_ready = true;
    return 0;
}

// ---- Output ---------------------------------------------------------------------------------

namespace {

// One 8-point inverse DCT with 13-bit constants: c[k] is coefficient k, out[i] the unshifted
// sample i. Both passes share it; they differ only in where they read and how they scale.
inline void Idct8(const int64_t c[8], int64_t out[8]) {
    // Even inputs build tmp10 to tmp13 and odd inputs tmp0 to tmp3; each output pair i and 7-i is
    // their sum and difference.
    int64_t z1 = (c[2] + c[6]) * 4433;
    int64_t tmp2 = z1 + c[6] * -15137;
    int64_t tmp3 = z1 + c[2] * 6270;
    int64_t tmp0 = (c[0] + c[4]) * 8192;
    int64_t tmp1 = (c[0] - c[4]) * 8192;
    const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    tmp0 = c[7];
    tmp1 = c[5];
    tmp2 = c[3];
    tmp3 = c[1];
    z1 = tmp0 + tmp3;
    int64_t z2 = tmp1 + tmp2;
    int64_t z3 = tmp0 + tmp2;
    int64_t z4 = tmp1 + tmp3;
    const int64_t z5 = (z3 + z4) * 9633;
    tmp0 *= 2446;
    tmp1 *= 16819;
    tmp2 *= 25172;
    tmp3 *= 12299;
    z1 *= -7373;
    z2 *= -20995;
    z3 = z3 * -16069 + z5;
    z4 = z4 * -3196 + z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;
    out[0] = tmp10 + tmp3;
    out[7] = tmp10 - tmp3;
    out[1] = tmp11 + tmp2;
    out[6] = tmp11 - tmp2;
    out[2] = tmp12 + tmp1;
    out[5] = tmp12 - tmp1;
    out[3] = tmp13 + tmp0;
    out[4] = tmp13 - tmp0;
}

} // namespace

// Integer inverse DCT: columns first, keeping two extra fraction bits, then rows.
void jpeg_decoder::idct(const int32_t* in, byte* out, dword stride) {
    // A column with only DC gives DC*4 everywhere, the same as the general path after its shift of
    // 11, which keeps 2 fraction bits.
    int32_t ws[64];
    int64_t c[8], v[8];
    for (int col = 0; col < 8; col++) {
        const int32_t* p = in + col;
        int32_t* w = ws + col;
        if (!(p[8] | p[16] | p[24] | p[32] | p[40] | p[48] | p[56])) {
            int32_t dc = (int32_t)((int64_t)p[0] * 4);
            for (int r = 0; r < 8; r++)
                w[r * 8] = dc;
            continue;
        }
        for (int k = 0; k < 8; k++)
            c[k] = p[k * 8];
        Idct8(c, v);
        for (int i = 0; i < 8; i++)
            w[i * 8] = (int32_t)((v[i] + 1024) >> 11);
    }
    auto clamp = [](int64_t x) -> byte {
        x += 128;
        return (byte)(x < 0 ? 0 : x > 255 ? 255 : x);
    };
    // The shift of 18 removes the 13-bit constants, the 2 fraction bits and the transform's 3-bit
    // scale; the DC-only shortcut shifts by 5 because it carries no constant. A lone dequantised
    // DC of 80 gives 320 per column, then (320+16)>>5=10, and with the level shift the output is
    // 138.
    for (int r = 0; r < 8; r++) {
        const int32_t* w = ws + r * 8;
        byte* o = out + (size_t)r * stride;
        if (!(w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7])) {
            byte b = clamp(((int64_t)w[0] + 16) >> 5);
            for (int i = 0; i < 8; i++)
                o[i] = b;
            continue;
        }
        for (int k = 0; k < 8; k++)
            c[k] = w[k];
        Idct8(c, v);
        for (int i = 0; i < 8; i++)
            o[i] = clamp((v[i] + 0x20000) >> 18);
    }
}

// Decodes one MCU row straight into the planes. blk stays all zero between blocks by clearing only
// the written positions, instead of all 64.
void jpeg_decoder::decode_next_row_sequential() {
    int32_t blk[64];
    int written[64], n = 0;
    std::memset(blk, 0, sizeof(blk));
    for (dword mx = 0; mx < m_mcusX; mx++) {
        if (m_restartInterval && m_restartsLeft == 0) process_restart();
        for (int i = 0; i < m_scanComps; i++) {
            Component& c = m_comp[m_scanComp[i]];
            for (dword by = 0; by < c.v; by++)
                for (dword bx = 0; bx < c.h; bx++) {
                    decode_block_seq(i, blk, written, &n);
                    idct(blk, c.plane + (size_t)by * 8 * c.planeStride + (mx * c.h + bx) * 8, c.planeStride);
                    for (int k = 0; k < n; k++)
                        blk[written[k]] = 0;
                }
        }
        m_restartsLeft--;
    }
}

// Dequantises and transforms MCU row m_mcuRow of every component into its plane. The quantisation
// tables are read only after all scans, so the last table defined under each number is the one
// applied.
void jpeg_decoder::load_next_row() {
    int32_t blk[64];
    for (int ci = 0; ci < m_compsInFrame; ci++) {
        Component& c = m_comp[ci];
        const int32_t* q = m_quant[c.tq & 3];
        if (!q) fail(JPGD_UNDEFINED_QUANT_TABLE);
        for (dword by = 0; by < c.v; by++)
            for (dword bx = 0; bx < c.bufW; bx++) {
                const int16_t* b = coef_block(ci, bx, m_mcuRow * c.v + by);
                for (int k = 0; k < 64; k++)
                    blk[k] = b[k] * q[k];
                idct(blk, c.plane + (size_t)by * 8 * c.planeStride + bx * 8, c.planeStride);
            }
    }
}

// Returns 0 with one line, 1 once every line has gone out, and -1 on error or before begin. Each
// MCU row gives 8*vmax lines, but m_linesLeft ends the last row early: a height of 100 with vmax=2
// has 7 rows, the last giving only 4 lines.
int jpeg_decoder::decode(const void** line, dword* bytes) {
    if (m_error || !m_ready) return -1;
    if (m_linesLeft == 0) return 1;
    try {
        if (m_rowLinesLeft == 0) {
            if (m_mcuRow >= m_mcusY) fail(JPGD_ASSERTION_ERROR);
            if (m_multiScan)
                load_next_row();
            else
                decode_next_row_sequential();
            m_mcuRow++;
            m_rowLine = 0;
            m_rowLinesLeft = 8 * m_vmax;
        }
        const dword y = m_rowLine;
        const byte* py = m_comp[0].plane + (size_t)y * m_comp[0].planeStride;
        // The greyscale line points into the plane, so it holds only until the call that decodes
        // the next MCU row.
        if (m_compsInFrame == 1) {
            *line = py;
        } else {
            const dword cy = y / m_vmax;
            const byte* pcb = m_comp[1].plane + (size_t)cy * m_comp[1].planeStride;
            const byte* pcr = m_comp[2].plane + (size_t)cy * m_comp[2].planeStride;
            // Clamping through a table: Y plus a colour term lies in -270..525.
            static const struct Range {
                byte v[1024];
                Range() {
                    for (int i = 0; i < 1024; i++)
                        v[i] = (byte)(i < 384 ? 0 : i > 639 ? 255 : i - 384);
                }
            } range;
            // Offsetting by 384 lets negative sums index the table directly.
            const byte* clamp = range.v + 384;
            dword* o = reinterpret_cast<dword*>(m_line);
            auto put = [&](dword x, int Y, int rc, int gc, int bc) {
                // Bytes red, green, blue, 0 in memory order.
                o[x] = (dword)clamp[Y + rc] | (dword)clamp[Y + gc] << 8 | (dword)clamp[Y + bc] << 16;
            };
            // One chroma sample serves each pixel pair. An odd width leaves a last pixel: at width
            // 101, pixel 100 uses chroma sample 50.
            if (m_hmax == 2) {
                dword x = 0;
                for (; x + 1 < m_width; x += 2) {
                    int cb = pcb[x >> 1], cr = pcr[x >> 1];
                    // The green terms are summed in fixed point and shifted once, matching the
                    // tables built in init.
                    int rc = m_cr_r[cr], gc = (m_cr_g[cr] + m_cb_g[cb]) >> 16, bc = m_cb_b[cb];
                    put(x, py[x], rc, gc, bc);
                    put(x + 1, py[x + 1], rc, gc, bc);
                }
                if (x < m_width) {
                    int cb = pcb[x >> 1], cr = pcr[x >> 1];
                    put(x, py[x], m_cr_r[cr], (m_cr_g[cr] + m_cb_g[cb]) >> 16, m_cb_b[cb]);
                }
            } else {
                for (dword x = 0; x < m_width; x++) {
                    int cb = pcb[x], cr = pcr[x];
                    put(x, py[x], m_cr_r[cr], (m_cr_g[cr] + m_cb_g[cb]) >> 16, m_cb_b[cb]);
                }
            }
            *line = m_line;
        }
        *bytes = m_lineBytes;
        // All three counters advance together; m_rowLinesLeft reaching 0 makes the next call
        // produce a new MCU row.
        m_rowLine++;
        m_rowLinesLeft--;
        m_linesLeft--;
        return 0;
    } catch (Fail&) {
        return -1;
    }
}
