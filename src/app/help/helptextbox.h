#pragma once

#include "widgets.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPlainTextEdit;
class QWidget;

namespace help {

struct TextBoxLook
{
    bool border;
    QFont font;
    QColor background;
    QColor text;
};

// A box of fixed help text. It wraps its words at its width and has no scroll
// bars; it is disabled, so it never takes the focus, a selection, a scroll or
// a key, yet it keeps its colours and a screen reader still reads its words.
QPlainTextEdit *textBox(QWidget *parent, const QString &name, const QString &text, ui::Place place,
                        const QString &accessibleName, const TextBoxLook &look);

} // namespace help
