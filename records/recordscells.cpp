#include "recordscells.h"

#include "cellfactory.h"
#include "recordscell.h"
#include "recordsmetadatacell.h"

void registerRecordsCells()
{
    CellFactory::registerType(RecordsCell::Type, [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * {
        return new RecordsCell(context, parent);
    });
    CellFactory::registerType(RecordsMetadataCell::Type, [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * {
        return new RecordsMetadataCell(context, parent);
    });
}
