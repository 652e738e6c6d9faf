#include "cellfactory.h"

#include "emptycell.h"

#include <QHash>

namespace CellFactory {

namespace {

QHash<int, Creator> &registered()
{
    static QHash<int, Creator> creators;
    return creators;
}

} // namespace

void registerType(int type, const Creator &creator)
{
    if (creator)
        registered().insert(type, creator);
    else
        registered().remove(type);
}

bool isRegistered(int type)
{
    return registered().contains(type);
}

Cell *make(int type, const QSharedPointer<Context> &context, QWidget *parent)
{
    switch (type) {
    case 0:
        return new EmptyCell(context, parent);
    default:
        break;
    }
    const Creator creator = registered().value(type);
    return creator ? creator(context, parent) : nullptr;
}

} // namespace CellFactory
