#pragma once

#include "model/omselections.h"

#include <QJsonObject>

// The folders of a v1.2 server, under "/api/v1.2/folders".
class V12Selections : public OmSelections
{
    Q_OBJECT

public:
    // The most folders a list may hold. Operators make folders by hand, a few dozen on a large
    // site; each one is a button of the folder bar, so a list past this is refused whole.
    static constexpr int MaxFolders = 1000;

    V12Selections(OmConnection *connection, QObject *parent = nullptr);

    QUrl apiPath() const override;
    QUrl selectionUrl(const OmSelection &selection) const override;
    void add(const OmSelection &selection, QObject *context, const ErrorCallback &done) override;
    void update(const OmSelection &selection, QObject *context, const ErrorCallback &done) override;
    void remove(const OmSelection &selection, QObject *context, const ErrorCallback &done) override;
    void updateWeights(const QList<OmSelection> &selections, QObject *context,
                       const ErrorCallback &done) override;
    // Replaces the folders by those of a list answer. A list of more than MaxFolders is refused
    // (logged): the folders held stay, and nothing is announced.
    virtual void setData(const QByteArray &body);

    OmSelection parseSelection(const QJsonObject &object) const;
    OmSelectionFolder parseFolder(const QJsonObject &object) const;
    static QByteArray requestBody(const OmSelection &selection);
    static QJsonObject folderToJson(const OmSelectionFolder &folder);

private:
    void readItems(const QJsonValue &items, OmSelectionItems &into) const;
    void send(const QUrl &url, const QString &method, const QByteArray &body, int successStatus,
              QObject *context, const ErrorCallback &done);
    void answerLater(QObject *context, const ErrorCallback &done, const QString &error);
    static QString noIdentifierText();
};
