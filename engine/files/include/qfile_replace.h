// Replacing a whole file so that a failure never damages it: the new contents go to a file
// created beside the target under a unique name (exclusively, never through an existing file or
// link), are written only through the descriptor that created it, flushed to the disk and renamed
// over the target only once complete and only while that name still holds the file written. A
// failed or abandoned replacement removes its temporary file, never anything put in its place,
// and leaves the target as it was; a temporary file left by a killed process is never reused, as
// every replacement takes a new name.
#ifndef QARN_FILES_QFILE_REPLACE_H
#define QARN_FILES_QFILE_REPLACE_H

#include <cstddef>
#include <string>
#include <sys/types.h>

class QFileReplace {
  public:
    // Creates the temporary file beside target; Ok() tells whether that worked.
    explicit QFileReplace(const char* target);
    ~QFileReplace();
    QFileReplace(const QFileReplace&) = delete;
    QFileReplace& operator=(const QFileReplace&) = delete;

    bool Ok() const { return error == 0; }
    bool Write(const void* data, size_t n);
    // Flushes the temporary file to the disk and renames it over the target.
    bool Commit();
    // Why the replacement failed (the system's words, or what another program did to the
    // temporary file), or null while it has not.
    const char* Reason() const;

    // Null when target is a plain file or does not exist; otherwise why it may not be replaced
    // ("is a folder", "is not a plain file", or the system's words when it cannot be looked at).
    static const char* Refusal(const char* target);
    // Null when a file can be made in target's folder, else why not (the system's words): for
    // callers with costly work to do before they write, such as a download.
    static const char* FolderRefusal(const char* target);

  private:
    void Fail(int code, const char* why = nullptr);
    // Renames the temporary file over the target, or fails leaving the target as it was.
    void PutInPlace();
    // Whether name is, without following a link, the file this replacement created.
    bool HoldsOurFile(const std::string& name) const;

    std::string target, temporary;
    int fd = -1;
    int error = 0;
    const char* why = nullptr;
    dev_t device = 0;
    ino_t inode = 0;
    bool created = false;
    bool committed = false;
};

#endif
