/* What the stand-in vendor libraries share: their exports, the log of their
 * calls and the environment variables they answer from. */
#ifndef VOLTRACE_TESTS_STANDIN_H
#define VOLTRACE_TESTS_STANDIN_H

#include <stdio.h>
#include <stdlib.h>

#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

/* Appends the call's name, and the device index unless it is negative, to the
 * file that the variable log_var names, when it is set. */
static void standin_log(const char* log_var, const char* call, int index) {
    const char* path = getenv(log_var);
    FILE* f = path ? fopen(path, "a") : NULL;
    if (!f) return;
    if (index >= 0)
        fprintf(f, "%s %d\n", call, index);
    else
        fprintf(f, "%s\n", call);
    fclose(f);
}

/* The variable name with "_<index>" appended; null when unset. */
static const char* standin_indexed_env(const char* name, int index) {
    static char key[96];
    snprintf(key, sizeof key, "%s_%d", name, index);
    return getenv(key);
}

#endif
