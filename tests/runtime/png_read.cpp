/*
 * Decodes a narrow kind of PNG back to raw RGB and names the first fault it meets in the result's
 * problem string. read_stored_png loads the file, matches the signature, lets split_chunks frame
 * and CRC-check the chunks, then hands the IDAT data to inflate_stored and strips the filter byte
 * from each row. Both helpers report through that same string, so it has to be tested after each
 * call before their result is used.
 */
#include "tests/runtime/png_read.hpp"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mktest {

namespace {

// Widens the shifted bytes first: as an int, a byte of 0x80 or more moved left by 24 would reach
// the sign bit.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits the file after the signature into chunks; fills problem on the first fault.
std::vector<Chunk> split_chunks(const std::vector<std::uint8_t>& file, std::string& problem) {
    std::vector<Chunk> chunks;
    // Skips the signature, which the caller has already matched, so the file is at least this long
    // and the subtractions below cannot wrap.
    std::size_t pos = 8;
    while (pos < file.size()) {
        // Length, type and CRC take 4 bytes each, so even an empty chunk needs 12.
        if (file.size() - pos < 12) {
            problem = "truncated chunk frame";
            break;
        }
        const std::uint32_t len = be32(&file[pos]);
        if (file.size() - pos - 12 < len) {
            problem = "chunk data runs past the end";
            break;
        }
        Chunk c{std::string(reinterpret_cast<const char*>(&file[pos + 4]), 4),
                std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                                          file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + len))};
        // The CRC covers the type and the data but not the length field, hence the start at pos +
        // 4 and the 4 extra bytes.
        if (reference_crc32(&file[pos + 4], len + 4) != be32(&file[pos + 8 + len])) {
            problem = "bad CRC on " + c.type;
            break;
        }
        chunks.push_back(std::move(c));
        pos += 12 + len;
    }
    return chunks;
}

// Stored blocks only; returns the inflated data.
std::vector<std::uint8_t> inflate_stored(const std::vector<std::uint8_t>& z, StoredPng& png) {
    std::vector<std::uint8_t> out;
    if (z.size() < 6 || z[0] != 0x78 || z[1] != 0x01) {
        png.problem = "zlib header is not 78 01";
        return out;
    }
    std::size_t pos = 2;
    for (bool last = false; !last;) {
        // Asks for the 5 header bytes and the 4 of the Adler-32 together. The data check further
        // down keeps 4 bytes back as well, so pos stays within z and the unsigned difference
        // cannot wrap.
        if (z.size() - pos < 5 + 4) {
            png.problem = "stored block header runs past the end";
            return out;
        }
        // Bit 0 marks the last block and the two type bits are zero for a stored one. The padding
        // must be zero too, so just 0 and 1 pass.
        if ((z[pos] & ~1u) != 0) {
            png.problem = "block header is not a plain stored block";
            return out;
        }
        last = z[pos] == 1;
        const std::uint16_t len = le16(&z[pos + 1]);
        // The complement is computed as an int, so it is cut back to 16 bits first: LEN 0x0005
        // needs NLEN 0xFFFA.
        if (static_cast<std::uint16_t>(~len) != le16(&z[pos + 3])) {
            png.problem = "NLEN is not the complement of LEN";
            return out;
        }
        pos += 5;
        if (z.size() - pos < std::size_t{len} + 4) {
            png.problem = "stored block data runs past the end";
            return out;
        }
        png.block_lengths.push_back(len);
        out.insert(out.end(), z.begin() + static_cast<std::ptrdiff_t>(pos),
                   z.begin() + static_cast<std::ptrdiff_t>(pos + len));
        pos += len;
    }
    if (z.size() - pos != 4) png.problem = "bytes after the last block other than Adler-32";
    else if (be32(&z[pos]) != reference_adler32(out.data(), out.size())) png.problem = "bad Adler-32";
    return out;
}

}  // namespace

std::uint32_t reference_crc32(const std::uint8_t* data, std::size_t n) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // The subtraction turns the low bit into a mask of all ones or all zeros, applying the
            // polynomial without a branch.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t reference_adler32(const std::uint8_t* data, std::size_t n) {
    std::uint64_t a = 1, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // b adds the a just updated, so the two lines cannot be swapped. Empty input returns 1.
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return static_cast<std::uint32_t>((b << 16) | a);
}

StoredPng read_stored_png(const std::string& path) {
    StoredPng png;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty and is reported as having no signature.
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    png.file_size = file.size();
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
        png.problem = "no PNG signature";
        return png;
    }
    const std::vector<Chunk> chunks = split_chunks(file, png.problem);
    if (!png.problem.empty()) return png;
    if (chunks.size() != 3 || chunks[0].type != "IHDR" || chunks[1].type != "IDAT" ||
        chunks[2].type != "IEND" || !chunks[2].data.empty()) {
        png.problem = "chunks are not exactly IHDR, IDAT, empty IEND";
        return png;
    }
    const std::vector<std::uint8_t>& h = chunks[0].data;
    static const std::uint8_t kTail[5] = {8, 2, 0, 0, 0};
    if (h.size() != 13 || std::memcmp(&h[8], kTail, 5) != 0) {
        png.problem = "IHDR is not 8-bit RGB, no interlace";
        return png;
    }
    png.width = be32(&h[0]);
    png.height = be32(&h[4]);
    const std::vector<std::uint8_t> rows = inflate_stored(chunks[1].data, png);
    if (!png.problem.empty()) return png;
    // A filter byte leads each row: a 2x2 image has a stride of 7 and needs 14 bytes.
    const std::size_t stride = 1 + std::size_t{png.width} * 3;
    if (rows.size() != stride * png.height) {
        png.problem = "image data is not height x (1 + 3 x width) bytes";
        return png;
    }
    for (std::size_t y = 0; y < png.height; ++y) {
        if (rows[y * stride] != 0) {
            png.problem = "a row filter other than None";
            return png;
        }
        png.rgb.insert(png.rgb.end(), rows.begin() + static_cast<std::ptrdiff_t>(y * stride + 1),
                       rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
    }
    return png;
}

}  // namespace mktest
