/* Stands in for NVIDIA's management library (libnvidia-ml.so.1, nvml.dll) in
 * tests. Its answers come from environment variables, read at every call:
 *   NVML_STANDIN_INIT      nvmlInit_v2's result (default 0, success)
 *   NVML_STANDIN_COUNT     number of devices (default 1)
 *   NVML_STANDIN_NAME      device 0's name (default "NVIDIA Stand-in")
 *   NVML_STANDIN_BUSID     its bus id (default "00000000:01:00.0")
 *   NVML_STANDIN_POWER_MW  its power draw, milliwatts (default 42000)
 *   NVML_STANDIN_POWER_RC  the power query's result (default 0; 3 = not supported)
 *   NVML_STANDIN_LIMIT_MW  its enforced power limit, milliwatts (unset: not supported)
 *   NVML_STANDIN_ENERGY_MJ its total energy, millijoules (unset: not supported);
 *                          "@FILE" reads it from FILE at each call, so a test can
 *                          move the counter (or reset it) while the program runs
 *   NVML_STANDIN_POWER_STEP_MW  added to the power for each call, up to nine times,
 *                               then from zero again (a trace that moves)
 *   NVML_STANDIN_INIT_DELAY_MS  nvmlInit_v2 takes that long (no persistence daemon)
 *   NVML_STANDIN_INIT_GATE nvmlInit_v2 returns only once the file it names exists
 *                          (an initialisation as slow as the test wants; made,
 *                          not removed, to open the gate: Windows refuses to
 *                          remove a file that this loop has open)
 *   NVML_STANDIN_POWER_HANG_AFTER  the power query after that many answers never
 *                               returns (a wedged driver)
 * Device N > 0 reads the same variables with "_N" appended (NVML_STANDIN_NAME_1),
 * falling back to device 0's name and power and to bus 0N.
 * Each call appends its name to the file NVML_STANDIN_LOG, when set. Like the
 * real library, device calls before nvmlInit_v2 answer 1 (uninitialised). */
#include <string.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

#include "standin.h"

typedef struct {
    char busIdLegacy[16];
    unsigned domain, bus, device, pciDeviceId, pciSubSystemId;
    char busId[32];
} PciInfo;

#define MAX_DEVICES 8

static int initialised;
static long power_calls;
static int device_tokens[MAX_DEVICES];  /* device N's handle points at entry N */

static void log_call(const char* name) { standin_log("NVML_STANDIN_LOG", name, -1); }

static long env_number(const char* name, long fallback) {
    const char* v = getenv(name);
    return v && *v ? strtol(v, NULL, 10) : fallback;
}

static const char* env_text(const char* name, const char* fallback) {
    const char* v = getenv(name);
    return v ? v : fallback;
}

/* The variable of device index: NAME for device 0, NAME_<index> for the others. */
static const char* device_env(const char* name, int index) {
    return index == 0 ? getenv(name) : standin_indexed_env(name, index);
}

static long device_number(const char* name, int index, long fallback) {
    const char* v = device_env(name, index);
    if (!v && index > 0) v = getenv(name);
    return v && *v ? strtol(v, NULL, 10) : fallback;
}

static void sleep_ms(long ms) {
#if defined(_WIN32)
    Sleep((DWORD)ms);
#else
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
#endif
}

EXPORT int nvmlInit_v2(void) {
    log_call("nvmlInit_v2");
    long delay = env_number("NVML_STANDIN_INIT_DELAY_MS", 0);
    if (delay > 0) sleep_ms(delay);
    const char* gate = getenv("NVML_STANDIN_INIT_GATE");
    if (gate && *gate) {
        FILE* f;
        while ((f = fopen(gate, "r")) == NULL) sleep_ms(5);
        fclose(f);
    }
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
    if (!device || index >= (unsigned)env_number("NVML_STANDIN_COUNT", 1) || index >= MAX_DEVICES) return 2;
    *device = &device_tokens[index];
    return 0;
}

