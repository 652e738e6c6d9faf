#pragma once

#include "settingsdialog/settingsdialogitem.h"

class QCheckBox;
class QComboBox;
class QToolButton;

// The "Interface" page: timeline, cell headers, the look of cells and mosaics, camera objects,
// metadata times, display codes, stay-on-top, font size, language and date format.
class InterfaceView : public SettingsDialogItem
{
    Q_OBJECT

public:
    explicit InterfaceView(QWidget *parent = nullptr);

    void apply() override;
    // The colour the border button shows, "#rrggbb".
    QString borderColor() const;
    void showBorderColor(const QString &color);

protected:
    // Turning the wheel over a list never changes its entry.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    QWidget *colourMenuEntry(const QString &text, const QString &styleSheet);

    QCheckBox *cursorDateCheck = nullptr;
    QCheckBox *hideTimelineMsCheck = nullptr;
    QCheckBox *autoPassIntervalCheck = nullptr;
    QCheckBox *dichotomousSearchCheck = nullptr;
    QCheckBox *tagsShownCheck = nullptr;
    QCheckBox *cellHeadersCheck = nullptr;
    QCheckBox *passiveCellHeadersCheck = nullptr;
    QCheckBox *frameOnFocusCheck = nullptr;
    QCheckBox *noBackgroundColorCheck = nullptr;
    QToolButton *borderColorButton = nullptr;
    QComboBox *aspectRatioCombo = nullptr;
    QCheckBox *cellObjectsCheck = nullptr;
    QCheckBox *mosaicObjectsCheck = nullptr;
    QCheckBox *blockEnlargeCheck = nullptr;
    QCheckBox *hideMetadataMsCheck = nullptr;
    QComboBox *fontSizeCombo = nullptr;
    QCheckBox *codeInListCheck = nullptr;
    QCheckBox *codeInFrameCheck = nullptr;
    QCheckBox *stayOnTopCheck = nullptr;
    QComboBox *languageCombo = nullptr;
    QComboBox *dateFormatCombo = nullptr;
    QCheckBox *hidePtzPresetCheck = nullptr;
};
