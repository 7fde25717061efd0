/* Stands in for AMD's display library (atiadlxx.dll) in tests. Its answers
 * come from environment variables, read at every call; adapter N (0, 1, ...)
 * reads the variables ending in _N:
 *   ADL_STANDIN_COUNT        number of adapters (default 1)
 *   ADL_STANDIN_NAME_N       adapter name (default "AMD Radeon Stand-in")
 *   ADL_STANDIN_BUS_N        PCI bus (default 3 + N); adapters of one GPU
 *                            (one per output) share bus, device and function
 *   ADL_STANDIN_VENDOR_N     vendor id (default 1002, as ADL writes AMD's)
 *   ADL_STANDIN_PRESENT_N    1 present (default), 0 not
 *   ADL_STANDIN_BOARD_W_N    board power, whole watts (unset: not supported)
 *   ADL_STANDIN_ASIC_W_N     ASIC power, whole watts (unset: not supported)
 *   ADL_STANDIN_FAIL         the name of an entry point that fails (-1)
 * The GFX and SoC power sensors always answer 7 and 3 W: only the board and
 * ASIC sensors are a GPU's draw. Each call appends its name (and, for the PM
 * log, the adapter index) to the file ADL_STANDIN_LOG, when set. Like the
 * real library, calls without a context answer -2 (not initialised), and
 * wrong sizes or indices -3 (invalid parameter). */
#include <string.h>

#include "standin.h"

typedef struct {
    int iSize, iAdapterIndex;
    char strUDID[256];
    int iBusNumber, iDeviceNumber, iFunctionNumber, iVendorID;
    char strAdapterName[256], strDisplayName[256];
    int iPresent, iExist;
    char strDriverPath[256], strDriverPathExt[256], strPNPString[256];
    int iOSDisplayIndex;
} AdapterInfo;
_Static_assert(sizeof(AdapterInfo) == 1572, "AdapterInfo");

typedef struct {
    int size;
    struct {
        int supported, value;
    } sensors[256];
} PmLogDataOutput;
_Static_assert(sizeof(PmLogDataOutput) == 2052, "ADLPMLogDataOutput");

typedef void* (*MallocCallback)(int);

static int context_token;
static int created;

static void log_call(const char* name, int index) { standin_log("ADL_STANDIN_LOG", name, index); }

static int failing(const char* name) {
    const char* v = getenv("ADL_STANDIN_FAIL");
    return v && strcmp(v, name) == 0;
}

static long adapter_number(const char* name, int index, long fallback) {
    const char* v = standin_indexed_env(name, index);
    return v && *v ? strtol(v, NULL, 10) : fallback;
}

static int adapter_count(void) {
    const char* v = getenv("ADL_STANDIN_COUNT");
    return v && *v ? atoi(v) : 1;
}

static int checked(void* context) { return created && context == &context_token; }

EXPORT int ADL2_Main_Control_Create(MallocCallback callback, int enumerate_connected, void** context) {
    log_call("ADL2_Main_Control_Create", -1);
    (void)enumerate_connected;
    if (!callback || !context) return -3;
    if (failing("ADL2_Main_Control_Create")) return -1;
    created = 1;
    *context = &context_token;
    return 0;
}

EXPORT int ADL2_Main_Control_Destroy(void* context) {
    log_call("ADL2_Main_Control_Destroy", -1);
    if (!checked(context)) return -2;
    created = 0;
    return 0;
}

EXPORT int ADL2_Adapter_NumberOfAdapters_Get(void* context, int* count) {
    log_call("ADL2_Adapter_NumberOfAdapters_Get", -1);
    if (!checked(context)) return -2;
    if (!count) return -3;
    if (failing("ADL2_Adapter_NumberOfAdapters_Get")) return -1;
    *count = adapter_count();
    return 0;
}

EXPORT int ADL2_Adapter_AdapterInfo_Get(void* context, AdapterInfo* info, int bytes) {
    log_call("ADL2_Adapter_AdapterInfo_Get", -1);
    if (!checked(context)) return -2;
    int n = adapter_count();
    if (!info || bytes < n * (int)sizeof(AdapterInfo)) return -3;
    if (failing("ADL2_Adapter_AdapterInfo_Get")) return -1;
    for (int i = 0; i < n; ++i) {
        AdapterInfo* a = &info[i];
        memset(a, 0, sizeof *a);
        a->iSize = sizeof *a;
        a->iAdapterIndex = i;
        a->iBusNumber = (int)adapter_number("ADL_STANDIN_BUS", i, 3 + i);
        a->iVendorID = (int)adapter_number("ADL_STANDIN_VENDOR", i, 1002);
        a->iPresent = (int)adapter_number("ADL_STANDIN_PRESENT", i, 1);
        a->iExist = 1;
        const char* name = standin_indexed_env("ADL_STANDIN_NAME", i);
        snprintf(a->strAdapterName, sizeof a->strAdapterName, "%s", name ? name : "AMD Radeon Stand-in");
        snprintf(a->strDisplayName, sizeof a->strDisplayName, "\\\\.\\DISPLAY%d", i + 1);
        snprintf(a->strUDID, sizeof a->strUDID, "PCI_VEN_1002&DEV_744C&SUBSYS_0&REV_C8_%d", i);
    }
    return 0;
}

EXPORT int ADL2_New_QueryPMLogData_Get(void* context, int adapter, PmLogDataOutput* out) {
    log_call("ADL2_New_QueryPMLogData_Get", adapter);
    if (!checked(context)) return -2;
    if (!out || adapter < 0 || adapter >= adapter_count() || !adapter_number("ADL_STANDIN_PRESENT", adapter, 1))
        return -3;
    if (failing("ADL2_New_QueryPMLogData_Get")) return -1;
    memset(out->sensors, 0, sizeof out->sensors);
    out->sensors[17].supported = 1; /* SoC power */
    out->sensors[17].value = 3;
    out->sensors[30].supported = 1; /* GFX power */
    out->sensors[30].value = 7;
    const char* board = standin_indexed_env("ADL_STANDIN_BOARD_W", adapter);
    const char* asic = standin_indexed_env("ADL_STANDIN_ASIC_W", adapter);
    if (board) {
        out->sensors[73].supported = 1;
        out->sensors[73].value = atoi(board);
    }
    if (asic) {
        out->sensors[23].supported = 1;
        out->sensors[23].value = atoi(asic);
    }
    return 0;
}
