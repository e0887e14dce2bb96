#pragma once

#include "widgets.h"

#include <array>

class QAction;
class QLabel;
class QMenu;

// Card Values: the twelve card faces, each with its worth in words.
class CardValuesWindow : public ui::Frame
{
    Q_OBJECT
public:
    explicit CardValuesWindow(QWidget *parent = nullptr);

    QMenu *mnureturn2;
    QAction *mnu1p;
    QAction *mnu2p;
    QAction *mnuinfo;

    // By card value, 0 to 11 (the ace): the face `imgcrd<value>` and its label `lbl<value>`.
    QLabel *face(int value) const { return m_faces.at(value); }
    QLabel *label(int value) const { return m_labels.at(value); }

private:
    std::array<QLabel *, 12> m_faces{};
    std::array<QLabel *, 12> m_labels{};
};
