/* Stands in for NVIDIA's management library (libnvidia-ml.so.1, nvml.dll) in
 * tests. Its answers come from environment variables, read at every call:
 *   NVML_STANDIN_INIT      nvmlInit_v2's result (default 0, success)
 *   NVML_STANDIN_COUNT     number of devices (default 1)
 *   NVML_STANDIN_NAME      device 0's name (default "NVIDIA Stand-in")
 *   NVML_STANDIN_BUSID     its bus id (default "00000000:01:00.0")
 *   NVML_STANDIN_POWER_MW  its power draw, milliwatts (default 42000)
 *   NVML_STANDIN_POWER_RC  the power query's result (default 0; 3 = not supported)
 * Each call appends its name to the file NVML_STANDIN_LOG, when set. Like the
 * real library, device calls before nvmlInit_v2 answer 1 (uninitialised). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

typedef struct {
    char busIdLegacy[16];
    unsigned domain, bus, device, pciDeviceId, pciSubSystemId;
    char busId[32];
} PciInfo;

static int initialised;
static int device_token;  /* device 0's handle points here */

static void log_call(const char* name) {
    const char* path = getenv("NVML_STANDIN_LOG");
    FILE* f = path ? fopen(path, "a") : NULL;
    if (!f) return;
    fprintf(f, "%s\n", name);
    fclose(f);
}

static long env_number(const char* name, long fallback) {
    const char* v = getenv(name);
    return v && *v ? strtol(v, NULL, 10) : fallback;
}

static const char* env_text(const char* name, const char* fallback) {
    const char* v = getenv(name);
    return v ? v : fallback;
}

EXPORT int nvmlInit_v2(void) {
    log_call("nvmlInit_v2");
    int rc = (int)env_number("NVML_STANDIN_INIT", 0);
    if (rc == 0) initialised = 1;
    return rc;
}

EXPORT int nvmlShutdown(void) {
    log_call("nvmlShutdown");
    if (!initialised) return 1;
    initialised = 0;
    return 0;
}

EXPORT int nvmlDeviceGetCount_v2(unsigned* count) {
    log_call("nvmlDeviceGetCount_v2");
    if (!initialised) return 1;
    if (!count) return 2;
    *count = (unsigned)env_number("NVML_STANDIN_COUNT", 1);
    return 0;
}

EXPORT int nvmlDeviceGetHandleByIndex_v2(unsigned index, void** device) {
    log_call("nvmlDeviceGetHandleByIndex_v2");
    if (!initialised) return 1;
    if (!device || index >= (unsigned)env_number("NVML_STANDIN_COUNT", 1)) return 2;
    *device = &device_token;
    return 0;
}

static int check_device(void* device) {
    if (!initialised) return 1;
    return device == &device_token ? 0 : 2;
}

EXPORT int nvmlDeviceGetName(void* device, char* name, unsigned length) {
    log_call("nvmlDeviceGetName");
    int rc = check_device(device);
    if (rc) return rc;
    const char* text = env_text("NVML_STANDIN_NAME", "NVIDIA Stand-in");
    if (!name || length <= strlen(text)) return 2;
    strcpy(name, text);
    return 0;
}

EXPORT int nvmlDeviceGetPowerUsage(void* device, unsigned* milliwatts) {
    log_call("nvmlDeviceGetPowerUsage");
    int rc = check_device(device);
    if (rc) return rc;
    rc = (int)env_number("NVML_STANDIN_POWER_RC", 0);
    if (rc) return rc;
    if (!milliwatts) return 2;
    *milliwatts = (unsigned)env_number("NVML_STANDIN_POWER_MW", 42000);
    return 0;
}

EXPORT int nvmlDeviceGetPciInfo_v3(void* device, PciInfo* pci) {
    log_call("nvmlDeviceGetPciInfo_v3");
    int rc = check_device(device);
    if (rc) return rc;
    if (!pci) return 2;
    memset(pci, 0, sizeof *pci);
    snprintf(pci->busId, sizeof pci->busId, "%s", env_text("NVML_STANDIN_BUSID", "00000000:01:00.0"));
    return 0;
}
