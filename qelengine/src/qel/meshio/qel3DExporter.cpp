/*
 * Provides the input checks, file handling, time stamp and text cleaning used in writing a mesh
 * file. The checks belong before open, because finish is the step that removes a file after a
 * failure. finish also decides success, since it reports what closing the file returns. The clock
 * is shared by the whole program and read by exportTime.
 */
#include "qel/meshio/qel3DExporter.h"

#include "qel/io/qelOutputFile.h"
#include "qel/meshdata/qelMeshData.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace QVD {

namespace {

qel3DExporter::Clock& clock()
{
    // Being local to the function, the clock is constructed on first use, so it can be set even
    // during static initialisation. No lock guards it: setClock must not overlap with exportTime
    // on another thread.
    static qel3DExporter::Clock c;
    return c;
}

// Length of the valid UTF-8 sequence starting at s[i], 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    unsigned int lowest = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        // The smallest code that needs this many bytes; anything below it is an overlong form,
        // such as C0 AF for a plain slash.
        lowest = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        lowest = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    // Strips the length marker from the lead byte: for n = 2 the mask is 0x1F, so C3 A9 gives 3,
    // then (3 << 6) | 0x29 = 0xE9.
    unsigned int code = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool notAChar = code == 0xFFFE || code == 0xFFFF;
    return (code < lowest || code > 0x10FFFF || surrogate || notAChar) ? 0 : n;
}

}  // namespace

void qel3DExporter::setClock(Clock c)
{
    clock() = std::move(c);
}

std::string qel3DExporter::exportTime()
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = clock() ? clock()() : std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return std::string();
    char text[64];
    // The width of 3 for the day also supplies the space after the month, and pads single digits
    // with a second one. The double remainder keeps the table index in range even for a negative
    // field.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[(local.tm_wday % 7 + 7) % 7],
                  months[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
    return text;
}

bool qel3DExporter::checkMesh(const char* path, const Positions& vertices, const Triangles& triangles)
{
    // A missing path or an empty mesh is refused silently; only a bad index is reported.
    if (!path || vertices.empty() || triangles.empty())
        return false;
    if (!qelMeshData::hasValidIndices(triangles, vertices.size())) {
        std::fprintf(stderr, "qel3DExporter: a triangle refers to a vertex the mesh does not have\n");
        return false;
    }
    return true;
}

bool qel3DExporter::checkPerElement(std::size_t size, std::size_t count, const char* what)
{
    // An empty array fails too unless count is 0, so an optional attribute has to be tested for
    // before calling this.
    if (size == count)
        return true;
    std::fprintf(stderr, "qel3DExporter: %zu %s for %zu elements; nothing was written\n", size, what, count);
    return false;
}

bool qel3DExporter::open(qelOutputFile& out, const char* path)
{
    if (out.open(path))
        return true;
    std::fprintf(stderr, "qel3DExporter: cannot create '%s'\n", path);
    return false;
}

bool qel3DExporter::finish(qelOutputFile& out, const char* path)
{
    if (out.close())
        return true;
    std::fprintf(stderr, "qel3DExporter: error while writing '%s'\n", path);
    // Only an ordinary file is ours to remove: the path may name a device.
    std::error_code ec;
    // The error-code overloads do not throw, and a failed removal changes nothing in the result,
    // which is false either way.
    if (std::filesystem::is_regular_file(path, ec))
        std::filesystem::remove(path, ec);
    return false;
}

std::string qel3DExporter::xmlText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default: {
            const std::size_t n = utf8Length(text, i);
            const bool control = static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
            // Only one byte is skipped after a bad sequence, and the next is judged afresh: a lone
            // E2 followed by A becomes "?A". This branch advances i itself, hence the continue
            // past the common step.
            if (n == 0 || control) {
                out += '?';
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        }
        ++i;
    }
    return out;
}

std::string qel3DExporter::oneLine(std::string_view text)
{
    std::string out(text);
    // Each line-break character becomes one space, so CR LF gives two and the length stays the
    // same.
    for (char& c : out)
        if (c == '\n' || c == '\r')
            c = ' ';
    return out;
}

}  // namespace QVD
