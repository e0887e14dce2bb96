/*
 * Hands the game the values the test queued, in order, each one placed so that it lands on the
 * intended outcome.
 */
#include "scriptedrandom.h"

#include <QtTest>

double ScriptedRandom::next()
{
    // Running dry fails the test but still returns a value, so the game can go on.
    if (m_queue.isEmpty()) {
        QTest::qFail("the game drew more chances than the test lined up", __FILE__, __LINE__);
        return 0.0;
    }
    return m_queue.takeFirst();
}

ScriptedRandom &ScriptedRandom::cards(std::initializer_list<int> values)
{
    for (int v : values)
        card(v);
    return *this;
}

ScriptedRandom &ScriptedRandom::digits(std::initializer_list<int> values)
{
    for (int v : values)
        digit(v);
    return *this;
}

ScriptedRandom &ScriptedRandom::choice(int outcome, int of)
{
    // Queues the middle of the outcome's slice of [0, 1). For example, choice(3, 12) gives 3.5/12
    // ≈ 0.29, which lies inside 3/12 to 4/12.
    m_queue.append((outcome + 0.5) / of);
    return *this;
}
