#pragma once

#include "model/listsource.h"
#include "model/omgroups.h"
#include "model/pendinglistreply.h"

#include <QUrl>

// The group list of a v1 or v1.1 server.
class V1Groups : public OmGroups
{
    Q_OBJECT

public:
    V1Groups(OmConnection *connection, QObject *parent);

    virtual QString apiPath() const;
    // The groups of a list body; false when the body is not an object with a "groups" array.
    bool parse(const QByteArray &body, OmGroupMap &groups) const;

public slots:
    void fetch() override;

protected slots:
    virtual void onFetchFinished();

private:
    // What the entries are read with of the connection, taken where the list's answer comes: the
    // list of a large site is read on a worker thread.
    struct Source : ListSource
    {
        QUrl serverUrl;
    };

    Source source() const;
    // Reads the list into groups, each group equal to the held one of its id kept as that one;
    // a list refused for what it holds says why in refusal.
    static bool read(const QByteArray &body, const Source &source, const OmGroupMap &held,
                     OmGroupMap &groups, QString *refusal = nullptr);
    static LevelItem readElement(const QJsonObject &element, bool pushMode, const Source &source);

    PendingListReply m_pending;
    GroupListReader m_reader;
};
