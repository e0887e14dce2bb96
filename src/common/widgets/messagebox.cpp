#include "messagebox.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

int BoxMessageService::widthForCaption(const QString &caption)
{
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    // A title bar's buttons are about as wide as the bar is tall; room for
    // three (menu, and close, and one more that some themes draw on every
    // frame), and the title's padding at each end.
    const int button = metrics.height() + 12;
    return metrics.horizontalAdvance(caption) + 3 * button + 2 * 12;
}

void BoxMessageService::present(const QString &text)
{
    QMessageBox box;
    const QString caption = QStringLiteral("KOV's 21!");
    box.setWindowTitle(caption);
    box.setIcon(QMessageBox::NoIcon);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    // Plain OK, as on the desktops the game was made for: no picture on the button either.
    if (QAbstractButton *ok = box.button(QMessageBox::Ok))
        ok->setIcon(QIcon());
    // A short message ("You Win!") makes a box narrower than its caption,
    // which a window manager then cuts: a strut across the whole box keeps it
    // as wide as the caption needs, as the desktops' own boxes are.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        const int strut = widthForCaption(caption) - margins.left() - margins.right();
        grid->addItem(new QSpacerItem(strut, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.setAccessibleName(text);
    box.exec();
}
