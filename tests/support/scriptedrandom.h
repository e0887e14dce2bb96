#pragma once

#include "randomsource.h"

#include <QList>

// A random source that gives what the test lines up, in order: cards, reel
// digits and remark indexes are queued as the outcome they must produce.
class ScriptedRandom final : public RandomSource
{
public:
    double next() override;
    void seedFromClock() override { ++seeds; }

    ScriptedRandom &card(int value) { return choice(value, 12); }
    ScriptedRandom &cards(std::initializer_list<int> values);
    ScriptedRandom &digit(int value) { return choice(value, 10); }
    ScriptedRandom &digits(std::initializer_list<int> values);
    ScriptedRandom &remark(int index) { return choice(index, 21); }
    ScriptedRandom &choice(int outcome, int of);

    int remaining() const { return int(m_queue.size()); }
    int seeds = 0;

private:
    QList<double> m_queue;
};
