// The table of file-name endings and their content types.
#include "qhttp_request.h"

#include <cstring>

namespace {

// Fixed rows of endings and their types, filled once by the constructor through AddMimeArray. rows
// counts the rows filled so far.
struct MimeTable {
    char endings[QHTTP_MIME_ROWS][QHTTP_MIME_ENDING];
    char types[QHTTP_MIME_ROWS][QHTTP_MIME_TYPE];
    int rows = 0;

    MimeTable() {
        static const char* const table[QHTTP_MIME_ROWS][2] = {
            {".avi", "video/x-msvideo"}, {".c", "text/plain"},          {".cc", "text/plain"},
            {".cpp", "text/plain"},      {".css", "text/css"},          {".doc", "application/msword"},
            {".gif", "image/gif"},       {".gz", "application/x-gzip"}, {".h", "text/plain"},
            {".htm", "text/html"},       {".html", "text/html"},        {".jpe", "image/jpeg"},
            {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},       {".js", "application/x-javascript"},
            {".mid", "audio/midi"},      {".midi", "audio/midi"},       {".mov", "video/quicktime"},
            {".mp2", "audio/mpeg"},      {".mp3", "audio/mpeg"},        {".mpe", "video/mpeg"},
            {".mpeg", "video/mpeg"},     {".mpg", "video/mpeg"},        {".mpga", "audio/mpeg"},
            {".png", "image/png"},       {".rtf", "text/rtf"},          {".rtx", "text/richtext"},
            {".tif", "image/tiff"},      {".tiff", "image/tiff"},       {".txt", "text/plain"},
            {".vrml", "model/vrml"},     {".wav", "audio/x-wav"},       {".wrl", "model/vrml"},
            {".xbm", "image/x-xbitmap"}, {".xml", "text/xml"},          {".zip", "application/zip"}};
        for (const auto& row : table)
            QHTTPRequest::AddMimeArray(&rows, endings, types, row[0], row[1]);
    }
};

// Built on first use as a function-local static, then shared by every later GetMimeType call.
const MimeTable& mimeTable() {
    static const MimeTable table;
    return table;
}

const char OCTET_STREAM[] = "application/octet-stream";

} // namespace

void QHTTPRequest::AddMimeArray(int* row, char (*endings)[QHTTP_MIME_ENDING], char (*types)[QHTTP_MIME_TYPE],
                                const char* ending, const char* type) {
    // A null counter or a full table drops the row. Longer texts are cut to fit their field and
    // are always terminated.
    if (!row || *row < 0 || *row >= QHTTP_MIME_ROWS) return;
    std::strncpy(endings[*row], ending, QHTTP_MIME_ENDING - 1);
    endings[*row][QHTTP_MIME_ENDING - 1] = 0;
    std::strncpy(types[*row], type, QHTTP_MIME_TYPE - 1);
    types[*row][QHTTP_MIME_TYPE - 1] = 0;
    ++*row;
}

// Copies the type of the first row whose ending equals the end of fileName, compared
// case-sensitively. So "a.tar.gz" gets the ".gz" type, while "A.JPG" matches nothing. No match, or
// a null name, gives application/octet-stream; table types are already cut to QHTTP_MIME_TYPE - 1
// characters.
void QHTTPRequest::GetMimeType(char* type, const char* fileName) {
    if (!type) return;
    const MimeTable& t = mimeTable();
    const size_t n = fileName ? std::strlen(fileName) : 0;
    for (int r = 0; fileName && r < t.rows; ++r) {
        const size_t e = std::strlen(t.endings[r]);
        if (e <= n && std::memcmp(fileName + n - e, t.endings[r], e) == 0) {
            std::strcpy(type, t.types[r]);
            return;
        }
    }
    std::strcpy(type, OCTET_STREAM);
}

void QHTTPRequest::GetMimeType(char* type, const wchar16* fileName) {
    if (!fileName) {
        GetMimeType(type, static_cast<const char*>(nullptr));
        return;
    }
    // Only the ending matters, and the longest ending has 5 characters: the last 255 are enough.
    size_t n = 0;
    while (fileName[n])
        ++n;
    // For n = 300 only the last 255 characters are kept. Characters above 0x7F become '?', which
    // no table ending contains, so such an ending gets the default type.
    const wchar16* tail = n > 255 ? fileName + (n - 255) : fileName;
    char narrow[256];
    size_t i = 0;
    for (; tail[i]; ++i)
        narrow[i] = tail[i] < 0x80 ? char(tail[i]) : '?';
    narrow[i] = 0;
    GetMimeType(type, narrow);
}
