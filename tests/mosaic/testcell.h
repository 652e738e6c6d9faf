#pragma once

#include <QWidget>

// A stand-in cell for the grid tests: counts what the slot asks of it.
class TestCell : public QWidget
{
    Q_OBJECT

public:
    explicit TestCell(QWidget *parent = nullptr) : QWidget(parent) {}

    Q_INVOKABLE void refresh() { ++refreshes; }
    Q_INVOKABLE void stop() { ++stops; }

    int refreshes = 0;
    int stops = 0;

signals:
    void contentChanged();
};
