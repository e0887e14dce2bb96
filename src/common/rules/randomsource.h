#pragma once

#include <random>

// The program's one source of chance: every card, reel digit and remark comes
// from it. Tests put a scripted sequence in its place.
class RandomSource
{
public:
    virtual ~RandomSource() = default;

    // A fraction r with 0 <= r < 1.
    virtual double next() = 0;
    virtual void seedFromClock() = 0;

    // One of n outcomes, 0 to n - 1: the whole part of r x n.
    int choose(int n);
};

class ClockSeededRandom final : public RandomSource
{
public:
    double next() override;
    void seedFromClock() override;

private:
    std::mt19937_64 m_engine{std::random_device{}()};
};
