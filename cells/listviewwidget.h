#pragma once

#include <QMap>
#include <QMetaObject>
#include <QStringList>
#include <QWidget>

class CustomSortModel;
class GuardTour;
class Preset;
class QLabel;
class QListView;
class QMenu;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;

// One titled list of the preset and guard-tour panel: its entries sorted favourites first, the
// operator's shortcut keys and favourites, and in a checkable list the one running entry. It
// stores nothing itself: every change is reported by a signal, and the host hands the stored
// shortcuts and favourites back at each refill. Menus and the shortcut dialog name entries by
// id and look them up again when the operator answers, so a refill meanwhile is harmless.
class ListViewWidget : public QWidget
{
    Q_OBJECT

public:
    ListViewWidget(const QString &title, bool checkable, QWidget *parent = nullptr);
    ~ListViewWidget() override;

    void setShortcutKeys(const QStringList &keys) { m_shortcutKeys = keys; }
    void setShortcutPrefix(const QString &prefix) { m_shortcutPrefix = prefix; }
    QStringList shortcutKeys() const { return m_shortcutKeys; }
    void setShortcuts(const QMap<QString, QString> &shortcuts) { m_shortcuts = shortcuts; }
    QMap<QString, QString> shortcuts() const { return m_shortcuts; }
    void setFavorites(const QStringList &favorites) { m_favorites = favorites; }
    QStringList favorites() const { return m_favorites; }

    void setPresets(const QList<Preset> &presets);
    void setGuardTours(const QList<GuardTour> &tours, const QString &activeId);
    void addItem(const QString &id, const QString &name, bool checked);

    // Emits the entry bound to the key text; the running tour's key stops it.
    void triggerShortcut(const QString &key);
    bool isShortcutKey(const QString &key) const { return m_shortcutKeys.contains(key); }
    void applyFontSize();

    int rowCount() const;
    // The entries' ids and display texts in the order shown.
    QStringList shownIds() const;
    QStringList shownTexts() const;
    QString checkedId() const { return m_checkedId; }
    QListView *view() const { return m_view; }
    QLabel *titleLabel() const { return m_title; }
    // The keys the shortcut dialog offers: the list's keys no entry is bound to.
    QStringList freeShortcutKeys() const;
    // The context menu of the entry at a row of the view; null for no entry.
    QMenu *createContextMenu(const QModelIndex &viewIndex);

signals:
    void triggered(QString id);
    void addShortcut(QString id, QString value);
    void editFavoris(QString id, bool value);

public slots:
    void itemChanged(QStandardItem *item);
    void itemClicked(const QModelIndex &index);
    void showContextMenu(const QPoint &position);
    // Opens the shortcut dialog of the entry; it answers later, without blocking.
    void addEditShortcut(const QString &id);
    void deleteShortcut(const QString &id);
    void addToFavoris(const QString &id);
    void deleteFromFavoris(const QString &id);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Return or Enter on a preset of the view triggers it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The title's words wrapped into the list's width, where the cell leaves it less than the
    // title's lines need.
    void fitTitle();
    // The room the title needs to show a text, whatever size it was last given.
    QSize titleHint(const QString &text);
    QStandardItem *itemOf(const QString &id) const;
    QStandardItem *itemAt(const QModelIndex &viewIndex) const;
    QString displayText(const QString &id, const QString &name) const;
    void selectRow(QStandardItem *item, bool selected);
    void setShortcut(const QString &id, const QString &key);

    QLabel *m_title = nullptr;
    QString m_titleText;
    // The room the title's own lines ask for, and its list's width.
    QSize m_titleSize;
    QListView *m_view = nullptr;
    QStandardItemModel *m_model = nullptr;
    CustomSortModel *m_sortModel = nullptr;
    QMap<QString, QString> m_shortcuts;
    bool m_checkable = false;
    // The running entry of a checkable list, by id.
    QString m_checkedId;
    QStringList m_shortcutKeys;
    QStringList m_favorites;
    QString m_shortcutPrefix;
    QMetaObject::Connection m_fontSizeConnection;
};
