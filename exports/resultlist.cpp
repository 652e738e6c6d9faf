#include "exports/resultlist.h"

#include <QFrame>
#include <QScrollBar>
#include <QVBoxLayout>

ResultList::ResultList(QWidget *parent) : QScrollArea(parent)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    m_layout = new QVBoxLayout(content);
    m_layout->setDirection(QBoxLayout::BottomToTop);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addStretch();
    setWidgetResizable(true);
    setWidget(content);
}

QSize ResultList::sizeHint() const
{
    // The scroll area's own hint keeps the rows' size of its first call: the rows come later.
    const int line = fontMetrics().height();
    const int frame = 2 * frameWidth();
    const QSize rows = widget()->sizeHint().boundedTo(QSize(36 * line, 24 * line));
    return rows + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
}

void ResultList::addRow(QWidget *row)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);
    m_layout->addWidget(line);
    m_layout->addWidget(row);
}

bool ResultList::isEmpty() const
{
    // The stretch alone.
    return m_layout->count() <= 1;
}

void ResultList::removeRow(QWidget *row)
{
    const int index = m_layout->indexOf(row);
    if (index < 0) {
        delete row;
        return;
    }
    // The row, then its separator just before it.
    for (int at : {index, index - 1}) {
        if (QLayoutItem *entry = m_layout->takeAt(at)) {
            delete entry->widget();
            delete entry;
        }
    }
}
