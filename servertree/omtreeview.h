#pragma once

#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSharedPointer>
#include <QTreeView>

class Context;
class OmCameraRef;
class QDialog;
class QLabel;
class QNetworkReply;
class QStandardItem;
class QSvgRenderer;

// The view of every tree of a server: it previews a camera's reference picture while the
// pointer rests on the camera, marks cameras whose alarm pop-ups are paused, and selects every
// shown camera on Ctrl+A.
class OmTreeView : public QTreeView
{
    Q_OBJECT

public:
    OmTreeView(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~OmTreeView() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Fetches the camera's reference picture and shows it below the row at the position, in
    // viewport coordinates. Only the latest request counts.
    void showPreview(const OmCameraRef &ref, const QPoint &position);
    void selectAllOfType(int type);

    // The window of the preview, for its owner's tests and styles.
    QDialog *previewWindow() const { return m_previewWindow; }

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The model's item behind a view index, when the view shows a proxy over a tree model.
    QStandardItem *sourceItem(const QModelIndex &index) const;
    void onPreviewFinished(QNetworkReply *reply);
    void cancelPreviewRequest();
    void hidePreview();

    QSharedPointer<Context> m_context;
    QDialog *m_previewWindow = nullptr;
    QLabel *m_previewLabel = nullptr;
    QPixmap m_previewPixmap;
    QPointer<QNetworkReply> m_previewReply;
    QPersistentModelIndex m_previewIndex;
    QPoint m_previewPosition;
    QSvgRenderer *m_muteIcon = nullptr;
};
