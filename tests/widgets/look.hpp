// Puts the widgets into the rounded or the classic look for one test and
// restores the design switch and MOSSKIT_ROUNDED afterwards.
#pragma once

#include "mosskit/runtime/theme.hpp"
#include "tests/runtime/test_env.hpp"

namespace mktest {

enum class Look {
    Classic,     // design record disabled
    Rounded,     // design enabled, MOSSKIT_ROUNDED unset
    RoundedOff,  // design enabled, MOSSKIT_ROUNDED=off
};

class LookGuard {
public:
    explicit LookGuard(Look look) : was_enabled_(xf::design_ref().enabled) {
        xf::design_ref().enabled = look != Look::Classic;
        put_env("MOSSKIT_ROUNDED", look == Look::RoundedOff ? "off" : nullptr);
    }
    ~LookGuard() {
        xf::design_ref().enabled = was_enabled_;
        unset_env("MOSSKIT_ROUNDED");
    }
    LookGuard(const LookGuard&) = delete;
    LookGuard& operator=(const LookGuard&) = delete;

private:
    bool was_enabled_;
};

}  // namespace mktest
