/*
 * Looks up a band's quantisation step and works out its exponent by the quantisation style.
 */
#include "pdf/reader/filters/JPXTileCoding.h"

#include <algorithm>

uint16_t JPXQuantisation::step(int index) const {
    if (steps.empty()) return 0;
    if (style() == JPXQuantisationStyle::ScalarDerived) return steps.front();
    return steps[std::min(static_cast<size_t>(index), steps.size() - 1)];
}

int JPXQuantisation::exponent(int index, int level, int levelCount) const {
    switch (style()) {
        case JPXQuantisationStyle::None:
            return step(index) >> 3;
        case JPXQuantisationStyle::ScalarDerived:
            // All bands share the first step's exponent, adjusted by level: 10 with a levelCount
            // of 5 gives 7 at level 2.
            return (step(0) >> 11) - levelCount + level;
        case JPXQuantisationStyle::ScalarExpounded:
            return step(index) >> 11;
    }
    return 0;
}
