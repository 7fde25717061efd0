/*
 * Parses a PNG held whole in memory and stops at the first fault, which it names in
 * PngFile::problem. split_chunks cuts the file into CRC-checked chunks, inflated unpacks the one
 * IDAT, and read_png strips the filter byte from each row. The helpers report only through
 * problem, so read_png tests it after each of them before using their results. Fields filled
 * before a fault keep their values.
 */
#include "tests/support/png_read.hpp"

#include <cstring>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace mktest {

namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits the file after the signature into chunks; fills problem on the first fault.
std::vector<Chunk> split_chunks(const std::vector<std::uint8_t>& file, std::string& problem) {
    std::vector<Chunk> chunks;
    std::size_t pos = 8;
    while (pos < file.size()) {
        // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each.
        if (file.size() - pos < 12) {
            problem = "truncated chunk frame";
            break;
        }
        const std::uint32_t len = be32(&file[pos]);
        // At least 12 bytes are left here, so the subtraction cannot wrap, however large len is.
        if (file.size() - pos - 12 < len) {
            problem = "chunk data runs past the end";
            break;
        }
        Chunk c{std::string(reinterpret_cast<const char*>(&file[pos + 4]), 4),
                std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                                          file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + len))};
        // The CRC covers type and data but not the length. For a 13-byte IHDR at pos 8 that is 17
        // bytes from offset 12, with the stored CRC at 29.
        if (crc32(0, &file[pos + 4], len + 4) != be32(&file[pos + 8 + len])) {
            problem = "bad CRC on " + c.type;
            break;
        }
        chunks.push_back(std::move(c));
        pos += 12 + len;
    }
    return chunks;
}

// The zlib stream inflated, which must end exactly where the chunk does.
std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& z, std::size_t expected, PngFile& png) {
    if (z.size() < 2) {
        png.problem = "IDAT too short for a zlib header";
        return {};
    }
    png.zlib_header[0] = z[0];
    png.zlib_header[1] = z[1];
    // One byte more than expected, so that surplus data is seen.
    std::vector<std::uint8_t> out(expected + 1);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        png.problem = "inflateInit failed";
        return {};
    }
    stream.next_in = const_cast<Bytef*>(z.data());
    stream.avail_in = static_cast<uInt>(z.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH expects the whole stream to fit in one call. More than expected + 1 bytes run out
    // of room and do not give Z_STREAM_END; a single surplus byte is caught by comparing produced.
    const int result = inflate(&stream, Z_FINISH);
    const std::size_t produced = out.size() - stream.avail_out;
    const uInt left = stream.avail_in;
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        png.problem = "zlib stream does not inflate (" + std::to_string(result) + ")";  // bad Adler-32 too
    else if (left != 0)
        png.problem = "bytes after the end of the zlib stream";
    else if (produced != expected)
        png.problem = "image data is not height x (1 + 3 x width) bytes";
    out.resize(produced);
    return out;
}

}  // namespace

PngFile read_png(const std::string& path) {
    PngFile png;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    png.file_size = file.size();
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
        png.problem = "no PNG signature";
        return png;
    }
    const std::vector<Chunk> chunks = split_chunks(file, png.problem);
    if (!png.problem.empty()) return png;
    // The count is tested first, since the indexes after it need three chunks.
    if (chunks.size() != 3 || chunks[0].type != "IHDR" || chunks[1].type != "IDAT" ||
        chunks[2].type != "IEND" || !chunks[2].data.empty()) {
        png.problem = "chunks are not exactly IHDR, IDAT, empty IEND";
        return png;
    }
    const std::vector<std::uint8_t>& h = chunks[0].data;
    static const std::uint8_t kTail[5] = {8, 2, 0, 0, 0};
    // The size test comes first, so that the five bytes from h[8] exist when they are compared.
    if (h.size() != 13 || std::memcmp(&h[8], kTail, 5) != 0) {
        png.problem = "IHDR is not 8-bit RGB, no interlace";
        return png;
    }
    png.width = be32(&h[0]);
    png.height = be32(&h[4]);
    // One filter byte, then 3 bytes a pixel: a width of 4 gives 13, with rows starting at 0, 13,
    // 26.
    const std::size_t stride = 1 + std::size_t{png.width} * 3;
    const std::vector<std::uint8_t> rows = inflated(chunks[1].data, stride * png.height, png);
    if (!png.problem.empty()) return png;
    for (std::size_t y = 0; y < png.height; ++y) {
        if (rows[y * stride] != 0) {
            png.problem = "a row filter other than None";
            return png;
        }
        // Copies a row without its filter byte: at stride 13, row 1 is bytes 14 to 25.
        png.rgb.insert(png.rgb.end(), rows.begin() + static_cast<std::ptrdiff_t>(y * stride + 1),
                       rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
    }
    return png;
}

}  // namespace mktest
