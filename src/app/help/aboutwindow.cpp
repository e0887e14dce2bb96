/*
 * Builds the About window: a frame in the desktop's button colour holding the credit note in a
 * read-only help text box and an OK button, then finishes the frame and places it.
 */
#include "aboutwindow.h"

#include "fonts.h"
#include "helptextbox.h"
#include "helptexts.h"

#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

AboutWindow::AboutWindow(QWidget *parent)
    : ui::Frame(QStringLiteral("frm2"), QStringLiteral("Form1"), ui::Border::SizableMinMax, 2175,
                3165, QApplication::palette().color(QPalette::Button))
{
    // Only a given parent reparents the frame, and windowFlags() is passed back so that it keeps
    // the window flags it already has.
    if (parent)
        setParent(parent, windowFlags());

    // The note sits on the desktop's grey-text colour, in black.
    const QPalette desktop = QApplication::palette();
    const help::TextBoxLook look{true, defaultFont(),
                                 desktop.color(QPalette::Disabled, QPalette::WindowText),
                                 desktop.color(QPalette::Active, QPalette::WindowText)};
    txtabout = help::textBox(client(), QStringLiteral("txtabout"), help::about(),
                             {120, 240, 1935, 2295}, QStringLiteral("About KOV's 21!"), look);

    cmdok = ui::button(client(), QStringLiteral("cmdok"), QStringLiteral("OK"), {1320, 2640, 495, 495});

    finishFrame();
    placeAt(6510, 4230);
}
