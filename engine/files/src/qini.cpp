// Settings files: parsing through a window of the data, and appending CR LF lines to a file.
#include "qini.h"

#include <cstring>

#include "qmemory.h"
#include "qstd.h"

namespace {

bool IsBlank(byte c) {
    return ClassQStd::IsWhiteSpace(static_cast<char>(c));
}

// Trims whitespace, then one pair of surrounding double quotes.
void Clean(char* text) {
    ClassQStd::StrTrim(text);
    dword n = ClassQStd::StrLen(text);
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
        memmove(text, text + 1, n - 2);
        text[n - 2] = 0;
    }
}

bool HasAny(const char* text, const char* set) {
    for (dword i = 0; text[i] && i < QSTD_MAX_LEN; ++i)
        if (strchr(set, text[i])) return true;
    return false;
}

// True when an "=" of the value would stand outside quotes once the value is written between
// two quotes: the reader would then start the value again there.
bool BreaksQuotes(const char* value) {
    bool quoted = true;
    for (dword i = 0; value[i] && i < QSTD_MAX_LEN; ++i) {
        if (value[i] == '"') quoted = !quoted;
        if (value[i] == '=' && !quoted) return true;
    }
    return false;
}

// A key reads back only when it is not empty after trimming and holds nothing the parser treats
// specially.
bool GoodKey(const char* key) {
    if (!key || HasAny(key, "\r\n#;=\"")) return false;
    for (dword i = 0; key[i] && i < QSTD_MAX_LEN; ++i)
        if (!IsBlank(static_cast<byte>(key[i]))) return true;
    return false;
}

} // namespace

ClassQIni::ClassQIni()
    : m_source(nullptr), m_buffer(nullptr), m_viewBase(0), m_position(0), m_dataSize(0), m_loaded(0),
      m_bufferSize(0), m_open(false), m_memory(false) {}

ClassQIni::~ClassQIni() {
    Close();
}

// The window of a file that has just been opened (or created: nothing to read yet).
bool ClassQIni::StartFile(bool opened, bool created) {
    if (!opened) return false;
    m_buffer = static_cast<byte*>(ClassQMemory::Alloc(QINI_BUFFER_SIZE));
    if (!m_buffer) {
        m_file.Close();
        return false;
    }
    m_dataSize = created ? 0 : m_file.Size();
    m_bufferSize = QINI_BUFFER_SIZE;
    m_open = true;
    m_memory = false;
    ResetCursor();
    return true;
}

bool ClassQIni::Open(const char* path, byte mode) {
    Close();
    return StartFile(m_file.Open(path, mode), false);
}

bool ClassQIni::Open(const wchar16* path, byte mode) {
    Close();
    return StartFile(m_file.Open(path, mode), false);
}

bool ClassQIni::OpenData(const void* data, dword length) {
    Close();
    if (!data || length == 0) return false;
    m_source = static_cast<const byte*>(data);
    m_dataSize = length;
    m_bufferSize = QINI_BUFFER_SIZE;
    m_open = true;
    m_memory = true;
    ResetCursor();
    return true;
}

bool ClassQIni::New(const char* path) {
    Close();
    return StartFile(m_file.New(path), true);
}

bool ClassQIni::New(const wchar16* path) {
    Close();
    return StartFile(m_file.New(path), true);
}

void ClassQIni::Close() {
    if (m_open && !m_memory) {
        ClassQMemory::DeAlloc(m_buffer);
        m_buffer = nullptr;
        m_file.Close();
    }
    m_source = nullptr;
    m_open = false;
    m_memory = false;
}

void ClassQIni::ResetCursor() {
    if (!m_open) return;
    if (!m_memory) m_file.Seek(0);
    m_position = m_bufferSize;
    m_loaded = 0;
}

bool ClassQIni::SetParseBufferSize(dword size) {
    if (!m_open || size == 0) return false;
    if (!m_memory) {
        ClassQMemory::DeAlloc(m_buffer);
        m_buffer = static_cast<byte*>(ClassQMemory::Alloc(size));
        m_file.Seek(0);
        if (!m_buffer) {
            m_bufferSize = 0;
            m_position = 0;
            m_loaded = m_dataSize;
            return false;
        }
    }
    m_bufferSize = size;
    m_position = m_bufferSize;
    m_loaded = 0;
    return true;
}

bool ClassQIni::HandleFilebuf() {
    if (!m_open || m_bufferSize == 0 || m_position < m_bufferSize || m_loaded >= m_dataSize) return false;
    if (!m_memory && !m_buffer) return false;
    dword remaining = m_dataSize - m_loaded;
    dword take = remaining >= m_bufferSize ? m_bufferSize : remaining;
    dword at = m_bufferSize - take; // a short last part sits at the window's end
    if (m_memory) {
        m_viewBase = static_cast<int64_t>(m_loaded) - at;
    } else if (m_file.Seek(m_loaded), !m_file.Read(m_buffer + at, take)) {
        // A failed read is the end of the data.
        m_loaded = m_dataSize;
        return false;
    }
    m_loaded += take;
    m_position = at;
    return true;
}

