// The instruments a module made for one edition holds: one for each
// number the edition plays, named for its role and number ("tone (A: 1)",
// "drum (A: 2)"), with samples that trackers play: a square wave for tones,
// a noise burst for drums. The example tune and the arranger's modules
// carry them.
#pragma once

#include <cstdint>
#include <vector>

#include "edition_profile.h"
#include "xm_module_writer.h"

// The instruments that play each role in one edition.
struct Roles {
    std::uint8_t tone;
    std::uint8_t drum;
};

// The lowest instrument a cell can name (not 0) that plays tones, and the drum instrument.
Roles rolesOf(const EditionProfile& profile);

// Instruments 1 up to the drum instrument; edition is 'A' or 'B'.
std::vector<XmInstrument> instrumentsOf(const EditionProfile& profile, char edition);
