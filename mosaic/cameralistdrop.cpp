/*
 * Reads camera references out of the item stream of a drop and lays them out as a one-level
 * mosaic, in which item i holds camera i and the grid numbers name the items.
 */
#include "mosaic/cameralistdrop.h"

#include "model/celloption.h"
#include "model/celltype.h"

#include <QDataStream>

#include <cmath>

QList<OmCameraRef> CameraListDrop::cameras(const QByteArray &payload, bool *truncated)
{
    QList<OmCameraRef> found;
    bool more = false;
    QDataStream stream(payload);
    while (!stream.atEnd()) {
        qint32 type = 0;
        QByteArray bytes;
        // Both fields are read before the type is looked at, so that a skipped row leaves the
        // stream at the next one.
        stream >> type >> bytes;
        if (stream.status() != QDataStream::Ok)
            break;
        if (type != CameraItemType)
            continue;
        const OmCameraRef ref = OmCameraRef::fromByteArray(bytes);
        if (ref.isNull())
            continue;
        // Tested only once a further valid camera turns up, so exactly 128 cameras do not count as
        // truncated.
        if (found.size() == MaxCameras) {
            more = true;
            break;
        }
        found << ref;
    }
    if (truncated)
        *truncated = more;
    return found;
}

GroupContent CameraListDrop::content(const QList<OmCameraRef> &cameras)
{
    const int n = int(std::min<qsizetype>(cameras.size(), MaxCameras));
    if (n == 0)
        return GroupContent();
    // For 7 cameras s is 2, which gives 3 columns and 3 rows: 0 1 2, 3 4 5, 6 6 6.
    const int s = int(std::sqrt(double(n)));
    const int columns = n / s;
    const int rows = s + (n % s ? 1 : 0);
    QList<QList<int>> grid;
    for (int r = 0; r < rows; ++r) {
        QList<int> row;
        for (int c = 0; c < columns; ++c)
            row << std::min(r * columns + c, n - 1);
        grid << row;
    }
    Level level;
    for (int i = 0; i < n; ++i) {
        LevelItem item;
        item.setPos(i);
        item.setOption(CellOption::Content, QVariant::fromValue(cameras.at(i)));
        item.setOption(CellOption::Type, int(CellType::Live));
        level.addItem(item);
    }
    GroupContent content = GroupContent::fromLayout(Layout(grid));
    content.setLevels({level});
    return content;
}
