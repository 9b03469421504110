// Settings files: lines of a key, optionally "=" and a value; "#" or ";" start a comment.
//
// Reads from a file (through its own ClassQFile) or from a caller's block of memory, through a
// window of the data; writes only to a file, always with CR LF line ends.
#ifndef QARN_ENGINE_QINI_H
#define QARN_ENGINE_QINI_H

#include "qarn_types.h"
#include "qfile.h"

// Window size after every open.
#define QINI_BUFFER_SIZE 4096
// Size of the key and value buffers of FindKey and FindValue (255 characters and a terminator),
// and the default size ReadLine assumes for its buffers.
#define QINI_TEXT_SIZE 256

class ClassQIni {
  public:
    ClassQIni();
    ~ClassQIni();
    ClassQIni(const ClassQIni&) = delete;
    ClassQIni& operator=(const ClassQIni&) = delete;

    // Opens a file with ClassQFile::Open and the mode; lines written afterwards are appended.
    bool Open(const char* path, byte mode);
    bool Open(const wchar16* path, byte mode);
    // Reads the caller's block, which must outlive the reading; false for length 0.
    bool OpenData(const void* data, dword length);
    // Creates or empties a file for writing.
    bool New(const char* path);
    bool New(const wchar16* path);
    void Close();

    void ResetCursor();
    bool SetParseBufferSize(dword size);
    // The next line that has a key. The buffers hold keySize and valueSize bytes; a longer key
    // or value is cut to fit.
    bool ReadLine(char* key, char* value, dword keySize = QINI_TEXT_SIZE, dword valueSize = QINI_TEXT_SIZE);
    // Searches on from the current position (ResetCursor first to search the whole text);
    // caseSensitive true compares exactly. The out buffer holds outSize bytes.
    bool FindKey(const char* key, char* value, bool caseSensitive, dword outSize = QINI_TEXT_SIZE);
    bool FindValue(char* key, const char* value, bool caseSensitive, dword outSize = QINI_TEXT_SIZE);

    // The writers act only on a file opened for writing. A key or value that would not read back
    // as one setting (empty key, CR, LF, "#", ";", or "=" in the key) is refused: false.
    bool WriteLine(const char* key, const char* value);
    bool WriteLine(const char* key, int32_t value);
    bool WriteComment(const char* text);
    bool WriteNewline();
    // Refills the window when it is used up; true when new bytes came in.
    bool HandleFilebuf();

  private:
    bool StartFile(bool opened, bool created);
    bool FindLine(const char* wanted, bool matchKey, char* out, bool caseSensitive, dword outSize);
    bool Writable() const { return m_open && !m_memory; }
    byte At(dword position) const;
    bool StartLine();
    bool WriteText(const char* text, dword length);

    ClassQFile m_file;    // the file being read or written (file mode)
    const byte* m_source; // the caller's block (memory mode), not owned
    byte* m_buffer;       // file mode: the window, owned
    int64_t m_viewBase;   // memory mode: index in the source of the window's first byte
    dword m_position;     // next byte within the window; m_bufferSize when used up
    dword m_dataSize;     // reading: total size; writing: the write offset
    dword m_loaded;       // bytes of the data brought into the window so far
    dword m_bufferSize;   // window size
    bool m_open;
    bool m_memory;
};

#endif
