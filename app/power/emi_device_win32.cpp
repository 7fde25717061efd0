// Windows' energy meter devices, found through SetupAPI and read with
// DeviceIoControl; windows.h stays in this file.
#include <windows.h>
#include <setupapi.h>

#include "app/power/emi_source.hpp"

namespace {

// GUID_DEVICE_ENERGY_METER.
const GUID kEnergyMeterInterface = {0x45bd8344, 0x7ed6, 0x49cf, {0xa4, 0x40, 0xc2, 0x76, 0xc9, 0x33, 0xb0, 0x53}};

// The interface's requests: METHOD_BUFFERED with read access.
constexpr DWORD kGetVersion = 0x224000;       // out: USHORT
constexpr DWORD kGetMetadataSize = 0x224004;  // out: ULONG
constexpr DWORD kGetMetadata = 0x224008;      // out: the metadata
constexpr DWORD kGetMeasurement = 0x22400C;   // out: one record per channel

// Larger than any meter's description of a few channels.
constexpr ULONG kMaxMetadataBytes = 65536;

// Owns its handle: the destructor closes it, so copying is deleted to keep one handle from being
// closed twice. The handle must be open already, since neither the constructor nor the requests
// check it.
class Win32EmiDevice : public EmiDevice {
public:
    explicit Win32EmiDevice(HANDLE handle) : handle_(handle) {}
    ~Win32EmiDevice() override { CloseHandle(handle_); }
    Win32EmiDevice(const Win32EmiDevice&) = delete;
    Win32EmiDevice& operator=(const Win32EmiDevice&) = delete;

    bool version(std::uint16_t& version) override {
        USHORT v = 0;
        if (!request(kGetVersion, &v, sizeof v)) return false;
        version = v;
        return true;
    }

    bool metadata(std::vector<unsigned char>& bytes) override {
        ULONG size = 0;
        // The size comes from the driver, so it is bounded before it sets an allocation: 0 or
        // anything above 65536 fails here.
        if (!request(kGetMetadataSize, &size, sizeof size) || size == 0 || size > kMaxMetadataBytes) return false;
        bytes.assign(size, 0);
        DWORD got = 0;
        if (!DeviceIoControl(handle_, kGetMetadata, nullptr, 0, bytes.data(), size, &got, nullptr)) return false;
        // The driver may write fewer bytes than it announced. Cutting the vector to what arrived
        // keeps the zero filling from being parsed as channels.
        bytes.resize(got);
        return true;
    }

    bool measurement(std::vector<unsigned char>& bytes) override {
        // The caller's size is the request: a meter of four channels needs 4 * 16 = 64 bytes, and
        // an answer of any other length fails.
        return !bytes.empty() && request(kGetMeasurement, bytes.data(), static_cast<DWORD>(bytes.size()));
    }

private:
    // A request whose answer fills out exactly.
    bool request(DWORD code, void* out, DWORD size) {
        DWORD got = 0;
        // The null OVERLAPPED makes the call block until the driver answers, which fits a handle
        // opened without FILE_FLAG_OVERLAPPED.
        return DeviceIoControl(handle_, code, nullptr, 0, out, size, &got, nullptr) && got == size;
    }

    HANDLE handle_;
};

}  // namespace

std::vector<std::unique_ptr<EmiDevice>> energy_meter_devices() {
    std::vector<std::unique_ptr<EmiDevice>> found;
    HDEVINFO set = SetupDiGetClassDevsW(&kEnergyMeterInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return found;
    SP_DEVICE_INTERFACE_DATA iface{};
    // SetupAPI tells the structure's version by cbSize and refuses the call when it is not set.
    iface.cbSize = sizeof iface;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &kEnergyMeterInterface, i, &iface); ++i) {
        DWORD need = 0;
        // Called without a buffer, this fails by design and only reports the size in need, so its
        // result is not looked at.
        SetupDiGetDeviceInterfaceDetailW(set, &iface, nullptr, 0, &need, nullptr);
        // need is still 0 when no size was reported; skipping such an entry also ensures that the
        // storage holds the structure it is cast to.
        if (need < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        std::vector<unsigned char> storage(need);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        // cbSize is the size of the fixed structure, not of the whole buffer with its path; the
        // call below fails with any other value.
        detail->cbSize = sizeof *detail;
        if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, need, nullptr, nullptr)) continue;
        HANDLE h = CreateFileW(detail->DevicePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        // A meter that cannot be opened is left out and the rest are still tried. The opened
        // handles do not depend on the device set, which is destroyed below.
        if (h != INVALID_HANDLE_VALUE) found.push_back(std::make_unique<Win32EmiDevice>(h));
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}
