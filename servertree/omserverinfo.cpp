/*
 * Shows one foldable section for each server of a connection: address, state, user, clock offsets
 * and, where there is a certificate, its dates and names. The constructor reads everything once,
 * so an open dialog does not follow later changes. createServerWidget() builds a section and nests
 * the one of createSecurityWidget() in it, which in turn holds the subject and issuer blocks.
 * Sections are made without a parent and get their owner when a layout takes them in. Sizes and
 * most fonts scale with the profile's interface font size.
 */
#include "servertree/omserverinfo.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "profiles/profilesettings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSslCertificate>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

double interfaceScale()
{
    const ProfileSettings *profile = ProfileSettings::current();
    const double scale = profile ? profile->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
    // Zero, a negative number or a value that is no number, which converts to 0, falls back to
    // 1.0, so font and window sizes stay above zero.
    return scale > 0 ? scale : 1.0;
}

QString dateFormat()
{
    const ProfileSettings *profile = ProfileSettings::current();
    const QString format = profile ? profile->value(ProfileSettings::DateFormat).toString() : QString();
    // Covers both a missing profile and a profile with an empty format.
    return format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format;
}

QToolButton *toggleButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("shBtn"));
    button->setCheckable(true);
    // Starts checked because the widgets it governs start visible.
    button->setChecked(true);
    return button;
}

// Shows or hides the widgets with the toggle's checked state.
void bindToggle(QToolButton *button, const QList<QWidget *> &widgets)
{
    // The button is also the context object, so the connection ends with it. The widgets are held
    // as plain pointers and must live as long as the button; here they share its section.
    QObject::connect(button, &QToolButton::clicked, button, [button, widgets] {
        for (QWidget *widget : widgets) {
            // createServerWidget() passes a null widget for a server without certificates.
            if (widget)
                widget->setVisible(button->isChecked());
        }
    });
}

} // namespace

OmServerInfo::OmServerInfo(OmConnection *connection, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OmServerInfo"));
    resize(509, 505);
    // 16777215 is Qt's largest widget size, so the width is free and only the height is capped, at
    // 800.
    setMaximumSize(16777215, 800);
    setWindowTitle(tr("Server info"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    m_infos = new QVBoxLayout(contents);
    m_infos->setObjectName(QStringLiteral("verticalLayoutInfos"));
    // The layout must already be set on the contents here, or the scroll area would not show them.
    // The scroll area takes ownership of the widget; sections added to m_infos later still appear,
    // as the contents are resizable.
    scrollArea->setWidget(contents);
    layout->addWidget(scrollArea);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // Without a connection the dialog opens with no sections.
    if (connection) {
        for (const OmConnection *server : connection->connections())
            m_infos->addWidget(createServerWidget(server));
    }
    // The expanding spacer must come last: it takes up the spare height and keeps the sections at
    // the top.
    m_infos->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    const double scale = interfaceScale();
    // Replaces the first size by the scaled one. A scale of 1.5 gives 763 by 757, fractions cut;
    // at 1.6 the height would be 808 and is held at 800 by the maximum.
    resize(int(509 * scale), int(505 * scale));
}

QString OmServerInfo::addressText(const QUrl &url)
{
    QUrl address = url;
    // Decoded on both sides, so that a host with encoded characters is shown in readable form.
    address.setHost(url.host(QUrl::FullyDecoded), QUrl::DecodedMode);
    address.setPort(url.port(url.scheme() == QLatin1String("http") ? 80 : 443));
    // Drops the user name and password, which may be part of the stored address; the user has a
    // row of its own.
    return address.toString(QUrl::RemoveUserInfo);
}

QString OmServerInfo::offsetText(qint64 offset)
{
    // QTime holds no negative values, so the sign is split off here and put back in front: -61500
    // ms becomes "-00:01:01 500", and 0 becomes "+00:00:00 000".
    const qint64 magnitude = offset < 0 ? -offset : offset;
    // A QTime covers less than one day. From 86400000 ms on it is left invalid, its text is empty
    // and the result is the sign alone; the bound also keeps the cast to int in range.
    const QTime time = magnitude < 86400000 ? QTime::fromMSecsSinceStartOfDay(int(magnitude)) : QTime();
    return QStringLiteral("%1%2").arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"),
                                      time.toString(QStringLiteral("hh:mm:ss zzz")));
}

QLabel *OmServerInfo::createLabel(const QString &text)
{
    // Names, users and certificate fields come from the servers: never read as rich text.
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font;
    // The size is cut to whole pixels: a scale of 1.25 gives 16, not 16.25.
    font.setPixelSize(int(13 * interfaceScale()));
    label->setFont(font);
    return label;
}

QLabel *OmServerInfo::createTitleLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font;
    // Unlike createLabel(), this size is fixed and does not follow the interface scale.
    font.setPixelSize(13);
    font.setWeight(QFont::Light);
    label->setFont(font);
    return label;
}

