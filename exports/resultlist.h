#pragma once

#include <QScrollArea>

class QVBoxLayout;

// The result rows of a search window in a scroll area, the newest on top: each row is placed
// above the older ones, with its separator line under it.
class ResultList : public QScrollArea
{
    Q_OBJECT

public:
    explicit ResultList(QWidget *parent);

    // Room for the rows as they are now, up to the scroll area's usual bound, and for the
    // scroll bar beside them.
    QSize sizeHint() const override;

    void addRow(QWidget *row);
    bool isEmpty() const;
    // Deletes the row and its separator; a row not on the list is only deleted.
    void removeRow(QWidget *row);

private:
    QVBoxLayout *m_layout = nullptr;
};
