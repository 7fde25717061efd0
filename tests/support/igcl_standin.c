/* Stands in for Intel's graphics control library (ControlLib.dll) in tests.
 * Its answers come from environment variables, read at every call; device N
 * > 0 reads the variables with "_N" appended, falling back to device 0's:
 *   IGCL_STANDIN_INIT       ctlInit's result (default 0)
 *   IGCL_STANDIN_COUNT      number of devices (default 1)
 *   IGCL_STANDIN_RC         ctlPowerTelemetryGet's result (default 0)
 *   IGCL_STANDIN_WATTS      the card counter's draw (default 20)
 *   IGCL_STANDIN_GPU_WATTS  the GPU counter's draw (default 15)
 *   IGCL_STANDIN_CARD       "counting" (default), "zero" (supported, stays 0)
 *                           or "unsupported" (integrated graphics have no card)
 *   IGCL_STANDIN_GPU        "counting" (default) or "unsupported"
 *   IGCL_STANDIN_RESET_AT   the telemetry call (1, 2, ...) at which both
 *                           counters start again from 0, as after a driver reset
 * Every telemetry call of a device advances its time stamp by one second
 * (from 1000 s) and its counters by their draw (from 5000 J), so readings do
 * not depend on the clock. Each call appends its name (and, for telemetry,
 * the device index) to the file IGCL_STANDIN_LOG, when set. Like the real
 * library, it checks the sizes and versions it is handed. */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "standin.h"

#define RESULT_UNINITIALIZED 0x40000001
#define RESULT_INVALID_ARGUMENT 0x40000003
#define RESULT_INVALID_SIZE 0x40000009
#define MAX_DEVICES 8

typedef struct {
    uint32_t Size;
    uint8_t Version;
    uint32_t AppVersion, flags, SupportedVersion;
    uint8_t ApplicationUID[16];
} InitArgs;
_Static_assert(sizeof(InitArgs) == 36, "ctl_init_args_t");

typedef struct {
    bool bSupported;
    uint32_t units;
    uint32_t type;
    union {
        int64_t i64;
        uint64_t u64;
        double datadouble;
    } value;
} TelemetryItem;
_Static_assert(sizeof(TelemetryItem) == 24, "ctl_oc_telemetry_item_t");

#define UNITS_JOULES 6
#define UNITS_SECONDS 7
#define TYPE_DOUBLE 9

static int api_token;
static int initialised;
static int device_tokens[MAX_DEVICES];
static long calls[MAX_DEVICES];

static void log_call(const char* name, int index) { standin_log("IGCL_STANDIN_LOG", name, index); }

/* Device index's variable, else device 0's. */
static const char* device_env(const char* name, int index) {
    const char* v = index > 0 ? standin_indexed_env(name, index) : NULL;
    return v ? v : getenv(name);
}

static double device_number(const char* name, int index, double fallback) {
    const char* v = device_env(name, index);
    return v && *v ? strtod(v, NULL) : fallback;
}

static int device_count(void) {
    int n = (int)device_number("IGCL_STANDIN_COUNT", 0, 1);
    return n > MAX_DEVICES ? MAX_DEVICES : n;
}

static void set_item(unsigned char* t, size_t offset, int supported, uint32_t units, double value) {
    TelemetryItem item;
    memset(&item, 0, sizeof item);
    item.bSupported = supported != 0;
    item.units = units;
    item.type = TYPE_DOUBLE;
    item.value.datadouble = value;
    memcpy(t + offset, &item, sizeof item);
}

EXPORT int ctlInit(InitArgs* args, void** api) {
    log_call("ctlInit", -1);
    if (!args || !api || args->Size != sizeof *args) return RESULT_INVALID_ARGUMENT;
    int rc = (int)device_number("IGCL_STANDIN_INIT", 0, 0);
    if (rc) return rc;
    args->SupportedVersion = (1u << 16) | 1u;
    initialised = 1;
    memset(calls, 0, sizeof calls);
    *api = &api_token;
    return 0;
}

EXPORT int ctlClose(void* api) {
    log_call("ctlClose", -1);
    if (!initialised || api != &api_token) return RESULT_UNINITIALIZED;
    initialised = 0;
    return 0;
}

EXPORT int ctlEnumerateDevices(void* api, uint32_t* count, void** devices) {
    log_call("ctlEnumerateDevices", -1);
    if (!initialised || api != &api_token) return RESULT_UNINITIALIZED;
    if (!count) return RESULT_INVALID_ARGUMENT;
    uint32_t n = (uint32_t)device_count();
    if (!devices) {
        *count = n;
        return 0;
    }
    if (*count < n) return RESULT_INVALID_SIZE;
    for (uint32_t i = 0; i < n; ++i) devices[i] = &device_tokens[i];
    *count = n;
    return 0;
}

EXPORT int ctlPowerTelemetryGet(void* device, unsigned char* telemetry) {
    int index = -1;
    for (int i = 0; initialised && i < device_count(); ++i)
        if (device == &device_tokens[i]) index = i;
    log_call("ctlPowerTelemetryGet", index);
    if (!initialised) return RESULT_UNINITIALIZED;
    if (index < 0 || !telemetry) return RESULT_INVALID_ARGUMENT;
    uint32_t size;
    memcpy(&size, telemetry, sizeof size);
    if (size != 1024 || telemetry[4] != 1) return RESULT_INVALID_SIZE;
    int rc = (int)device_number("IGCL_STANDIN_RC", index, 0);
    if (rc) return rc;

    long n = ++calls[index];
    long reset = (long)device_number("IGCL_STANDIN_RESET_AT", index, 0);
    /* Seconds counted by the counters: since the reset when there was one. */
    double counted = reset > 0 && n >= reset ? (double)(n - reset) : (double)n;
    double base = reset > 0 && n >= reset ? 0.0 : 5000.0;
    double card_w = device_number("IGCL_STANDIN_WATTS", index, 20);
    double gpu_w = device_number("IGCL_STANDIN_GPU_WATTS", index, 15);
    const char* card = device_env("IGCL_STANDIN_CARD", index);
    const char* gpu = device_env("IGCL_STANDIN_GPU", index);
    int card_supported = !card || strcmp(card, "unsupported") != 0;
    int card_zero = card && strcmp(card, "zero") == 0;
    int gpu_supported = !gpu || strcmp(gpu, "unsupported") != 0;

    memset(telemetry + 8, 0, 1024 - 8);
    set_item(telemetry, 8, 1, UNITS_SECONDS, 1000.0 + (double)n);
    set_item(telemetry, 32, gpu_supported, UNITS_JOULES, gpu_supported ? base + gpu_w * counted : 0);
    set_item(telemetry, 384, card_supported, UNITS_JOULES,
             card_supported && !card_zero ? base + card_w * counted : 0);
    return 0;
}