byte ClassQIni::At(dword position) const {
    return m_memory ? m_source[m_viewBase + position] : m_buffer[position];
}

bool ClassQIni::ReadLine(char* key, char* value, dword keySize, dword valueSize) {
    if (!m_open || !key || !value || keySize == 0 || valueSize == 0) return false;
    if (m_position >= m_bufferSize && m_loaded >= m_dataSize) return false;
    key[0] = 0;
    value[0] = 0;
    for (;;) {
        bool comment = false, quoted = false, inValue = false, started = false, ended = false;
        dword index = 0;
        key[0] = 0;
        value[0] = 0;
        for (;;) {
            if (m_position >= m_bufferSize && !HandleFilebuf()) {
                ended = true;
                break;
            }
            byte c = At(m_position);
            bool lineEnd = c == 13 || c == 10;
            ++m_position;
            if (lineEnd && started) break;
            if (lineEnd) comment = false;
            if (c == '#' || c == ';') {
                comment = true;
                continue;
            }
            if (comment) continue;
            if (IsBlank(c)) started = true;
            if (c == '"') quoted = !quoted;
            if (c == '=' && !quoted) {
                inValue = true;
                index = 0;
                value[0] = 0;
                continue;
            }
            // Text beyond the caller's buffer is cut off. Leading blanks would be trimmed
            // anyway, so they are not stored and do not take the buffer's room.
            char* field = inValue ? value : key;
            dword size = inValue ? valueSize : keySize;
            if (index + 1 < size && !(index == 0 && IsBlank(c))) {
                field[index++] = static_cast<char>(c);
                field[index] = 0;
            }
        }
        Clean(key);
        Clean(value);
        if (ended) return key[0] != 0;
        if (key[0]) return true;
        value[0] = 0;
    }
}

// Searches on for the line whose key (matchKey) or value equals wanted; out receives the other
// half.
bool ClassQIni::FindLine(const char* wanted, bool matchKey, char* out, bool caseSensitive, dword outSize) {
    if (!m_open || !wanted || !out || outSize == 0) return false;
    char k[QINI_TEXT_SIZE], v[QINI_TEXT_SIZE];
    while (ReadLine(k, v, sizeof(k), sizeof(v))) {
        if (ClassQStd::StrEqual(matchKey ? k : v, wanted, caseSensitive)) {
            ClassQStd::StrCpy(out, matchKey ? v : k,
                              static_cast<int32_t>(outSize < QINI_TEXT_SIZE ? outSize : QINI_TEXT_SIZE));
            return true;
        }
    }
    return false;
}

bool ClassQIni::FindKey(const char* key, char* value, bool caseSensitive, dword outSize) {
    return FindLine(key, true, value, caseSensitive, outSize);
}

bool ClassQIni::FindValue(char* key, const char* value, bool caseSensitive, dword outSize) {
    return FindLine(value, false, key, caseSensitive, outSize);
}

bool ClassQIni::WriteText(const char* text, dword length) {
    if (length == 0) return true;
    m_file.Seek(m_dataSize);
    if (!m_file.Write(text, length)) return false;
    m_dataSize += length;
    return true;
}

// Every written line starts on a fresh line: a CR LF goes first when the text so far does not
// end in LF.
bool ClassQIni::StartLine() {
    if (m_dataSize == 0) return true;
    byte last[2] = {0, 0};
    dword n = m_dataSize >= 2 ? 2 : 1;
    m_file.Seek(m_dataSize - n);
    if (!m_file.Read(last, n)) return true;
    if (last[0] == 10 || (n == 2 && last[1] == 10)) return true;
    return WriteText("\r\n", 2);
}

bool ClassQIni::WriteLine(const char* key, const char* value) {
    if (!Writable() || !GoodKey(key) || !value || HasAny(value, "\r\n#;") || BreaksQuotes(value))
        return false;
    bool ok = StartLine();
    ok = ok && WriteText(key, ClassQStd::StrLen(key)) && WriteText(" = \"", 4);
    ok = ok && WriteText(value, ClassQStd::StrLen(value));
    return ok && WriteText("\"\r\n", 3);
}

bool ClassQIni::WriteLine(const char* key, int32_t value) {
    if (!Writable() || !GoodKey(key)) return false;
    char number[40];
    ClassQStd::IntToStr(number, value, 10, true);
    bool ok = StartLine();
    ok = ok && WriteText(key, ClassQStd::StrLen(key)) && WriteText(" = ", 3);
    ok = ok && WriteText(number, ClassQStd::StrLen(number));
    return ok && WriteText("\r\n", 2);
}

bool ClassQIni::WriteComment(const char* text) {
    if (!Writable() || !text || HasAny(text, "\r\n")) return false;
    bool ok = StartLine() && WriteText("# ", 2);
    ok = ok && WriteText(text, ClassQStd::StrLen(text));
    return ok && WriteText("\r\n", 2);
}

bool ClassQIni::WriteNewline() {
    if (!Writable()) return false;
    return WriteText("\r\n", 2);
}
