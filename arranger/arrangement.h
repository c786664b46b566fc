// A module arranged for one edition: the module as a tracker plays it,
// remade as one that the edition's xm2korvel converts to the same music,
// and a record of every choice made on the way, in counts and places.
//
// - Each sample an instrument plays becomes tone or drum by its sound
//   (sample_character.h), or as the options say; tone notes take the
//   edition's tone instrument, drum notes its drum instrument and the key
//   of the nearest of the player's drums.
// - Channels 1 to 8 are the eight busiest tone channels, or those asked
//   for; channel 9 is the drum lane, one drum a row, kick before snare
//   before toms before crash before hats; channel 10 holds the BPM.
// - The song is played through as a tracker plays it (tracker_walk.h):
//   breaks, jumps, loops and delays become plain rows in play order. Each
//   order position becomes one or more patterns, cut where the speed or
//   BPM changes, each starting with both; equal ones are shared. Where
//   the song would not fit, a pattern's rows are split into rows of the
//   ticks they share, or, where that does not fit either, it plays at
//   its mean speed.
// - Each tone note sounds at the pitch the tracker plays: its note, moved
//   by the sample's relative note and fine-tune, its loop's pitch or its
//   sound's fundamental (pitchOffsetOf), rounded to a semitone the same
//   way for every tone, so that they stay in tune with each other.
// - Where the player cannot play a channel's notes at their pitch, its
//   line moves by whole octaves (melodic_lines.h).
// - A tone that a tracker stops (a drum or a silent note in its channel,
//   or the end of an unlooped sample) gets a key off; a tone held into a
//   new pattern is struck again there, since every pattern starts silent.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "arrangement_refusal.h"
#include "edition_profile.h"
#include "module_check.h"
#include "sample_character.h"
#include "song_data_bytes.h"
#include "xm_module_writer.h"

struct ArrangeOptions {
    const EditionProfile* edition = nullptr;
    std::vector<int> tone;                   // instrument numbers
    std::vector<std::pair<int, int>> drums;  // instrument number, drum 0 to 7 or -1 for the nearest
    std::vector<int> channels;               // from 0; empty for the busiest
    long maxBytes = 0;                       // 0 for none asked
    long room = 0;                           // the song data's room on a tape at 32768
    bool splits = true;                      // rows split to write out arpeggios, retriggers and note delays
};

// A place in the original module; the channel from 0.
struct Place {
    int pattern;
    int row;
    int channel;
};

// A count and its first few places.
struct Tally {
    long count = 0;
    std::vector<Place> places;
    void add(const Place& place) {
        if (places.size() < 4) places.push_back(place);
        ++count;
    }
};

// One sample of one instrument, as its notes play it.
struct SoundChoice {
    int instrument;  // from 1
    int sample;      // from 0
    long notes = 0;
    int note = 0;    // the note it plays most
    int pitches = 0;  // the notes it plays
    SamplePitch pitch{0, PitchSource::Named};  // what it sounds above its notes' names (pitchOffsetOf)
    int semitones = 0;  // its notes' move: the pitch rounded as the song's tones round together (sound_roles.h)
    SampleCharacter character;
    Role role = Role::Silent;
    RoleReason reason = RoleReason::Sound;
    int drum = 0;
    double fadesAfter = HUGE_VAL;  // ticks after its strike where its volume envelope falls to nothing
    bool given = false;  // by --tone or --drum
    bool missing = false;  // the instrument or the sample is not in the module
};

struct MeanTempo {
    int pattern;
    int speed;
    int bpm;
    double secondsLost;  // against its rows' own timing, over every time it plays
};

// A pattern whose rows were split into rows of the ticks they share, to
// keep its speed changes where cutting it did not fit.
struct FinerPattern {
    int pattern;
    int ticks;
    long rowsAdded;
};

struct PatternCost {
    int pattern;
    long bytes;
};

struct Arrangement {
    XmModule module;
    std::vector<SoundChoice> sounds;
    std::vector<int> keptChannels;                  // from 0, in the output's order
    std::vector<std::pair<int, long>> droppedTones;  // channel from 0, its tone notes
    long toneNotes = 0;  // in the channels kept
    long drumNotes = 0;  // kept, one a row
    Tally drumsDropped;   // drum notes on a row that had another
    Tally silentNotes;    // notes of an instrument or sample that sounds nothing
    long keyOffsAdded = 0;
    long sampleEnds = 0;  // key offs where a tracker's unlooped sample runs out or its envelope fades out
    long volumeEnds = 0;  // key offs where C00, a volume column of 0 or ECx silences a tone
    long struckAgain = 0;
    long repeatsRested = 0;  // notes struck again at the value they hold, given a rest of a row before
    long repeatsSplit = 0;   // those given a rest at the end of the row before, in split rows
    long repeatsHeld = 0;    // those held on, where splitting did not fit or pay
    Tally movedUp, movedDown;  // against the tracker's pitch
    long linesMovedWhole = 0;  // kept channels whose whole line one move fits
    long linesByPhrase = 0;    // those moved phrase by phrase
    long phrasesMoved = 0;
    Tally foldedAlone;         // notes moved alone, where their phrase spans more than the player's range
    long intervals = 0;        // between neighbouring tone notes of a kept channel
    long intervalsChanged = 0;
    long misreadAvoided = 0;  // of the moved down, those edition B would write as 1 to 9
    int patternsCut = 0;      // original patterns cut where their speed changes
    int cuts = 0;
    int positionsBefore = 0;
    int patternsShared = 0;   // pieces that are another's copy
    std::vector<MeanTempo> meanTempos;
    std::vector<FinerPattern> finerPatterns;
    long ornamentsWritten = 0;  // arpeggios, retriggers and note delays on a sounding tone, in split rows
    long ornamentsKept = 0;     // those left as their base note
    int patternsSplit = 0;      // patterns split for them and for repeated notes
    long bytesBeforeSplits = 0;
    long splitBytes = 0;        // what the splits add to the song data
    long bytes = 0;
    long limit = 0;
    std::vector<PatternCost> costliest;  // the original patterns' share, most first
    int droppedRepeats = 0;
    double trackerSeconds = 0;
    bool walkCut = false;  // the tracker's pass was cut at the row limit
};

constexpr int arrangedChannels = 10;
constexpr int drumLane = 8;   // from 0
constexpr int tempoLane = 9;  // from 0
constexpr int largestChannelCount = 128;

// Gives the arrangement, or what stops it.
ArrangeRefusal arrangeModule(const ModuleImage& image, const ModuleLayout& layout, const ArrangeOptions& options,
                             Arrangement& result);
