// Tunes written as notes: a melody over a chord loop with a pad, a bass line and a small drum kit,
// rendered to mono samples. The games' builders write the samples in their own formats.
#ifndef ASSETKIT_TUNE_H
#define ASSETKIT_TUNE_H

#include <vector>

namespace assetkit {

constexpr int kRest = -99;

struct Note {
    int degree; // scale step from the key's root; 7 is an octave up; kRest is silence
    int length; // in sixteenths
};

enum class BassStyle { Eighths, Driving, Calm };

struct Tune {
    double bpm = 120;
    int key = 69; // MIDI note of the root, in the lead's octave
    bool minor = true;
    std::vector<int> chords;             // scale step of each bar's chord root
    std::vector<std::vector<Note>> bars; // the melody, one list a bar (16 sixteenths)
    BassStyle bass = BassStyle::Eighths;
    bool busyDrums = false;
};

// The tune at a sample rate, scaled so that its loudest sample is peak (0 to 1). A tune played
// once gets a short tail and fades at both ends; a looped one is exactly its bars long, with
// the notes that ring past its end carried round to its start, so the loop has no seam.
std::vector<float> renderTune(const Tune& tune, int rate, double peak, bool looped);

} // namespace assetkit

#endif
