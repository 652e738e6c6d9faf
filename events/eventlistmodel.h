#pragma once

#include <QStandardItemModel>

// The rows of an alarm list. A drag carries the camera reference of the first dragged cell.
class EventListModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit EventListModel(QObject *parent = nullptr);

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
};
