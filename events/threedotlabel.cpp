/*
 * Shows a text in an inner QLabel, cut to the widget's width. The full text stays in m_text and
 * each cut starts from it, so widening the widget brings letters back. A new text, a resize, a
 * change of wrapping and a new interface font size all end in showAtWidth, which measures with the
 * label's current font.
 */
#include "events/threedotlabel.h"

#include "profiles/profilesettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

ThreeDotLabel::ThreeDotLabel(QWidget *parent) : QWidget(parent)
{
    m_label = new QLabel(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    // An explicit minimum overrides the one the layout takes from the label, so a long text does
    // not keep the widget from shrinking.
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    applyFontSize();
    if (ProfileSettings *settings = ProfileSettings::current())
        m_fontConnection = connect(settings, &ProfileSettings::fontSizeChanged, this, [this] {
            applyFontSize();
            showAtWidth(width());
        });
}

ThreeDotLabel::ThreeDotLabel(const QString &text, QWidget *parent) : ThreeDotLabel(parent)
{
    setText(text);
}

ThreeDotLabel::~ThreeDotLabel()
{
    disconnect(m_fontConnection);
}

void ThreeDotLabel::applyFontSize()
{
    const ProfileSettings *settings = ProfileSettings::current();
    const double factor =
        settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
    QFont font = this->font();
    // Fractions are dropped: a factor of 1.5 gives 16.5, set as 16 pixels.
    font.setPixelSize(int(11 * factor));
    m_label->setFont(font);
}

QSize ThreeDotLabel::sizeHint() const
{
    return QSize(-1, -1);
}

QString ThreeDotLabel::shownText() const
{
    return m_label->text();
}

void ThreeDotLabel::setText(const QString &text)
{
    m_text = text;
    m_label->setToolTip(text);
    showAtWidth(width());
}

void ThreeDotLabel::setWrapping(bool on)
{
    m_wrapping = on;
    m_label->setWordWrap(on);
    showAtWidth(width());
}

void ThreeDotLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showAtWidth(event->size().width());
}

void ThreeDotLabel::showAtWidth(int width)
{
    const QFontMetrics metrics(m_label->font());
    if (m_wrapping || metrics.horizontalAdvance(m_text) < width) {
        m_label->setText(m_text);
        return;
    }
    const QString dots = QStringLiteral("...");
    QString kept = m_text;
    // Letters go from the end until the rest fits with its dots; in a very narrow widget the dots
    // stand alone.
    while (!kept.isEmpty() && metrics.horizontalAdvance(kept + dots) > width)
        kept.chop(1);
    m_label->setText(kept + dots);
}
