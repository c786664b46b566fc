/*
 * Builds modules in memory, drawing varied cells from a fixed-seed generator so that every run
 * gets the same bytes. Each builder sets only what its case needs and leaves the rest of XmModule
 * at its defaults. The order of draws shapes the result: one extra call changes every cell drawn
 * after it.
 */
#include "generated_modules.h"

namespace {

// The same pseudo-random cells on every run.
struct CellMaker {
    std::uint32_t seed = 12345;
    // Uses the bits from 16 up, since the low bits of such a generator repeat quickly; range is at
    // most 256, giving 0 to 255.
    std::uint8_t next(std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>((seed >> 16) % range);
    }
    XmCell cell() {
        static const std::uint8_t effects[] = {0x0E, 0x0F, 0x00, 0x04};
        XmCell c;
        c.note = static_cast<std::uint8_t>(1 + next(97));  // notes and key offs
        c.instrument = next(4);
        c.volume = 0x40;
        c.effectType = effects[next(4)];
        c.effectParam = next(256);
        return c;
    }
};

}  // namespace

XmModule largestModule(int patterns) {
    XmModule m;
    m.channels = 32;
    m.orders.clear();
    for (int i = 0; i < 256; ++i) m.orders.push_back(static_cast<std::uint8_t>(i % patterns));
    CellMaker maker;
    for (int p = 0; p < patterns; ++p) {
        XmPattern pattern;
        pattern.rows = 256;
        // Unpacked cells take 5 bytes: 256 * 32 * 5 = 40,960 per pattern, which fits the 16-bit
        // size field.
        pattern.packed = false;
        pattern.cells.resize(256 * 32);
        for (XmCell& cell : pattern.cells) cell = maker.cell();
        m.patterns.push_back(std::move(pattern));
    }
    return m;
}

XmModule typicalModule() {
    XmModule m;
    m.orders.clear();
    CellMaker maker;
    for (int p = 0; p < 20; ++p) {
        m.orders.push_back(static_cast<std::uint8_t>(p));
        XmPattern pattern;
        pattern.rows = 64;
        pattern.cells.resize(64 * 8);
        for (XmCell& cell : pattern.cells)
            if (maker.next(3) == 0) cell = maker.cell();
        m.patterns.push_back(std::move(pattern));
    }
    return m;
}

XmModule truncatedManyPatternModule() {
    XmModule m;
    m.patternCount = 65535;
    for (int p = 0; p < 3; ++p) {
        XmPattern pattern;
        pattern.rows = 64;
        setCell(pattern, m.channels, 0, 0, {49, 1});
        m.patterns.push_back(pattern);
    }
    return m;
}
