// write_icon FILE.ico: writes voltrace's icon as a Windows icon file, for the
// resource compiled into voltrace.exe.
// write_icon --source FILE.cpp: writes the window icon's property data as a
// C++ source that defines prepared_window_icon().
// It runs on the build machine.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/icon_art.hpp"

namespace {

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image as the icon format keeps it: a bitmap header of twice the height
// (colour plus mask), 32-bit BGRA rows bottom-up, then the 1-bit mask rows,
// set where the icon is fully transparent.
std::vector<uint8_t> icon_image(int size) {
    std::vector<uint32_t> pixels = icon_pixels(size);
    const int mask_row_bytes = (size + 31) / 32 * 4;
    std::vector<uint8_t> out;
    put32(out, 40);
    put32(out, static_cast<uint32_t>(size));
    put32(out, static_cast<uint32_t>(size * 2));
    put16(out, 1);  // planes
    put16(out, 32); // bits per pixel
    put32(out, 0);  // no compression
    put32(out, static_cast<uint32_t>(size * size * 4 + mask_row_bytes * size));
    for (int i = 0; i < 4; ++i) put32(out, 0); // resolution and palette: unused
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) put32(out, pixels[static_cast<size_t>(y) * size + x]);
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(mask_row_bytes, 0);
        for (int x = 0; x < size; ++x)
            if ((pixels[static_cast<size_t>(y) * size + x] >> 24) == 0) row[x / 8] |= 0x80 >> (x % 8);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

bool write_file(const char* path, const void* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    bool ok = f && std::fwrite(data, 1, size, f) == size;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "write_icon: cannot write %s\n", path);
    return ok;
}

int write_source(const char* path) {
    std::string text =
        "// Drawn by app/tools/write_icon from app/icon_art.cpp at build time.\n"
        "#include \"app/icon_art.hpp\"\n\n"
        "namespace {\n\nconst unsigned long kWindowIcon[] = {\n";
    int column = 0;
    for (unsigned long word : icon_property(kIconSizes)) {
        char item[16];
        std::snprintf(item, sizeof item, "0x%lx,", word);
        text += item;
        text += ++column % 8 ? " " : "\n";
    }
    text += "\n};\n\n}  // namespace\n\n"
            "std::span<const unsigned long> prepared_window_icon() { return kWindowIcon; }\n";
    return write_file(path, text.data(), text.size()) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--source") == 0) return write_source(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_icon FILE.ico | write_icon --source FILE.cpp\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> images;
    for (int size : kIconSizes) images.push_back(icon_image(size));

    std::vector<uint8_t> file;
    put16(file, 0);
    put16(file, 1); // an icon, not a cursor
    put16(file, static_cast<unsigned>(images.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        file.push_back(static_cast<uint8_t>(kIconSizes[i] % 256)); // 256 is written as 0
        file.push_back(static_cast<uint8_t>(kIconSizes[i] % 256));
        file.push_back(0); // no palette
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<uint32_t>(images[i].size()));
        put32(file, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());

    return write_file(argv[1], file.data(), file.size()) ? 0 : 1;
}
