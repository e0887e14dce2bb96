/*
 * Passes each new, non-empty text of the table's line on as remarkChanged; changes that keep the
 * words, such as colour, are not passed on.
 */
#include "gameevents.h"

#include "controlstate.h"

void GameEvents::speakThrough(const ControlState &line)
{
    m_line = &line;
    connect(&line, &ControlState::changed, this, [this, &line, heard = line.text()]() mutable {
        if (line.text() == heard)
            return;
        heard = line.text();
        if (!heard.isEmpty())
            emit remarkChanged(heard);
    });
}

QString GameEvents::remark() const { return m_line ? m_line->text() : QString(); }
