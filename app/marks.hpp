// What changed since the last frame, as the widgets it touched: the next
// frame draws those again (and, inside their boxes, whatever lies under or
// over them), or the whole window.
#pragma once

// The window's widgets, in the order a frame draws them.
enum class Mark : unsigned { title, status, graph, table, refresh, stop, mock, summary, energy };
inline constexpr int kMarkCount = 9;

struct Marks {
    unsigned widgets = 0;  // one bit per Mark
    bool whole = false;    // everything: a new size, a scene not drawn yet

    void mark(Mark m) { widgets |= 1u << static_cast<unsigned>(m); }
    void clear(Mark m) { widgets &= ~(1u << static_cast<unsigned>(m)); }
    bool has(Mark m) const { return whole || ((widgets >> static_cast<unsigned>(m)) & 1u) != 0; }
    bool any() const { return whole || widgets != 0; }
    Marks& operator|=(const Marks& other) {
        widgets |= other.widgets;
        whole = whole || other.whole;
        return *this;
    }
    static Marks all() {
        Marks m;
        m.whole = true;
        return m;
    }
};
