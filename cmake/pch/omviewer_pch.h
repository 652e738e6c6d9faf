// The Qt headers that the viewer library and its tests include most; precompiled once.
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QDebug>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPainter>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
