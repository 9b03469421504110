/*
 * The name a program is shown by, in the device menu's list and on the layer's window: the first
 * line of "name.txt" in the program's folder when there is one, else the name it is known by
 * otherwise (its file's, its folder's). The file comes from outside and is read as such.
 *
 * C++, for the layer and the menu.
 */
#ifndef QARN_PLATFORM_HOST_NAME_H
#define QARN_PLATFORM_HOST_NAME_H

#include <cstddef>
#include <string>

namespace host {

// The most bytes of a name: what a line of the menu holds.
constexpr size_t kProgramNameBytes = 40;

// The name in the first bytes of a name file: its first line, printable characters only, at most
// kProgramNameBytes (cut on a UTF-8 character's boundary), without spaces at the end; empty
// when that leaves nothing.
std::string programNameFromBytes(const char* bytes, size_t size);

// The name in "name.txt" of folder, else fallback. Only a plain file is read, opened without
// blocking, so that a FIFO or a device under the name never holds the caller.
std::string readProgramName(const std::string& folder, const std::string& fallback);

// The name of the running program: by its own folder's name file, else its file's name.
std::string ownProgramName();

} // namespace host

#endif
