#pragma once

#include <QObject>

// The server connections against the stand-in recording server.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Connection base
    void freshConnection();
    void enumTexts_data();
    void enumTexts();
    void errorAndStateSignals();
    void versionCompare_data();
    void versionCompare();
    void nodeLists();
    void mergeNodes();
    void trustedCertificatesByName();
    void registryReplacesAndDeletes();
    void startScreenAuthCookie_data();
    void startScreenAuthCookie();
    void continueScreenAuth_data();
    void continueScreenAuth();
    void queryItemsAreEncoded();

    // Authentication schemes
    void basicAuth();
    void basicAuthLatin1User();
    void sessionIds();
    void bcryptVector();
    void wsseWithSalt();
    void wsseWithoutSalt();
    void wsseRefusedSalt();
    void wsseCreatedFollowsServerClock();
    void wsseNonceShape();

    // Control-channel lines
    void scamdTokens_data();
    void scamdTokens();
    void scamdCompleteness_data();
    void scamdCompleteness();
    void scamdAlarmState_data();
    void scamdAlarmState();
    void scamdMessage();
    void scamdServerTime_data();
    void scamdServerTime();
    void scamdSpaceKind_data();
    void scamdSpaceKind();
};
