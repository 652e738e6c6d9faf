#pragma once

#include "settingsdialog/settingsdialogitem.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

// The "General" page: start-up desk, decoding, alarm pop-ups and messages, list capacities,
// automatic restart, reconnection delay, resource logging and the two folders.
class GeneralView : public SettingsDialogItem
{
    Q_OBJECT

public:
    explicit GeneralView(QWidget *parent = nullptr);

    void apply() override;

public slots:
    void updateRestartLabel();

private:
    void setupUi();

    QComboBox *startupDeskCombo = nullptr;
    QRadioButton *cpuDecodingRadio = nullptr;
    QRadioButton *openGlRenderingRadio = nullptr;
    QRadioButton *nvidiaDecodingRadio = nullptr;
    QCheckBox *popupsCheck = nullptr;
    QCheckBox *messagesCheck = nullptr;
    QCheckBox *popupsSameWindowCheck = nullptr;
    QCheckBox *popupSoundCheck = nullptr;
    QCheckBox *cellsBlinkingCheck = nullptr;
    QCheckBox *popupsSameTabCheck = nullptr;
    QCheckBox *advancedLogsCheck = nullptr;
    QCheckBox *resourcesStatusCheck = nullptr;
    QGroupBox *autoRestartGroup = nullptr;
    QTimeEdit *firstRestartEdit = nullptr;
    QSpinBox *restartIntervalSpin = nullptr;
    QLabel *restartLabel = nullptr;
    QSpinBox *alarmsCapacitySpin = nullptr;
    QSpinBox *eventsCapacitySpin = nullptr;
    QSpinBox *eventsDelaySpin = nullptr;
    QLineEdit *picturesPathEdit = nullptr;
    QLineEdit *videoPathEdit = nullptr;
    QSpinBox *reconnectionDelaySpin = nullptr;
    // The decoding value shown when the page was built: ViewerType is written only when the
    // operator changes the choice, so that a failed hardware probe never erases the preference.
    int m_shownViewerType = -1;
};
