#include "exports/exportsinfo.h"

#include "profiles/profilesettings.h"
#include "core/utils.h"
#include "session/webview.h"

#include <QCalendar>
#include <QFont>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {

const char styleAttribute[] = "style=\"border: 1px solid black; border-collapse: collapse\"";

// What a web page without style sheet gets: a 16 px font and 8 px margins.
constexpr int webFontPixels = 16;
constexpr int pageMargin = 8;
constexpr int scrollBarRoom = 20;

double fontFactor()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

} // namespace

QString ExportsInfo::reportHtml(const OmVideo &video, const QString &source,
                                const QString &dateFormat)
{
    const QString style = QString::fromLatin1(styleAttribute);
    QString rows;
    for (const OmVideo::Md5Sum &sum : video.md5Sums()) {
        rows += QStringLiteral("<tr><td %1>%2</td><td %1>%3</td></tr>")
                    .arg(style, sum.path.toHtmlEscaped(), sum.sum.toHtmlEscaped());
    }
    const QString format = dateFormat + QStringLiteral(" hh:mm");
    const QCalendar gregorian(QCalendar::System::Gregorian);
    // One substitution pass: a "%2" in a name stays as it is.
    return tr("<html><head></head><body><p>Source : <b>%1</b></p><p>Start : <b>%2</b></p>"
              "<p>End : <b>%3</b></p><table %4 align=\"center\" cellpadding=10><thead><th %4>File</th>"
              "<th %4>Sum</th></thead><tbody>%5</tbody></table></body></html>")
        .arg(source.toHtmlEscaped(), video.from().toString(format, gregorian),
             video.to().toString(format, gregorian), style, rows);
}

ExportsInfo::ExportsInfo(const OmVideo &video, const QString &source, QWidget *parent)
    : QDialog(parent), m_video(video), m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    const ProfileSettings *settings = ProfileSettings::current();
    const QString dateFormat = settings
        ? settings->value(ProfileSettings::DateFormat, QStringLiteral("dd/MM/yyyy")).toString()
        : QStringLiteral("dd/MM/yyyy");
    m_html = reportHtml(m_video, source, dateFormat);

    m_view = WebView::create(1, this);
    // The page is only read: no script of any kind runs in it.
    m_view->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setHtml(m_html, QUrl());
    connect(m_view, &QWebEngineView::printFinished, this, [this](bool) {
        m_printing = false;
        m_printButton->setEnabled(true);
    });

    const double f = fontFactor();
    m_printButton = new QPushButton(tr("Print"), this);
    m_printButton->setObjectName(QStringLiteral("print"));
    m_printButton->setFixedSize(int(80 * f), int(50 * f));
    connect(m_printButton, &QPushButton::clicked, this, &ExportsInfo::print);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_printButton, 0, Qt::AlignRight);

    // The web view has no size of its own before its page is laid out: the report opens at about
    // the size the page takes, and takes its exact size once the web view has laid it out, within
    // the screen.
    const QSize page = pageSize(m_html);
    const QSize chrome(0, layout->spacing() + m_printButton->height() + 10);
    Utils::fitWindowToScreen(this, page + chrome);
    connect(m_view->page(), &QWebEnginePage::contentsSizeChanged, this, [this](const QSizeF &laidOut) {
        if (m_sizedToPage || laidOut.isEmpty())
            return;
        m_sizedToPage = true;
        const QSize missing = (laidOut.toSize() - m_view->size()).expandedTo(QSize(0, 0));
        if (missing.width() > 0 || missing.height() > 0)
            Utils::fitWindowToScreen(this, size() + missing);
    });
}

QSize ExportsInfo::pageSize(const QString &html)
{
    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPixelSize(webFontPixels);
    document.setDefaultFont(font);
    document.setHtml(html);
    document.setTextWidth(document.idealWidth());
    // The page's margins on both sides, and room for a scroll bar.
    const int margins = 2 * pageMargin;
    return QSize(int(document.idealWidth()) + margins + scrollBarRoom,
                 int(document.size().height()) + margins);
}

ExportsInfo::~ExportsInfo() = default;

void ExportsInfo::done(int result)
{
    // The page prints into the printer while the job runs: it must not go before.
    if (m_printing)
        return;
    QDialog::done(result);
}

void ExportsInfo::print()
{
    if (m_printing)
        return;
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_printing = true;
    m_printButton->setEnabled(false);
    m_view->print(m_printer.get());
}
