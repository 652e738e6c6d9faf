#pragma once

#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QPixmap>
#include <QSharedDataPointer>
#include <QSize>
#include <QString>

class QDataStream;
class LayoutData;

// The grid of a mosaic: for each square of width x height, the index of the slot covering it.
// Copies share their data until one of them is changed.
class Layout
{
public:
    // Sizes beyond this come only from damaged or hostile input; such a layout reads as empty.
    static constexpr int MaxSide = 100;

    Layout();
    Layout(int width, int height);
    explicit Layout(const QSize &size);
    explicit Layout(const QList<QList<int>> &rows);
    Layout(const Layout &other);
    Layout &operator=(const Layout &other);
    virtual ~Layout();

    bool operator==(const Layout &other) const;
    bool operator!=(const Layout &other) const { return !(*this == other); }

    int count() const;
    bool isEmpty() const { return count() == 0; }
    bool isValid() const { return count() > 0; }

    int width() const;
    int height() const;
    QSize size() const;

    int slotsInColumn(int x) const;
    int slotsInRow(int y) const;

    int cell(int x, int y) const;
    bool geometry(int slot, int *x, int *y, int *w, int *h) const;
    int neighbour(int slot, int dx, int dy) const;

    void set(int x, int y, int slot);
    void update();
    void resize(const QSize &size);

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    QString toString() const;
    QPixmap preview(const QSize &size) const;

    friend QDataStream &operator>>(QDataStream &stream, Layout &layout);

private:
    // Installs a size and grid from outside; out-of-range sizes give the empty layout and a grid
    // of the wrong length is cut or padded with slot 0.
    void assign(const QSize &size, const QByteArray &grid);

    QSharedDataPointer<LayoutData> d;
};

QDataStream &operator<<(QDataStream &stream, const Layout &layout);
QDataStream &operator>>(QDataStream &stream, Layout &layout);

Q_DECLARE_METATYPE(Layout)
