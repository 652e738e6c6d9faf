#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

// The base of every page of the settings dialog: its icon and title, a bold header, and apply,
// which writes the page's values into the profile when the operator presses "OK".
class SettingsDialogItem : public QWidget
{
public:
    SettingsDialogItem(const QIcon &icon, const QString &title, QWidget *parent);

    QIcon icon() const { return m_icon; }
    QString title() const { return m_title; }
    // Set by apply when it wrote a value that takes effect only after a restart.
    bool restartNeeded() const { return m_restartNeeded; }

    virtual void apply() = 0;

    // The page icon of the look: the dark one without a profile or with "InterfaceDisplayMode" 1.
    static QIcon pageIcon(const QString &light, const QString &dark);

protected:
    void setRestartNeeded(bool needed) { m_restartNeeded = needed; }
    // "InterfaceFontSize" of the profile, 1.0 without one.
    static double fontScale();

private:
    QIcon m_icon;
    QString m_title;
    bool m_restartNeeded = false;
};
