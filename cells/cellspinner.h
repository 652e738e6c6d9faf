#pragma once

#include <QWidget>

class WaitingSpinnerWidget;

// The busy box of a cell, of a loading mosaic and of the editors: a grey panel with a turning
// spinner in its centre. It spins for its whole life, ticking only while it is shown; its owner
// shows and hides it.
class CellSpinner : public QWidget
{
public:
    explicit CellSpinner(QWidget *parent = nullptr);

    WaitingSpinnerWidget *spinner() const { return m_spinner; }

private:
    WaitingSpinnerWidget *m_spinner = nullptr;
};
