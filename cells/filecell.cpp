#include "cells/filecell.h"

#include "connection/omconnection.h"
#include "model/omimages.h"
#include "profiles/profilesettings.h"
#include "session/context.h"

#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

FileCell::FileCell(const QSharedPointer<Context> &context, QWidget *parent) : Cell(context, parent)
{
    setRefreshOnResize(true);
}

FileCell::~FileCell()
{
    disconnect(m_subscription);
}

void FileCell::setImage(const OmImageRef &ref)
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmImages *images = connection ? connection->images() : nullptr;
    setupUi();

    m_imageRef = ref;
    disconnect(m_subscription);
    m_subscription = {};
    m_waiting = false;

    if (!m_imageRef.isNull()) {
        if (!connection) {
            // The context announces the connection once it holds it; its creator may not exist
            // yet or be replaced, so the cell does not wait on the creator.
            if (context()) {
                m_waiting = true;
                m_subscription = connect(context().data(), &Context::connectionChanged, this,
                                         [this](OmConnection *made) {
                                             if (made)
                                                 setImage(m_imageRef);
                                         });
            }
        } else if (images && images->contains(m_imageRef)) {
            m_subscription = connect(images, &OmImages::updated, this,
                                     [this](const OmImageMap &, const OmImageMap &updated, const OmImageMap &) {
                                         if (updated.contains(m_imageRef.imageId))
                                             updateImage();
                                     });
            updateImage();
        } else if (images) {
            // The collection fills itself after the connection is made.
            m_waiting = true;
            m_subscription = connect(images, &OmImages::updated, this, [this] { setImage(m_imageRef); });
        }
    }
    setLoading(false);
}

void FileCell::updateImage()
{
    const ProfileSettings *profile = ProfileSettings::current();
    if (!profile)
        return;
    for (const OmImage &image : profile->valueAs<OmImageList>(ProfileSettings::Images)) {
        if (image.id != m_imageRef.imageId)
            continue;
        m_imagePath = image.url;
        setTitle(image.name);
        refresh();
        return;
    }
}

void FileCell::refresh()
{
    Cell::refresh();
    if (!m_imageLabel)
        return;
    // Read again at every refresh: the file may have changed on disk. A file that cannot be read
    // gives an empty picture.
    QPixmap picture(m_imagePath);
    if (!picture.isNull())
        picture = picture.scaled(contentWidget()->size(), Qt::KeepAspectRatio, Qt::FastTransformation);
    m_imageLabel->setPixmap(picture);
}

QJsonValue FileCell::saveState() const
{
    QJsonObject state = Cell::saveState().toObject();
    state.insert(QStringLiteral("imageRef"), m_imageRef.toJson());
    return state;
}

void FileCell::restoreState(const QJsonValue &state)
{
    Cell::restoreState(state);
    // A missing member gives a null reference.
    OmImageRef ref;
    ref.fromJson(state.toObject().value(QStringLiteral("imageRef")));
    setImage(ref);
}

bool FileCell::setupUi()
{
    if (!Cell::setupUi())
        return false;
    m_imageLabel = new QLabel(this);
    // The picture is scaled to the cell: the label must not hold the cell at the picture's size.
    m_imageLabel->setMinimumSize(1, 1);
    contentLayout()->addWidget(m_imageLabel, 0, Qt::AlignCenter);
    updateBackground();
    headerWidget()->hide();
    return true;
}
