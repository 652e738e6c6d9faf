#pragma once

#include "model/level.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

// Asks for the name and the duration of one level of a server mosaic.
class LevelInfoDialog : public QDialog
{
    Q_OBJECT

public:
    // As long as the longest default cycle duration a mosaic can have.
    static constexpr int MaxSeconds = 9999999;

    explicit LevelInfoDialog(const Level &level, QWidget *parent = nullptr);

    const Level &level() const { return m_level; }

public slots:
    // An empty name is refused and the dialog stays open.
    void accept() override;

private:
    Level m_level;
    QLineEdit *m_name = nullptr;
    QSpinBox *m_duration = nullptr;
};
