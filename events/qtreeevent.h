#pragma once

#include <QMetaObject>
#include <QTreeView>

// The view of an alarm list: whole rows, one at a time, fonts that follow the interface size,
// and a signal with the row a selection change picked.
class QTreeEvent : public QTreeView
{
    Q_OBJECT

public:
    explicit QTreeEvent(QWidget *parent = nullptr);
    ~QTreeEvent() override;

signals:
    void selectedIndex(QModelIndex index);

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    void applyFontSize();

    QMetaObject::Connection m_fontConnection;
};
