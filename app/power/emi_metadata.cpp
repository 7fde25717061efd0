/*
 * Decodes the two blobs an energy meter returns: metadata into names and units of channels, and a
 * measurement into one channel's energy and time. The structs are never laid over the buffer; they
 * only supply sizes and offsets, while the integers are put together byte by byte, so the buffer
 * needs no alignment. A channel's position in the parsed metadata is the index to pass for its
 * sample. Nothing is kept between calls.
 */
#include "app/power/emi_metadata.hpp"

#include <cstring>

namespace {

// EMI_METADATA_V2 up to its channels: WCHAR HardwareOEM[16],
// HardwareModel[16]; USHORT HardwareRevision, ChannelCount.
struct EmiMetadataHeader {
    std::uint16_t oem[16];
    std::uint16_t model[16];
    std::uint16_t revision;
    std::uint16_t channel_count;
};
// The parser takes its offsets from this struct, so padding would shift the fields: 32 + 32 + 2 +
// 2 = 68.
static_assert(sizeof(EmiMetadataHeader) == 68, "EMI_METADATA_V2 before its channels");

// EMI_CHANNEL_V2 before its name: ULONG MeasurementUnit; USHORT
// ChannelNameSize (bytes). The next channel starts right after the name.
constexpr std::size_t kChannelHeaderBytes = 6;

// EMI_CHANNEL_MEASUREMENT_DATA: ULONGLONG AbsoluteEnergy, AbsoluteTime.
struct EmiMeasurement {
    std::uint64_t energy;
    std::uint64_t time;
};
static_assert(sizeof(EmiMeasurement) == kEmiChannelMeasurementBytes, "EMI_CHANNEL_MEASUREMENT_DATA");

// Little-endian: the bytes 0x34 0x12 give 0x1234.
std::uint16_t u16_at(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32_at(const unsigned char* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t u64_at(const unsigned char* p) {
    return static_cast<std::uint64_t>(u32_at(p)) | static_cast<std::uint64_t>(u32_at(p + 4)) << 32;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which the caller sees to. U+00E9 takes
// the second branch and becomes 0xC3 0xA9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// count UTF-16LE code units at p, up to the first NUL; a lone surrogate
// becomes "?".
std::string utf8_of_utf16(const unsigned char* p, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t u = u16_at(p + 2 * i);
        if (u == 0) break;
        // Testing i + 1 keeps a high surrogate at the very end from reading past the name; it then
        // falls through to the "?" below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            char32_t low = u16_at(p + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra increment
                // skips the low half, already used.
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            out += '?';
            continue;
        }
        append_utf8(out, u);
    }
    return out;
}

}  // namespace

bool parse_emi_metadata(const unsigned char* bytes, std::size_t size, EmiMetadata& out, std::string& error) {
    // Cleared first so that nothing of an earlier parse remains. After a failure in the loop it
    // still holds the header and the channels before the bad one, so it counts only when true is
    // returned.
    out = EmiMetadata{};
    if (!bytes || size < sizeof(EmiMetadataHeader)) {
        error = "metadata of " + std::to_string(size) + " bytes is shorter than its header";
        return false;
    }
    out.oem = utf8_of_utf16(bytes + offsetof(EmiMetadataHeader, oem), 16);
    out.model = utf8_of_utf16(bytes + offsetof(EmiMetadataHeader, model), 16);
    out.revision = u16_at(bytes + offsetof(EmiMetadataHeader, revision));
    std::size_t count = u16_at(bytes + offsetof(EmiMetadataHeader, channel_count));
    std::size_t at = sizeof(EmiMetadataHeader);
    for (std::size_t i = 0; i < count; ++i) {
        // at never passes size, here or after the name, so the subtraction cannot wrap around;
        // every advance below must be checked first to keep that so.
        if (size - at < kChannelHeaderBytes) {
            error = "channel " + std::to_string(i) + " runs past the end";
            return false;
        }
        EmiChannel channel;
        channel.unit = u32_at(bytes + at);
        std::size_t name_bytes = u16_at(bytes + at + 4);
        at += kChannelHeaderBytes;
        if (name_bytes % 2 != 0) {
            error = "channel " + std::to_string(i) + "'s name has an odd size";
            return false;
        }
        if (size - at < name_bytes) {
            error = "channel " + std::to_string(i) + "'s name runs past the end";
            return false;
        }
        channel.name = utf8_of_utf16(bytes + at, name_bytes / 2);
        // Moves by the stated size even if the text ended earlier at a NUL: a first name of 36
        // bytes puts the next channel at 68 + 6 + 36 = 110.
        at += name_bytes;
        out.channels.push_back(std::move(channel));
    }
    return true;
}

bool emi_channel_sample(const unsigned char* bytes, std::size_t size, std::size_t index, EmiSample& out) {
    // Only whole records count: 40 bytes hold two, so index 2 is refused. Dividing the size also
    // avoids overflow from multiplying a huge index.
    if (!bytes || index >= size / sizeof(EmiMeasurement)) return false;
    const unsigned char* p = bytes + index * sizeof(EmiMeasurement);
    out.picowatt_hours = u64_at(p + offsetof(EmiMeasurement, energy));
    out.time_100ns = u64_at(p + offsetof(EmiMeasurement, time));
    return true;
}
