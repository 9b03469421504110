/*
 * Serialises a Song into the bytes of an XM module: first the fixed header and 256-byte order
 * table, then each pattern as a small header followed by packed cells, then each instrument with
 * its one sample. Fields go out little-endian through put16 and put32 in a fixed order, so
 * inserting or dropping one shifts everything after it. Sample data are 16-bit and stored as
 * differences between successive values.
 */
#include "xm_writer.h"

#include <algorithm>

#include "asset_kit.h"

namespace xm {
namespace {

void put8(std::vector<uint8_t>& b, unsigned v) {
    b.push_back(uint8_t(v));
}
using assetkit::put16;
using assetkit::put32;
void putText(std::vector<uint8_t>& b, const std::string& s, size_t size) {
    for (size_t i = 0; i < size; ++i)
        b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

// A cell packed as the format allows: a flag byte naming the fields that follow.
void putCell(std::vector<uint8_t>& b, const Cell& c) {
    // Bit 7 marks a packed cell, and each low bit says that one field follows. A zero field is
    // left out, so an empty cell is the single byte 0x80.
    uint8_t flags = 0x80;
    if (c.note) flags |= 1;
    if (c.instrument) flags |= 2;
    if (c.volume) flags |= 4;
    if (c.effect) flags |= 8;
    if (c.parameter) flags |= 16;
    put8(b, flags);
    if (c.note) put8(b, c.note);
    if (c.instrument) put8(b, c.instrument);
    if (c.volume) put8(b, c.volume);
    if (c.effect) put8(b, c.effect);
    if (c.parameter) put8(b, c.parameter);
}

} // namespace

std::vector<uint8_t> encode(const Song& song) {
    std::vector<uint8_t> b;
    putText(b, "Extended Module: ", 17);
    putText(b, song.name, 20);
    put8(b, 0x1A);
    putText(b, "qarn asset builder", 20);
    put16(b, 0x0104);
    // 276 is the size counted from this field through the order table: 4 bytes, eight 16-bit
    // fields and 256 order bytes.
    put32(b, 276);
    put16(b, unsigned(song.order.size()));
    put16(b, unsigned(song.restart));
    put16(b, unsigned(song.channels));
    put16(b, unsigned(song.patterns.size()));
    put16(b, unsigned(song.instruments.size()));
    put16(b, 1); // linear frequencies
    put16(b, unsigned(song.tempo));
    put16(b, unsigned(song.bpm));
    // The table is always 256 bytes; unused entries are zero.
    for (size_t i = 0; i < 256; ++i)
        put8(b, i < song.order.size() ? song.order[i] : 0);

    for (const Pattern& p : song.patterns) {
        std::vector<uint8_t> data;
        for (const Cell& c : p.cells)
            putCell(data, c);
        // 9 is this pattern header's own length: the 4-byte length, a zero byte, the row count and
        // the packed size.
        put32(b, 9);
        put8(b, 0);
        put16(b, unsigned(p.rows));
        put16(b, unsigned(data.size()));
        b.insert(b.end(), data.begin(), data.end());
    }

    for (const Instrument& ins : song.instruments) {
        const size_t start = b.size();
        put32(b, 263);
        putText(b, ins.name, 22);
        put8(b, 0);
        put16(b, 1);
        // 40 matches the sample header written below: three 32-bit fields, six single bytes and a
        // 22-byte name.
        put32(b, 40);
        for (int i = 0; i < 96; ++i)
            put8(b, 0);
        const size_t points = std::min<size_t>(ins.volumeEnvelope.size(), 12);
        for (size_t i = 0; i < 12; ++i) {
            put16(b, i < points ? ins.volumeEnvelope[i].first : 0);
            put16(b, i < points ? ins.volumeEnvelope[i].second : 0);
        }
        for (int i = 0; i < 12; ++i)
            put32(b, 0); // panning envelope
        put8(b, unsigned(points));
        put8(b, 0);
        put8(b, 0), put8(b, 0), put8(b, 0); // volume sustain, loop start, loop end
        put8(b, 0), put8(b, 0), put8(b, 0); // panning sustain, loop start, loop end
        put8(b, points ? 1 : 0);            // volume envelope on
        put8(b, 0);
        put8(b, 0), put8(b, 0), put8(b, 0), put8(b, 0); // vibrato
        put16(b, ins.fadeout);
        // The fields above come to 241 bytes; zeros pad the header to the 263 bytes its first
        // field declares.
        while (b.size() - start < 263)
            put8(b, 0);

        const Sample& s = ins.sample;
        // Lengths and loop points count bytes, so the 16-bit sample counts are doubled; the 0x10
        // flag below marks the data as 16-bit.
        put32(b, uint32_t(s.data.size() * 2));
        put32(b, s.loop ? s.loopStart * 2 : 0);
        put32(b, s.loop ? s.loopLength * 2 : 0);
        put8(b, s.volume);
        put8(b, uint8_t(s.finetune));
        put8(b, (s.loop ? 1 : 0) | 0x10);
        put8(b, s.panning);
        put8(b, uint8_t(s.relativeNote));
        put8(b, 0);
        putText(b, ins.name, 22);
        int16_t previous = 0;
        for (int16_t v : s.data) {
            // The int16 casts make each difference wrap within 16 bits, and summing the
            // differences on reading undoes it.
            put16(b, uint16_t(int16_t(v - previous)));
            previous = v;
        }
    }
    return b;
}

bool write(const std::string& path, const Song& song) {
    return assetkit::writeFile(path, encode(song));
}

} // namespace xm
