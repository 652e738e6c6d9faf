#pragma once

#include "cells/cell.h"
#include "model/levelitem.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>

class Layout;
class OmCamera;
class QAction;
class QActionGroup;
class QLabel;
class QNetworkReply;

// One position of the mosaic editor. Before the mosaic has levels it edits the grid (merge and
// divide towards a neighbour); once levels exist it shows the position's item of the current
// level (the camera's name over its reference picture) and edits it: a dropped camera, the
// settings, the stream and "empty cell". It plays no video.
class EditGroupCell : public Cell
{
    Q_OBJECT

public:
    EditGroupCell(const QSharedPointer<Context> &context, QWidget *parent);

    int type() const override { return int(CellType::EditGroup); }
    void refresh() override;
    bool setupUi() override;
    QMenu *createMenu() override;
    virtual bool inEditGroupWidget() const;

    bool pushMode() const { return m_pushMode; }
    void setPushMode(bool on) { m_pushMode = on; }
    int levelCount() const { return m_levelCount; }

    // Shows the merge and divide entries (no levels) or the item's entries (levels).
    void updateActions(int levelCount, const Layout &layout, int slot);
    const LevelItem &item() const { return m_item; }
    void setItem(const LevelItem &item);
    void updateItem();
    void updateStreamMenu();
    // Applies an option given to the whole mosaic; no itemChanged.
    void setItemOption(int key, const QVariant &value);
    void updatePositionFromLayout();

    // The drop as the events carry it (a test's synthetic event has no source); true when taken.
    bool takeDrop(const QMimeData *data, QObject *source);

    QPixmap thumbnail() const { return m_thumbnail; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QMenu *settingsMenu() const { return m_settingsMenu; }
    QMenu *streamMenu() const { return m_streamMenu; }
    QMenu *mergeMenu() const { return m_mergeMenu; }
    QMenu *divideMenu() const { return m_divideMenu; }
    QMenu *modesMenu() const { return m_modesMenu; }
    QAction *emptyAction() const { return m_emptyAction; }
    QAction *keepRatioAction() const { return m_keepRatioAction; }
    QAction *displayMenuAction() const { return m_displayMenuAction; }
    QToolButton *cellMenuButton() const { return menuButton; }

signals:
    void merge(QPoint delta);
    void divide(QPoint delta);
    void itemChanged();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    OmCamera camera() const;
    void requestThumbnail(const OmCamera &camera);
    void onThumbnailFinished(QNetworkReply *reply);
    void clearThumbnail();
    void showThumbnail();
    void placeNameLabel();
    void warnAfterDrop(const QString &title, const QString &text);
    QMenu *directionMenu(const QString &title, bool merging);
    static void checkByData(const QList<QAction *> &actions, int value);

    LevelItem m_item;
    int m_levelCount = 0;
    bool m_pushMode = false;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_thumbnailLabel = nullptr;
    QPixmap m_thumbnail;
    // Only the picture of the latest request is shown.
    QPointer<QNetworkReply> m_thumbnailReply;

    QMenu *m_settingsMenu = nullptr;
    QAction *m_keepRatioAction = nullptr;
    QAction *m_displayMenuAction = nullptr;
    QMenu *m_modesMenu = nullptr;
    QActionGroup *m_modesGroup = nullptr;
    QMenu *m_streamMenu = nullptr;
    QActionGroup *m_streamGroup = nullptr;
    QMenu *m_mergeMenu = nullptr;
    QMenu *m_divideMenu = nullptr;
    QAction *m_emptyAction = nullptr;
};