/* The device's index, or -1 (with rc set) when it is not a handle of ours. */
static int device_index(void* device, int* rc) {
    *rc = !initialised ? 1 : 2;
    for (int i = 0; initialised && i < MAX_DEVICES; ++i)
        if (device == &device_tokens[i]) {
            *rc = 0;
            return i;
        }
    return -1;
}

EXPORT int nvmlDeviceGetName(void* device, char* name, unsigned length) {
    log_call("nvmlDeviceGetName");
    int rc = 0;
    int index = device_index(device, &rc);
    if (rc) return rc;
    const char* text = device_env("NVML_STANDIN_NAME", index);
    if (!text) text = env_text("NVML_STANDIN_NAME", "NVIDIA Stand-in");
    if (!name || length <= strlen(text)) return 2;
    strcpy(name, text);
    return 0;
}

EXPORT int nvmlDeviceGetPowerUsage(void* device, unsigned* milliwatts) {
    log_call("nvmlDeviceGetPowerUsage");
    int rc = 0;
    int index = device_index(device, &rc);
    if (rc) return rc;
    rc = (int)device_number("NVML_STANDIN_POWER_RC", index, 0);
    if (rc) return rc;
    if (!milliwatts) return 2;
    long hang_after = env_number("NVML_STANDIN_POWER_HANG_AFTER", -1);
    long call = __atomic_fetch_add(&power_calls, 1, __ATOMIC_SEQ_CST);  /* devices are read from threads of their own */
    if (hang_after >= 0 && call >= hang_after)
        for (;;) sleep_ms(60000);
    long step = env_number("NVML_STANDIN_POWER_STEP_MW", 0);
    *milliwatts = (unsigned)(device_number("NVML_STANDIN_POWER_MW", index, 42000) + step * (call % 10));
    return 0;
}

EXPORT int nvmlDeviceGetEnforcedPowerLimit(void* device, unsigned* milliwatts) {
    log_call("nvmlDeviceGetEnforcedPowerLimit");
    int rc = 0;
    int index = device_index(device, &rc);
    if (rc) return rc;
    if (!milliwatts) return 2;
    long limit = device_number("NVML_STANDIN_LIMIT_MW", index, -1);
    if (limit < 0) return 3; /* not supported */
    *milliwatts = (unsigned)limit;
    return 0;
}

EXPORT int nvmlDeviceGetTotalEnergyConsumption(void* device, unsigned long long* millijoules) {
    log_call("nvmlDeviceGetTotalEnergyConsumption");
    int rc = 0;
    int index = device_index(device, &rc);
    if (rc) return rc;
    if (!millijoules) return 2;
    const char* v = device_env("NVML_STANDIN_ENERGY_MJ", index);
    if (!v || !*v) return 3; /* not supported */
    if (v[0] == '@') {
        FILE* f = fopen(v + 1, "r");
        int ok = f && fscanf(f, "%llu", millijoules) == 1;
        if (f) fclose(f);
        return ok ? 0 : 999; /* unknown error */
    }
    *millijoules = strtoull(v, NULL, 10);
    return 0;
}

EXPORT int nvmlDeviceGetPciInfo_v3(void* device, PciInfo* pci) {
    log_call("nvmlDeviceGetPciInfo_v3");
    int rc = 0;
    int index = device_index(device, &rc);
    if (rc) return rc;
    if (!pci) return 2;
    memset(pci, 0, sizeof *pci);
    const char* bus = device_env("NVML_STANDIN_BUSID", index);
    if (bus)
        snprintf(pci->busId, sizeof pci->busId, "%s", bus);
    else if (index == 0)
        snprintf(pci->busId, sizeof pci->busId, "%s", "00000000:01:00.0");
    else
        snprintf(pci->busId, sizeof pci->busId, "00000000:%02x:00.0", index + 1);
    return 0;
}
