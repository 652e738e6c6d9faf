#pragma once

#include <QMetaObject>
#include <QString>
#include <QWidget>

class QLabel;

// A one-line text that shows whole when it fits and is otherwise cut and ended with "...",
// the whole text then being its tool tip; or, wrapping, a text broken into lines, always whole.
// Its font follows the interface font size.
class ThreeDotLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ThreeDotLabel(QWidget *parent = nullptr);
    explicit ThreeDotLabel(const QString &text, QWidget *parent = nullptr);
    ~ThreeDotLabel() override;

    void setText(const QString &text);
    QString text() const { return m_text; }
    // A text too wide for one line then takes the lines it needs, broken between words, instead
    // of being cut: for a text that must be read whole, as a server's status.
    void setWrapping(bool on);
    // The text as shown, whole or cut.
    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyFontSize();
    void showAtWidth(int width);

    QString m_text;
    QLabel *m_label = nullptr;
    bool m_wrapping = false;
    QMetaObject::Connection m_fontConnection;
};
