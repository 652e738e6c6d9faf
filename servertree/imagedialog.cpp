/*
 * Collects a name and the place of an image and adds them to the current profile. The place can be
 * typed or picked with the file dialog, which only fills the same line, so accept() reads one
 * source either way. It checks first, stores second and closes last.
 */
#include "servertree/imagedialog.h"

#include "profiles/entries/omimage.h"
#include "profiles/profilesettings.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ImageDialog::ImageDialog(QWidget *parent) : WidgetEntryDialog("ImageDialog", parent)
{
    setWindowTitle(tr("Image"));
    buildForm(tr("name:"), tr("url:"), "hostLabel");
    // The labels exist only once buildForm() has run.
    for (QLabel *label : {m_nameLabel, m_secondLabel}) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(10);
        label->setFont(font);
    }
    m_url = new QLineEdit(this);
    m_url->setObjectName(QStringLiteral("urlInput"));
    m_browse = new QPushButton(tr("Browse"), this);
    m_browse->setObjectName(QStringLiteral("browseBtn"));
    m_hostLayout->addWidget(m_url);
    m_hostLayout->addWidget(m_browse);
    connect(m_browse, &QPushButton::clicked, this, &ImageDialog::onBrowseClicked);
    finishForm(142);
}

bool ImageDialog::validate()
{
    // The first blank field is refused and ends the check, so one field is reported at a time.
    // Only blankness is tested here, not whether the image can be read.
    if (m_name->text().trimmed().isEmpty())
        return refuse(m_name);
    if (m_url->text().trimmed().isEmpty())
        return refuse(m_url);
    return true;
}

void ImageDialog::accept()
{
    if (!validate())
        return;
    ProfileSettings *settings = ProfileSettings::current();
    // With no current profile the entry has nowhere to go, so the dialog stays open with its
    // input.
    if (!settings)
        return;
    OmImage image;
    // Trimming serves the check alone; both texts are stored as typed.
    image.name = m_name->text();
    image.url = m_url->text();
    settings->addImage(image);
    WidgetEntryDialog::accept();
}

void ImageDialog::onBrowseClicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose image"), QString(),
                                                      tr("Image (*.png *.jpg *.svg)"));
    // A cancelled file dialog returns an empty path, and the text already entered is then kept.
    if (!path.isEmpty())
        m_url->setText(path);
}
