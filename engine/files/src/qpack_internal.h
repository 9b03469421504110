// Byte-level helpers of the pack format shared by the pack sources; not part of the interface.
#ifndef QARN_ENGINE_QPACK_INTERNAL_H
#define QARN_ENGINE_QPACK_INTERNAL_H

#include "qarn_types.h"
#include "qfile.h"

namespace qpack_detail {

dword Get32(const byte* p);
void Put32(byte* p, dword v);
// Checksum of a 28-byte header, taken with its checksum field as 0.
dword HeaderChecksum(const byte* header);
void MakeHeader(byte* header, const byte* magic, dword vendor, byte version, dword count);
// The 92 bytes of a record as written: data offset 0, reserved bytes 0.
void EncodeRecord(byte* out, const QPK_FILEINFO& info);
// From 92 bytes (shorter records zero-padded first); the name is always terminated.
void DecodeRecord(const byte* in, QPK_FILEINFO* info);
// Store names compared ignoring ASCII case, at most 64 characters.
bool NameEqual(const char* a, const char* b);
// The 8-bit store name of a 16-bit name.
void StoreNameOf(char* out, const wchar16* name);
// Bytes of a record at offset at that lie before the table (at most 92), 0 when no record can
// start there.
dword RecordSpan(dword at, dword tableStart);
// A record from the n bytes read at offset at (n from RecordSpan); false when its size word does
// not fit them.
bool DecodeRecordAt(const byte* bytes, dword n, dword at, QPK_FILEINFO* info);
// n bytes (n > 0) from offset into a new block of *out: QPK_OK, QPK_ERR_MEMORY or QPK_ERR_FAILED
// (then nothing is left allocated).
int ReadBlock(ClassQFile* file, dword offset, dword n, byte** out);

} // namespace qpack_detail

#endif
