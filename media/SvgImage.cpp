/*
 * Turns an image reference into encoded bytes, and computes the matrix that lays one box into
 * another. readHref first looks for the data: prefix: such text is decoded in memory, while other
 * text goes through hrefFile and fileInside and is read from disk only if a full path comes back.
 * A refused reference, a missing file and an empty file all end as the same empty string.
 * parseAspectRatio and fit form a separate pair, the first producing the AspectRatio that the
 * second consumes.
 */
#include "media/SvgImage.h"

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/File.h"
#include "media/SvgPaint.h"

namespace Media::SvgImage {
namespace {

using SvgPaint::lower;
using SvgPaint::trim;

// Standard base64 with white space anywhere; a character outside the alphabet ends the data.
std::string decodeBase64(const std::wstring& text) {
    // Six bits enter per character and a byte leaves once eight are waiting: "TQ" gives 19 * 64 +
    // 16 = 1232 with count 12, and 1232 >> 4 = 77, "M". The four bits left over are dropped. The
    // URL alphabet's "-" and "_" are taken too.
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (wchar_t c : text) {
        int v;
        if (c >= L'A' && c <= L'Z') v = c - L'A';
        else if (c >= L'a' && c <= L'z') v = c - L'a' + 26;
        else if (c >= L'0' && c <= L'9') v = c - L'0' + 52;
        else if (c == L'+' || c == L'-') v = 62;
        else if (c == L'/' || c == L'_') v = 63;
        else if (std::iswspace(c)) continue;
        else break;  // "=" padding or junk
        // Bytes already written are not cleared from bits; they drift off the top of the unsigned
        // value, and the mask below hides them until then.
        bits = (bits << 6) | uint32_t(v);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back(char((bits >> count) & 0xFF));
        }
    }
    return out;
}

// "%XX" escapes of a data URI without base64.
std::string decodePercent(const std::wstring& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present before stoi sees them, as it throws on text without a
        // number. An incomplete escape such as "%4" at the end is copied as it stands.
        if (text[i] == L'%' && i + 2 < text.size() && std::iswxdigit(text[i + 1]) && std::iswxdigit(text[i + 2])) {
            out.push_back(char(std::stoi(std::wstring(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(char(text[i] & 0xFF));
        }
    }
    return out;
}

// The full path of a file at or below the folder; empty for one elsewhere.
std::wstring fileInside(std::wstring path, const std::wstring& folder) {
    if (folder.empty() || path.empty()) return {};
    std::replace(path.begin(), path.end(), L'/', L'\\');
    const bool absolute = path[0] == L'\\' || (path.size() > 1 && path[1] == L':');
    // The test below compares text only, so both paths must first come out of getFullPath in the
    // same form, with any ".." resolved.
    const std::wstring full = System::File::getFullPath(absolute ? path : folder + L"\\" + path);
    std::wstring base = System::File::getFullPath(folder);
    if (full.empty() || base.empty()) return {};
    // Without the closing separator, the folder "C:\art" would also admit "C:\art2\a.png".
    if (base.back() != L'\\') base += L'\\';
    // Windows file names ignore case, so the prefixes are compared in lower case; the result keeps
    // its own. The folder itself is refused.
    if (full.size() <= base.size() || lower(full.substr(0, base.size())) != lower(base)) return {};
    return full;
}

bool isDataUri(const std::wstring& text) { return lower(text.substr(0, 5)) == L"data:"; }

}  // namespace

AspectRatio parseAspectRatio(const std::wstring& text) {
    AspectRatio r;
    std::vector<std::wstring> words;
    for (size_t at = 0; at < text.size();) {
        const size_t start = text.find_first_not_of(L" \t\r\n,", at);
        if (start == std::wstring::npos) break;
        // The last word has no separator after it; min turns npos into the end of the text.
        const size_t end = std::min(text.find_first_of(L" \t\r\n,", start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    size_t i = !words.empty() && words[0] == L"defer" ? 1 : 0;
    if (i >= words.size()) return r;
    const std::wstring& align = words[i];
    if (align == L"none") {
        r.none = true;
    } else if (align.size() == 8 && align[0] == L'x' && align[4] == L'Y') {
        auto part = [](const std::wstring& p, float& out) {
            if (p == L"Min") out = 0;
            else if (p == L"Mid") out = 0.5f;
            else if (p == L"Max") out = 1;
            else return false;
            return true;
        };
        // Read aside, so that "xMinYfoo" does not leave alignX changed in the default that is
        // returned.
        AspectRatio read;
        if (!part(align.substr(1, 3), read.alignX) || !part(align.substr(5, 3), read.alignY)) return r;
        r = read;
    } else {
        return r;
    }
    if (i + 1 < words.size()) {
        // An unknown word here also discards the alignment already read.
        if (words[i + 1] == L"slice") r.slice = true;
        else if (words[i + 1] != L"meet") return AspectRatio{};
    }
    return r;
}

D2D1::Matrix3x2F fit(const D2D1_RECT_F& content, const D2D1_RECT_F& viewport, const AspectRatio& ratio) {
    const float cw = content.right - content.left, ch = content.bottom - content.top;
    const float vw = viewport.right - viewport.left, vh = viewport.bottom - viewport.top;
    // Content without area has no scale to compute, so it is only moved, which avoids a division
    // by zero.
    if (cw <= 0 || ch <= 0) return D2D1::Matrix3x2F::Translation(viewport.left, viewport.top);
    float sx = vw / cw, sy = vh / ch;
    // Content of 100 x 50 in a 200 x 200 viewport has scales 2 and 4: meet takes 2, slice 4. With
    // none, both stay and slice has no effect.
    if (!ratio.none) sx = sy = ratio.slice ? std::max(sx, sy) : std::min(sx, sy);
    // The room left over is shared out by the alignment: in that example meet leaves 100 in
    // height, so mid moves down 50. Under slice it is negative, -200 in width, and mid moves left
    // 100.
    const float dx = ratio.none ? 0 : (vw - cw * sx) * ratio.alignX, dy = ratio.none ? 0 : (vh - ch * sy) * ratio.alignY;
    return D2D1::Matrix3x2F::Translation(-content.left, -content.top) * D2D1::Matrix3x2F::Scale(sx, sy) *
           D2D1::Matrix3x2F::Translation(viewport.left + dx, viewport.top + dy);
}

std::wstring hrefFile(const std::wstring& href, const std::wstring& folder) {
    const std::wstring text = trim(href);
    if (isDataUri(text)) return {};
    // Another scheme ("http:", "file:") names nothing here; a drive letter is no scheme.
    const size_t colon = text.find(L':');
    if (colon != std::wstring::npos && colon > 1 && text.find_first_of(L"/\\") > colon) return {};
    return fileInside(text, folder);
}

std::string readHref(const std::wstring& href, const std::wstring& folder) {
    const std::wstring text = trim(href);
    if (isDataUri(text)) {
        const size_t comma = text.find(L',');
        if (comma == std::wstring::npos) return {};
        const std::wstring header = lower(text.substr(5, comma - 5)), data = text.substr(comma + 1);
        // Only a closing ";base64" counts, after any type or parameters; the header is already in
        // lower case.
        const bool base64 = header.size() >= 7 && header.compare(header.size() - 7, 7, L";base64") == 0;
        return base64 ? decodeBase64(data) : decodePercent(data);
    }
    const std::wstring file = hrefFile(text, folder);
    if (file.empty()) return {};
    // Its size first: a file past what the decoder takes from memory is not read at all.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    const uint64_t size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    // The limit also makes the cast to size_t below lossless where size_t has 32 bits.
    if (size > kMaxPictureBytes) return {};
    std::ifstream in(file.c_str(), std::ios::binary);
    if (!in) return {};
    std::string bytes(size_t(size), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // The file may have shrunk since its size was asked, so only the bytes really read are kept.
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

}  // namespace Media::SvgImage
