#pragma once

#include "messages.h"

// The real message box: caption "KOV's 21!", no icon, one OK button,
// modal to the whole program. It is built with the widgets (messagebox.cpp),
// so the rules, which only ever see a MessageService, need none.
class BoxMessageService final : public MessageService
{
public:
    using MessageService::MessageService;

    // The least width of a box whose title bar shows `caption` whole: the
    // caption in a title bar's bold face, and beside it the room of a
    // window manager's buttons and the title's padding.
    static int widthForCaption(const QString &caption);

protected:
    void present(const QString &text) override;
};
