// Why a program's own data file cannot be read, in words for standard error: programs read only
// plain files, so a FIFO or a device under a data file's name is a problem, not a wait.
#ifndef QARN_FILES_QFILE_PROBLEM_H
#define QARN_FILES_QFILE_PROBLEM_H

// The system's words ("No such file or directory", "Permission denied"), "is not a plain file" or
// "is empty"; null when the file opens and has bytes to read.
const char* QFileReadProblem(const char* path);

#endif
