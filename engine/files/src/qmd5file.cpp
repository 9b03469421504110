// MD5 of files, kept apart from the other digests so that programs that only hash data do not
// pull in the file module.
#include <memory>

#include "qfile.h"
#include "qstd.h"

namespace {
const dword kBlock = 8192;
}

bool ClassQStd::MD5File(char* text, ClassQFile* file) {
    if (!text) return false;
    text[0] = 0;
    if (!file) return false;
    dword size = file->Size();
    // Size bytes make sense only from the start, wherever the position was left.
    file->Seek(0);
    std::unique_ptr<byte[]> buffer(new (std::nothrow) byte[kBlock]);
    if (!buffer) return false;
    dword count[2], state[4];
    byte block[64];
    MD5Init(count, state);
    for (dword done = 0; done < size;) {
        dword n = size - done < kBlock ? size - done : kBlock;
        if (!file->Read(buffer.get(), n)) {
            text[0] = 0;
            return false;
        }
        MD5Update(buffer.get(), n, count, state, block);
        done += n;
    }
    MD5Finalize(text, block, count, state);
    return true;
}

bool ClassQStd::MD5File(char* text, const char* path) {
    if (!text) return false;
    text[0] = 0;
    ClassQFile file;
    if (!path || !file.Open(path, QFILE_MODE_READ)) return false;
    bool ok = MD5File(text, &file);
    file.Close();
    return ok;
}
