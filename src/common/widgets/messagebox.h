#pragma once

#include "messages.h"

// The real message box: caption "KOV's 21!", no icon, one OK button,
// modal to the whole program. It is built with the widgets (messagebox.cpp),
// so the rules, which only ever see a MessageService, need none.
class BoxMessageService final : public MessageService
{
public:
    using MessageService::MessageService;

protected:
    void present(const QString &text) override;
};
