// Setting and clearing environment variables from tests on both platforms.
#pragma once

#include <cstdlib>

namespace mktest {

#if defined(_WIN32)
// The Windows runtime cannot hold an empty variable: "" removes it, which the
// code under test treats the same as an empty value.
inline void set_env(const char* name, const char* value) { _putenv_s(name, value); }
inline void unset_env(const char* name) { _putenv_s(name, ""); }
#else
inline void set_env(const char* name, const char* value) { setenv(name, value, 1); }
inline void unset_env(const char* name) { unsetenv(name); }
#endif

// value null: unset.
inline void put_env(const char* name, const char* value) {
    if (value == nullptr)
        unset_env(name);
    else
        set_env(name, value);
}

}  // namespace mktest
