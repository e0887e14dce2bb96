/*
 * Renders the beep frame by frame from its own frame counter and phase, adding it into the given
 * buffers; start() resets both, so the next mix plays it from its first sample.
 */
#include "beeptone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void BeepTone::start()
{
    m_frame = 0;
    m_phase = 0.0;
}

bool BeepTone::sounding() const
{
    return m_frame >= 0 && m_frame < m_frames;
}

void BeepTone::mix(int frames, float *left, float *right)
{
    const double step = hz / m_rate;
    for (int i = 0; i < frames && sounding(); ++i, ++m_frame) {
        const double t = double(m_frame) / m_rate;
        // At 48 kHz the tone lasts 5760 frames; the envelope rises over the first 144 frames and
        // falls over the last 720.
        const double envelope = std::min({1.0, t / attackSeconds, (seconds - t) / releaseSeconds});
        const double x = 2.0 * std::numbers::pi * m_phase;
        const double wave = std::sin(x) + std::sin(3 * x) / 3 + std::sin(5 * x) / 5 + std::sin(7 * x) / 7;
        const float sample = float(level * envelope * wave);
        left[i] += sample;
        if (right != left)
            right[i] += sample;
        m_phase += step;
        if (m_phase >= 1.0)
            m_phase -= 1.0;
    }
}
