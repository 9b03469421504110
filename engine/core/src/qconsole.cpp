#include "qconsole.h"

#include "qmemory.h"
#include "qstd.h"

namespace {

// Converts an 8-bit text to 16 bits the way every console entry does, so that a long text
// costs what it would cost on a device that shows it. The result is dropped: nothing is shown.
void convertAndDiscard(const char* text) {
    if (!text) return;
    wchar16 local[256];
    dword length = ClassQStd::StrLen(text);
    if (length < 256) {
        ClassQStd::StrCpy(local, text, 256);
        return;
    }
    wchar16* block = static_cast<wchar16*>(ClassQMemory::Alloc(2 * length + 2));
    if (!block) {
        ClassQStd::StrCpy(local, text, 256);
        return;
    }
    ClassQStd::StrCpy(block, text, int32_t(length + 1));
    ClassQMemory::DeAlloc(block);
}

} // namespace

ClassQConsole::ClassQConsole() : m_window(nullptr) {}

ClassQConsole::~ClassQConsole() {}

void ClassQConsole::LinkWindow(int* window) {
    m_window = window;
}

void ClassQConsole::Empty() {}

void ClassQConsole::ShowMsg(const wchar16*, bool) {}

void ClassQConsole::ShowMsg(const char* text, bool) {
    convertAndDiscard(text);
}

void ClassQConsole::ShowMsg(int32_t number, bool newLine) {
    char text[40];
    ClassQStd::IntToStr(text, number, 10, true);
    ShowMsg(text, newLine);
}

void ClassQConsole::MsgWindow(const wchar16*, const wchar16*) {}

void ClassQConsole::MsgWindow(const char* title, const char* text) {
    convertAndDiscard(title);
    convertAndDiscard(text);
}

void ClassQConsole::MsgWindow(int32_t number, const char* text) {
    char title[40];
    ClassQStd::IntToStr(title, number, 10, true);
    convertAndDiscard(title);
    convertAndDiscard(text);
}
