// Replacing a whole file so that a failure never damages it: the new contents go to a file
// created beside the target under a unique name (exclusively, never through an existing file or
// link), are flushed to the disk and renamed over the target only once complete. A failed or
// abandoned replacement removes its temporary file and leaves the target as it was; a temporary
// file left by a killed process is never reused, as every replacement takes a new name.
#ifndef QARN_FILES_QFILE_REPLACE_H
#define QARN_FILES_QFILE_REPLACE_H

#include <cstddef>
#include <string>

class QFileReplace {
  public:
    // Creates the temporary file beside target; Ok() tells whether that worked.
    explicit QFileReplace(const char* target);
    ~QFileReplace();
    QFileReplace(const QFileReplace&) = delete;
    QFileReplace& operator=(const QFileReplace&) = delete;

    bool Ok() const { return error == 0; }
    // The temporary file's name, for writers that open files by name.
    const char* TemporaryName() const { return temporary.c_str(); }
    bool Write(const void* data, size_t n);
    // Flushes the temporary file to the disk and renames it over the target.
    bool Commit();
    // Why the replacement failed (the system's words), or null while it has not.
    const char* Reason() const;

    // Null when target is a plain file or does not exist; otherwise why it may not be replaced
    // ("is a folder", "is not a plain file", or the system's words when it cannot be looked at).
    static const char* Refusal(const char* target);

  private:
    void Fail(int code);

    std::string target, temporary;
    int fd = -1;
    int error = 0;
    bool created = false;
    bool committed = false;
};

#endif
