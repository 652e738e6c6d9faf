/*
 * Shows a page with a grid of layout previews and a short help text, and reports the layout the
 * user picks. The constructor builds the whole page; each preview button carries its own layout as
 * a property, and a click sends that layout out through layoutClicked. Every widget with scaled
 * text is entered in one map with its base size, so a font size change only has to walk that map.
 * The full screen and windowed buttons change the top-level window, and the resize that follows
 * decides which of the two is shown.
 */
#include "mosaic/groupwidgetplaceholder.h"

#include "core/appstate.h"
#include "core/utils.h"
#include "mosaic/predefinedlayouts.h"
#include "profiles/profilesettings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int BaseFontSize = 11;
constexpr int PreviewSize = 64;
// Rows times columns is the number of presets the constructor reads, here 4 * 5 = 20;
// predefinedLayouts() must hold at least that many, since QList::at() does no fallback for an
// index past the end.
constexpr int GridRows = 4;
constexpr int GridColumns = 5;

} // namespace

GroupWidgetPlaceHolder::GroupWidgetPlaceHolder(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    m_fullScreenButton = glyphButton(0x88, tr("Full Screen Mode"));
    m_fullScreenButton->hide();
    connect(m_fullScreenButton, &QToolButton::clicked, this, [this]() { setFullScreen(true); });

    m_windowedButton = glyphButton(0x89, tr("Windowed Mode"));
    m_windowedButton->setCheckable(true);
    m_windowedButton->hide();
    connect(m_windowedButton, &QToolButton::clicked, this, [this]() { setFullScreen(false); });

    // The glyph of the mosaic header's close button, shown for the look only.
    QToolButton *closeGlyph = glyphButton(0x81, QString());
    closeGlyph->setEnabled(false);

    auto *buttons = new QButtonGroup(this);
    connect(buttons, &QButtonGroup::buttonClicked, this, &GroupWidgetPlaceHolder::onLayoutButtonClicked);
    auto *grid = new QGridLayout;
    const QList<Layout> &presets = predefinedLayouts();
    for (int r = 0; r < GridRows; ++r) {
        for (int c = 0; c < GridColumns; ++c) {
            // The presets fill the grid row by row: row 2, column 3 takes index 5 * 2 + 3 = 13.
            const Layout &preset = presets.at(GridColumns * r + c);
            auto *button = new QPushButton(this);
            button->setObjectName(QStringLiteral("layoutbutton"));
            button->setFlat(true);
            button->setIcon(QIcon(preset.preview(QSize(PreviewSize, PreviewSize))));
            button->setIconSize(QSize(PreviewSize, PreviewSize));
            // The button keeps its own copy of the layout, so a click needs no index back into the
            // presets.
            button->setProperty("layout", QVariant::fromValue(preset));
            buttons->addButton(button);
            grid->addWidget(button, r, c);
            m_scaledFonts.insert(button, BaseFontSize);
        }
    }

    auto *help = new QLabel(this);
    help->setForegroundRole(QPalette::Shadow);
    help->setText(tr("<h1><center>Create your Scene</center></h1><hr/>"
                     "<p style='margin-top:4px'>&bull; Choose a layout below.</p>"
                     "<p style='margin-top:4px'>&bull; Drag and drop one (or multiple) Object(s) from the "
                     "Left side Menu to the Scene.</p>"
                     "<p style='margin-top:4px'>&bull; Double-click on one Object in the Left side Menu.</p>"));
    m_scaledFonts.insert(help, BaseFontSize);

    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(m_fullScreenButton);
    bar->addWidget(m_windowedButton);
    bar->addWidget(closeGlyph);

    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addLayout(grid);
    centre->addStretch();

    // Made on this widget, the page becomes its layout; the bar, the centre row and the grid have
    // no parent until addLayout hands them over.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(bar);
    page->addStretch(1);
    page->addWidget(help, 0, Qt::AlignCenter);
    page->addLayout(centre);
    page->addStretch(1);

    // Without a current profile nothing is connected, and the sizes are applied just once below.
    if (ProfileSettings *profile = ProfileSettings::current()) {
        m_fontSizeConnection = connect(profile, &ProfileSettings::fontSizeChanged, this,
                                       &GroupWidgetPlaceHolder::applyFontSizes);
    }
    applyFontSizes();
}

GroupWidgetPlaceHolder::~GroupWidgetPlaceHolder()
{
    // Members are destroyed before the QObject base drops its connections, so cutting this one
    // here keeps applyFontSizes from running on a destroyed map.
    disconnect(m_fontSizeConnection);
}

QToolButton *GroupWidgetPlaceHolder::glyphButton(ushort glyph, const QString &toolTip)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("icon"));
    button->setFont(AppState::iconFont(BaseFontSize));
    button->setText(QString(QChar(glyph)));
    button->setToolTip(toolTip);
    m_scaledFonts.insert(button, BaseFontSize);
    return button;
}

void GroupWidgetPlaceHolder::applyFontSizes()
{
    for (auto it = m_scaledFonts.cbegin(); it != m_scaledFonts.cend(); ++it)
        Utils::setScaledFont(it.key(), it.value());
}

void GroupWidgetPlaceHolder::setFullScreen(bool set)
{
    if (set)
        window()->showFullScreen();
    else
        window()->showNormal();
}

void GroupWidgetPlaceHolder::onLayoutButtonClicked(QAbstractButton *button)
{
    emit layoutClicked(button->property("layout").value<Layout>());
}

void GroupWidgetPlaceHolder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize that comes before both buttons exist has nothing to switch.
    if (!m_fullScreenButton || !m_windowedButton)
        return;
    const bool fullScreen = window()->isFullScreen();
    m_fullScreenButton->setVisible(!fullScreen);
    m_windowedButton->setVisible(fullScreen);
}
