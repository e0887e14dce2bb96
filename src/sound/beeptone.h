#pragma once

// The slot machine's beep, the program's own sound: a square-like tone (its
// first four odd harmonics) of 880 Hz for 120 ms, with a soft start and end
// so that it does not click. Rendered where the sound is rendered, mixed over
// whatever else sounds; start() begins it again from its first sample.
class BeepTone
{
public:
    static constexpr double hz = 880.0;
    static constexpr double seconds = 0.120;
    static constexpr double attackSeconds = 0.003;
    static constexpr double releaseSeconds = 0.015;
    static constexpr float level = 0.15f;

    explicit BeepTone(int sampleRate) : m_rate(sampleRate), m_frames((long long)(seconds * sampleRate)) {}

    void start();
    bool sounding() const;
    // Adds the next frames of the tone to the buffers; the same buffer twice
    // for a single channel.
    void mix(int frames, float *left, float *right);

private:
    double m_rate;
    long long m_frames;     // the tone's length
    long long m_frame = -1; // none yet
    double m_phase = 0.0;   // in cycles
};