QWidget *OmServerInfo::createServerWidget(const OmConnection *connection)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
    header->setSpacing(1);
    header->setContentsMargins(0, 0, 0, 0);
    QToolButton *toggle = toggleButton(section);
    Utils::setScaledFont(toggle, 11);
    header->addWidget(toggle);
    QLabel *name = createLabel(connection->server().name());
    // Starts from the label's own font to keep its scaled size and change the weight alone.
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::Light);
    name->setFont(nameFont);
    header->addWidget(name);
    column->addLayout(header);

    // The rows sit in a widget of their own, apart from the header, so that folding them leaves
    // the toggle and the name in view.
    auto *details = new QWidget;
    auto *detailsColumn = new QVBoxLayout(details);
    detailsColumn->setSpacing(0);
    detailsColumn->setContentsMargins(20, 0, 0, 0);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(6);
    grid->setContentsMargins(10, 5, 0, 5);
    const QUrl url = connection->server().url();
    const qint64 first = connection->firstServerTimeOffset();
    const qint64 current = connection->serverTimeOffset();
    // A first offset of -1 stands for no measurement yet; the three offset rows then stay blank
    // instead of showing a false time.
    const bool measured = first != -1;
    // The variation is the first offset minus the current one: 500 ms at first and 200 ms now give
    // "+00:00:00 300", so a plus means that the offset has fallen.
    const QList<QPair<QString, QString>> rows = {
        {tr("Address :"), addressText(url)},
        {tr("State :"), connection->stateString()},
        {tr("User :"), url.userName(QUrl::FullyDecoded)},
        {tr("Initial Offset :"), measured ? offsetText(first) : QString()},
        {tr("Current Offset :"), measured ? offsetText(current) : QString()},
        {tr("Variation :"), measured ? offsetText(first - current) : QString()},
    };
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(createLabel(rows.at(row).first), row, 0);
        grid->addWidget(createLabel(rows.at(row).second), row, 1);
    }
    detailsColumn->addLayout(grid);
    column->addWidget(details);

    QWidget *security = nullptr;
    const QList<QSslCertificate> chain = connection->trustedCertificates();
    if (!chain.isEmpty()) {
        // Only the first certificate of the list is shown. Taking it is allowed because the list
        // was just found not to be empty.
        security = createSecurityWidget(chain.first());
        column->addWidget(security);
    }
    // Bound last, when both widgets are known. It hides the security section as a whole, so what
    // its inner toggle has folded is still folded when the section is shown again.
    bindToggle(toggle, {details, security});
    return section;
}

QWidget *OmServerInfo::createSecurityWidget(const QSslCertificate &certificate)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setSpacing(0);
    column->setContentsMargins(20, 0, 0, 0);

    auto *header = new QHBoxLayout;
    header->setSpacing(1);
    header->setContentsMargins(0, 5, 0, 5);
    QToolButton *toggle = toggleButton(section);
    header->addWidget(toggle);
    QLabel *title = createTitleLabel(tr("Security"));
    title->setObjectName(QStringLiteral("name"));
    header->addWidget(title);
    column->addLayout(header);

    auto *dates = new QWidget;
    auto *grid = new QGridLayout(dates);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(6);
    grid->setContentsMargins(30, 5, 20, 5);
    // Read once, so both dates use the same format.
    const QString format = dateFormat();
    grid->addWidget(createLabel(tr("Effective date :")), 0, 0);
    grid->addWidget(createLabel(certificate.effectiveDate().toString(format)), 0, 1);
    grid->addWidget(createLabel(tr("Expired date :")), 1, 0);
    grid->addWidget(createLabel(certificate.expiryDate().toString(format)), 1, 1);
    column->addWidget(dates);

    QWidget *subject = createSubjectWidget(certificate);
    QWidget *issuer = createIssuerWidget(certificate);
    column->addWidget(subject);
    column->addWidget(issuer);
    // The header is left out of the list, since hiding it would take away the button that brings
    // the rest back.
    bindToggle(toggle, {dates, subject, issuer});
    return section;
}

QWidget *OmServerInfo::createSubjectWidget(const QSslCertificate &certificate)
{
    return createNameWidget(certificate, true);
}

QWidget *OmServerInfo::createIssuerWidget(const QSslCertificate &certificate)
{
    return createNameWidget(certificate, false);
}

QWidget *OmServerInfo::createNameWidget(const QSslCertificate &certificate, bool subject)
{
    // The prefix keeps the object names of the two blocks apart, for instance "subjectDataLayout"
    // and "issuerDataLayout".
    const QString prefix = subject ? QStringLiteral("subject") : QStringLiteral("issuer");
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setObjectName(prefix + QStringLiteral("Layout"));
    column->setSpacing(0);
    column->setContentsMargins(20, 0, 0, 0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setObjectName(prefix + QStringLiteral("TitleLayout"));
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(10, 5, 0, 5);
    QLabel *title = createTitleLabel(subject ? tr("Issued to") : tr("Issued by"));
    title->setObjectName(prefix + QStringLiteral("TitleLabel"));
    titleRow->addWidget(title);
    column->addLayout(titleRow);

    auto *grid = new QGridLayout;
    grid->setObjectName(prefix + QStringLiteral("DataLayout"));
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(6);
    grid->setContentsMargins(20, 0, 30, 5);
    const QList<QPair<QString, QSslCertificate::SubjectInfo>> attributes = {
        {tr("Organization :"), QSslCertificate::Organization},
        {tr("Name :"), QSslCertificate::CommonName},
        {tr("Locality :"), QSslCertificate::LocalityName},
        {tr("Organizational Unit :"), QSslCertificate::OrganizationalUnitName},
        {tr("Country :"), QSslCertificate::CountryName},
        {tr("State :"), QSslCertificate::StateOrProvinceName},
    };
    // Counts the rows filled, not the attributes tried, so skipped ones leave no gap: without an
    // organization, the name takes row 0.
    int row = 0;
    for (const auto &attribute : attributes) {
        const QStringList values = subject ? certificate.subjectInfo(attribute.second)
                                           : certificate.issuerInfo(attribute.second);
        // An attribute can have several values, of which the first is shown; for an empty list
        // value(0) returns an empty string rather than reading out of range.
        const QString value = values.value(0);
        if (value.isEmpty())
            continue;
        grid->addWidget(createLabel(attribute.first), row, 0);
        grid->addWidget(createLabel(value), row, 1);
        ++row;
    }
    column->addLayout(grid);
    return section;
}
