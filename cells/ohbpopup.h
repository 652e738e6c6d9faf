#pragma once

#include <QWidget>

class QHBoxLayout;

// The borderless pop-up of an OnHoverButton: asks to be placed whenever it shows or changes size,
// and says when the mouse has left it.
class OHBPopup : public QWidget
{
    Q_OBJECT

public:
    OHBPopup();

    QWidget *contentWidget() const { return m_contentWidget; }
    // Takes the place of the previous content (which leaves the layout); null leaves it empty.
    void setContentWidget(QWidget *widget);

signals:
    void needPosUpdate();
    void mouseLeft();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QHBoxLayout *m_layout = nullptr;
    QWidget *m_contentWidget = nullptr;
};
