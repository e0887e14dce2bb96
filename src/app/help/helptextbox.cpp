/*
 * Makes the boxes of fixed help text. It places a QPlainTextEdit from a ui::Place through
 * twips::rect, wraps its words at its width and disables it so that it takes no input. It then
 * gives all three colour groups the same palette, so the colours in the look hold even while the
 * box is disabled.
 */
#include "helptextbox.h"

#include "twips.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QTextOption>

namespace help {

QPlainTextEdit *textBox(QWidget *parent, const QString &name, const QString &text, ui::Place place,
                        const QString &accessibleName, const TextBoxLook &look)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setGeometry(twips::rect(place.left, place.top, place.width, place.height));
    box->setAccessibleName(accessibleName);
    box->setFont(look.font);
    // Only a look without a border drops the frame; otherwise the edit keeps its default frame.
    if (!look.border)
        box->setFrameShape(QFrame::NoFrame);

    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WordWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A small document margin keeps the words off the box's edge; with both scroll bars off, text
    // longer than the box cannot be scrolled into view.
    box->document()->setDocumentMargin(2);
    box->setPlainText(text);

    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::NoTextInteraction);
    box->setFocusPolicy(Qt::NoFocus);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setEnabled(false);
    // The writing place is never shown, so the box keeps the pointer of its window.
    box->viewport()->unsetCursor();

    // The disabled box keeps the colours it was given instead of greying out.
    QPalette pal = box->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, look.background);
        pal.setColor(group, QPalette::Window, look.background);
        pal.setColor(group, QPalette::Text, look.text);
        pal.setColor(group, QPalette::WindowText, look.text);
    }
    box->setPalette(pal);
    return box;
}

} // namespace help
