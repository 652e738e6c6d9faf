#pragma once

#include "model/layout.h"

#include <QMap>
#include <QMetaObject>
#include <QSharedPointer>
#include <QWidget>

class Context;
class QAbstractButton;
class QToolButton;

// What an empty mosaic shows: a short help text, the twenty preset layouts to start from and
// the switch between full screen and windowed mode.
class GroupWidgetPlaceHolder : public QWidget
{
    Q_OBJECT

public:
    GroupWidgetPlaceHolder(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~GroupWidgetPlaceHolder() override;

    virtual void applyFontSizes();

signals:
    void layoutClicked(const Layout &layout);
    // Forwarded by the frame; the page itself never asks to close its tab.
    void closeTabRequested();

public slots:
    void setFullScreen(bool set);
    void onLayoutButtonClicked(QAbstractButton *button);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *glyphButton(ushort glyph, const QString &toolTip);

    QSharedPointer<Context> m_context;
    QToolButton *m_fullScreenButton = nullptr;
    QToolButton *m_windowedButton = nullptr;
    QMap<QWidget *, int> m_scaledFonts;
    QMetaObject::Connection m_fontSizeConnection;
};
