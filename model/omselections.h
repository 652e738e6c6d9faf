#pragma once

#include "model/omselection.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class OmConnection;

// A server's folders, highest weight first, and the writes of the folder editors. Writes
// never touch the held list: only a fresh list from the connection's probe does.
class OmSelections : public QObject
{
    Q_OBJECT

public:
    using ErrorCallback = std::function<void(const QString &error)>;

    OmSelections(OmConnection *connection, QObject *parent = nullptr);

    OmConnection *connection() const { return m_connection; }
    QList<OmSelection> values() const { return m_values; }

    virtual QUrl apiPath() const = 0;
    virtual QUrl selectionUrl(const OmSelection &selection) const = 0;
    virtual void add(const OmSelection &selection, QObject *context, const ErrorCallback &done) = 0;
    virtual void update(const OmSelection &selection, QObject *context,
                        const ErrorCallback &done) = 0;
    virtual void remove(const OmSelection &selection, QObject *context,
                        const ErrorCallback &done) = 0;
    virtual void updateWeights(const QList<OmSelection> &selections, QObject *context,
                               const ErrorCallback &done) = 0;
    virtual QDateTime lastUpdate() const { return m_lastUpdate; }

signals:
    void updated();

protected:
    QList<OmSelection> m_values;
    QDateTime m_lastUpdate;

private:
    OmConnection *m_connection;
};
