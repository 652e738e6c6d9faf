#pragma once

#include "profiles/entries/omregexp.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class OmConnection;

// A server's display-code rules, in the order of the server's last list, and the writes
// the rule editor makes. Writes never touch the held list: only a fresh list does.
class OmRegExps : public QObject
{
    Q_OBJECT

public:
    using RuleCallback = std::function<void(const OmRegExp &rule, const QString &error)>;
    using ErrorCallback = std::function<void(const QString &error)>;

    OmRegExps(OmConnection *connection, QObject *parent = nullptr);

    OmConnection *connection() const { return m_connection; }
    QList<OmRegExp> values() const { return m_values; }

    virtual QUrl apiPath() const = 0;
    virtual QUrl regExpUrl(const OmRegExp &rule) const = 0;
    virtual void add(const OmRegExp &rule, QObject *context, const RuleCallback &done) = 0;
    virtual void update(const OmRegExp &rule, QObject *context, const RuleCallback &done) = 0;
    virtual void remove(const OmRegExp &rule, QObject *context, const ErrorCallback &done) = 0;

signals:
    void updated();

protected:
    QList<OmRegExp> m_values;

private:
    OmConnection *m_connection;
};
