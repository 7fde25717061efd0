#include "mosskit/runtime/png.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "mosskit/runtime/make_dirs.hpp"
#include "mosskit/runtime/os_files.hpp"
#include "mosskit/runtime/platform.hpp"

#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kDeflateLevel = 6;              // zlib's default: about 11 KB for a 960 × 680 window
constexpr std::uint64_t kChunkMax = 0x7FFFFFFF;  // bytes of data in one PNG chunk

void put_be32(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Every row prefixed with filter type 0 (None).
Bytes filtered_rows(int width, int height, const Bytes& rgb) {
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    Bytes out;
    out.reserve(static_cast<std::size_t>(height) * (row + 1));
    for (int y = 0; y < height; ++y) {
        out.push_back(0);
        const auto first = rgb.begin() + static_cast<std::ptrdiff_t>(y * row);
        out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(row));
    }
    return out;
}

// The data as one zlib stream; false when zlib runs out of memory.
bool deflated(const Bytes& data, Bytes& out) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    out.resize(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), kDeflateLevel) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

bool write_bytes(int fd, const Bytes& bytes) {
    return mk_write_all(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Length, type, data, then the CRC over type and data; false with errno set.
bool write_chunk(int fd, const char type[4], const Bytes& data) {
    Bytes head;
    put_be32(head, static_cast<std::uint32_t>(data.size()));
    for (int i = 0; i < 4; ++i) head.push_back(static_cast<std::uint8_t>(type[i]));
    uLong crc = crc32(0, head.data() + 4, 4);
    // crc32() takes a null buffer (an empty vector's) as a request for its start value.
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    Bytes tail;
    put_be32(tail, static_cast<std::uint32_t>(crc));
    return write_bytes(fd, head) && write_bytes(fd, data) && write_bytes(fd, tail);
}

Bytes ihdr(int width, int height) {
    Bytes out;
    put_be32(out, static_cast<std::uint32_t>(width));
    put_be32(out, static_cast<std::uint32_t>(height));
    out.insert(out.end(), {8, 2, 0, 0, 0});  // depth 8, truecolour RGB, deflate, no filter set, no interlace
    return out;
}

}  // namespace

bool mk_write_png_rgb(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgb, std::string& error) {
    // A buffer that does not hold exactly width × height pixels would be read
    // past its end; PNG forbids empty images and chunks of 2^31 bytes or more.
    const std::uint64_t filtered =
        static_cast<std::uint64_t>(height) * (1 + 3 * static_cast<std::uint64_t>(width));
    const auto invalid_size = [&] {
        error = "invalid image size " + std::to_string(width) + "x" + std::to_string(height) +
                " for screenshot " + path;
        return false;
    };
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3 ||
        filtered > kChunkMax)
        return invalid_size();
    Bytes idat;
    if (!deflated(filtered_rows(width, height, rgb), idat)) {
        error = "cannot write screenshot " + path + ": out of memory";
        return false;
    }
    if (idat.size() > kChunkMax) return invalid_size();  // noise does not shrink
    // Written beside the target and renamed over it when complete, so a
    // failure (a full disk) never leaves a cut file under the name. The
    // rename would replace a device or FIFO itself, so those are refused,
    // and a symbolic link is followed to the file it names.
    std::string kind;
    if (mk_is_special_file(path, kind)) {
        error = "cannot write screenshot " + path + ": not a regular file (" + kind + ")";
        return false;
    }
    std::error_code ec;
    const std::string target =
        std::filesystem::is_symlink(path, ec) ? std::filesystem::weakly_canonical(path, ec).string() : path;
    const std::vector<std::string> made = mk_make_parent_dirs(target);
    auto fail = [&](const std::string& reason) {
        mk_remove_made_dirs(made);
        error = "cannot write screenshot " + path + ": " + reason;
        return false;
    };
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + mk_temp_suffix();
        fd = mk_open_private(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(std::strerror(errno));
    static const Bytes kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    bool ok = write_bytes(fd, kSignature) && write_chunk(fd, "IHDR", ihdr(width, height)) &&
              write_chunk(fd, "IDAT", idat) &&
              write_chunk(fd, "IEND", {});
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    std::string reason = std::strerror(saved);
    if (ok && mk_replace_file(temp, target, reason)) return true;
    std::remove(temp.c_str());
    return fail(reason);
}
