#pragma once

#include <QDateTime>
#include <QGroupBox>
#include <QList>

class OmConnection;
class QCheckBox;
class QDateTimeEdit;
class QListView;
class QSortFilterProxyModel;
class QStandardItemModel;

// The "Filter results" box of the search windows: the cameras of the searched connections
// ("server/camera", sorted) with a name filter, and the optional "After" and "Before" dates.
// A change of the camera selection, of either date or of either check box emits changed(); the
// name filter only narrows the list.
class SearchFilters : public QGroupBox
{
    Q_OBJECT

public:
    static constexpr int cameraIdRole = Qt::UserRole;
    static constexpr int connectionRole = Qt::UserRole + 1;

    SearchFilters(const QList<OmConnection *> &connections, QWidget *parent);

    bool hasSelection() const;
    // The ids of that connection's selected cameras in decimal, separated by ",": "3,12"; null
    // when none is selected.
    QString cameraIds(const OmConnection *connection) const;
    // A bound whose edit is on, with its seconds and milliseconds set to 0; null when off.
    QDateTime from() const;
    QDateTime to() const;

    QListView *cameraList() const { return m_cameraList; }

signals:
    void changed();

private:
    void fillCameraModel(const QList<OmConnection *> &connections);
    static QDateTime bound(const QDateTimeEdit *edit);

    QStandardItemModel *m_cameraModel = nullptr;
    QSortFilterProxyModel *m_cameraProxy = nullptr;
    QListView *m_cameraList = nullptr;
    QDateTimeEdit *m_fromEdit = nullptr;
    QDateTimeEdit *m_toEdit = nullptr;
};
