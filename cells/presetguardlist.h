#pragma once

#include <QMap>
#include <QWidget>

class GuardTour;
class GuardTourListViewWidget;
class Preset;
class PresetListViewWidget;
class QPushButton;

// The side panel of a live cell with the camera's presets and guard tours: two lists, each with
// a collapse button, and a third button that collapses both. The host fills it, passes key
// presses to it and stores what it reports.
class PresetGuardList : public QWidget
{
    Q_OBJECT

public:
    explicit PresetGuardList(QWidget *parent = nullptr);

    void setPresets(const QList<Preset> &presets, const QMap<QString, QString> &shortcuts, const QStringList &favorites);
    void setGuardTours(const QList<GuardTour> &tours, const QMap<QString, QString> &shortcuts, const QString &activeId,
                       const QStringList &favorites);
    void setPresetsVisible(bool visible);
    void setGuardToursVisible(bool visible);
    void setContentVisible(bool visible);
    bool isPresetShortcutKey(const QString &key) const;
    bool isGuardTourShortcutKey(const QString &key) const;
    void triggerPresetShortcut(const QString &key);
    void triggerGuardTourShortcut(const QString &key);

    PresetListViewWidget *presetList() const { return m_presets; }
    GuardTourListViewWidget *guardTourList() const { return m_tours; }
    QWidget *content() const { return m_content; }
    QPushButton *presetToggle() const { return m_presetToggle; }
    QPushButton *guardTourToggle() const { return m_tourToggle; }
    QPushButton *contentToggle() const { return m_contentToggle; }

    static const QChar ShownGlyph;
    static const QChar HiddenGlyph;

signals:
    void triggeredPreset(QString id);
    void triggeredGuardTour(QString id);
    void addShortcutPreset(QString id, QString value);
    void addShortcutGuardTour(QString id, QString value);
    void editFavorisPreset(QString id, bool value);
    void editFavorisGuardTour(QString id, bool value);
    void showPreset(bool show);
    void showGuard(bool show);
    void showContent(bool show);

private:
    // A collapse button alone in its narrow container.
    QPushButton *collapseButton(QWidget **container);
    // Both per-list toggles are offered only when both lists have entries.
    void updateListToggles();

    PresetListViewWidget *m_presets = nullptr;
    GuardTourListViewWidget *m_tours = nullptr;
    QWidget *m_content = nullptr;
    QPushButton *m_presetToggle = nullptr;
    QPushButton *m_tourToggle = nullptr;
    QPushButton *m_contentToggle = nullptr;
    QWidget *m_presetToggleBox = nullptr;
    QWidget *m_tourToggleBox = nullptr;
    QWidget *m_contentToggleBox = nullptr;
};
