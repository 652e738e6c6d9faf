#pragma once

#include <QObject>

// The windows of the client: the joystick poller, the about dialog, the help window and the
// embedded web views.
class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    // Joystick poller
    void joystickPercent_data();
    void joystickPercent();
    void joystickKeepsStopSignals();
    void joystickAxesAndButtons();
    void joystickHotPlug();

    // About dialog and help window
    void licenceLanguage_data();
    void licenceLanguage();
    void licenceOpensAPrivateCopy();
    void helpWindowIsOne();
    void helpWindowOpensWithinTheScreen();
    void helpPageGoesBeforeTheProfile();

    // Embedded web views
    void navigationRule_data();
    void navigationRule();
    void permissionQuestions();
    void loadSequence();
    void pageSettingsAndWindows();
    void engineLinksAndCredentials();
    void consoleLinesKeepNoCredentials();
    void permissionAskedWithoutWaiting();
    void permissionAnswerReachesThePage_data();
    void permissionAnswerReachesThePage();
    void credentialsQuestionEndsWithItsPage_data();
    void credentialsQuestionEndsWithItsPage();
};
