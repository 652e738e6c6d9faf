/*
 * Declares the test class whose private slots Qt Test finds through the meta-object and calls in
 * the order they are declared. The slots' bodies are grouped by subject in separate source files,
 * so a new test needs its declaration here and its body in the file of its group. The digest
 * helper is shared so that a test can work out the password value it expects to see in a request
 * or a control line.
 */
#pragma once

#include <QCryptographicHash>
#include <QObject>
#include <QString>

// The MD5 digest of a text in hexadecimal, as the servers' logins carry a password.
inline QString md5(const QString &text)
{
    // toHex() gives 32 lower-case digits, and the legacy session test compares them exactly with
    // the "passwd" query item and the "login" line. The text is hashed as UTF-8, so a non-ASCII
    // password gives another digest than its Latin-1 bytes would.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The server connections against the stand-in recording server.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test reserves this name: the slot runs once, before the first test.
    void initTestCase();

    // Connection base
    void freshConnection();
    // A slot ending in _data fills the table for the test of the same name without the suffix,
    // which then runs once per row. Renaming one of the pair without the other separates them.
    void enumTexts_data();
    void enumTexts();
    void errorAndStateSignals();
    void versionCompare_data();
    void versionCompare();
    void nodeLists();
    void mergeNodes();
    void trustedCertificatesByName();
    void noTrustQuestionForAnEndedReply();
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

    // V1 requests, login, nodes and control channel
    void v1RequestTarget_data();
    void v1RequestTarget();
    void v1RequestPorts();
    void v1ClockOffset();
    void v1ClockOnOneMachine();
    void serverClock_data();
    void serverClock();
    void v1Pinning_data();
    void v1Pinning();
    void v1AuthChoice_data();
    void v1AuthChoice();
    void v1ServerList();
    void v1ServerListFailures();
    void v1ServerListNodeBound();
    void v1ControlChannelSession();
    void v1ChannelLoss();
    void v1ControlLineBound();
    void v1WriteWhileDown();
    void v1NodeRefusedByServerLine();
    void v1AuthQueryAndWebInterface();
    void v1RefusedSessions_data();
    void v1RefusedSessions();
    void v1LostThenRefused_data();
    void v1LostThenRefused();
    void v1LineDuringALargeCameraList();
    void v11ExportsOffered_data();
    void v11ExportsOffered();

    // Legacy connection and its control channel
    void legacySession();
    void legacyLoginFailures();
    void legacyLoginAfterLoss_data();
    void legacyLoginAfterLoss();
    void legacyServerRestart_data();
    // Each of the two rows keeps the server away for 12 seconds of real time.
    void legacyServerRestart();
    void legacyTrustQuestion_data();
    void legacyTrustQuestion();
    void legacyLoginErrorHidesPassword_data();
    void legacyLoginErrorHidesPassword();
    void legacyVersionBounds_data();
    // The accepted range runs from 110003 to 129999, and the rows probe both ends: 110002 and
    // 130000 are refused.
    void legacyVersionBounds();
    void legacyShowFilter();
    void legacyWallScreenSession();
    void legacyServerList();
    void legacyKeepAliveLoss();
    void legacyControlLineBound();
    void legacyRefusedSessions();
    void legacyLostThenRefused();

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
    void scamdPermissions_data();
    void scamdPermissions();
    void scamdSpaceKind_data();
    void scamdSpaceKind();

    // Connection creator: generation choice and redirects
    void creatorChoosesGeneration_data();
    void creatorChoosesGeneration();
    void creatorNetworkError();
    void creatorRedirects_data();
    void creatorRedirects();
    void creatorRedirectBounds();
    void creatorTrustQuestion_data();
    void creatorTrustQuestion();
    void creatorRefusesLargeAnswer();

    // Reading a server's answer
    void serverReplyAnswers_data();
    void serverReplyAnswers();
    void serverReplyCallerGone();
    void serverReplyHidesCredentials_data();
    void serverReplyHidesCredentials();
    void serverReplyBound_data();
    void serverReplyBound();
    void serverReplyUnbound();
    void serverReplyStalled_data();
    void serverReplyStalled();
};
