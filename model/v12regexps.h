/*
 * Declares the v1.2 form of the rule list: the add, update and remove requests, and the reading of
 * a list answer.
 */
#pragma once

#include "model/omregexps.h"

// The display-code rules of a v1.2 server, under "/api/v1.2/regex".
class V12RegExps : public OmRegExps
{
    Q_OBJECT

public:
    V12RegExps(OmConnection *connection, QObject *parent = nullptr);

    QUrl apiPath() const override;
    QUrl regExpUrl(const OmRegExp &rule) const override;
    void add(const OmRegExp &rule, QObject *context, const RuleCallback &done) override;
    void update(const OmRegExp &rule, QObject *context, const RuleCallback &done) override;
    void remove(const OmRegExp &rule, QObject *context, const ErrorCallback &done) override;
    // Replaces all held rules at once and emits updated() even when nothing differs.
    virtual void setData(const QByteArray &body);

    static QByteArray requestBody(const OmRegExp &rule);

private:
    // Shared by add and update; successStatus is 201 for the first and 200 for the second.
    void write(const QUrl &url, const QString &method, const OmRegExp &rule, int successStatus,
               QObject *context, const RuleCallback &done);
};
