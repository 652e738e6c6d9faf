#include "records/recordscells.h"

#include "cells/cellfactory.h"
#include "records/recordscell.h"
#include "records/recordsmetadatacell.h"

void registerRecordsCells()
{
    CellFactory::registerType(int(CellType::Records), [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * {
        return new RecordsCell(context, parent);
    });
    CellFactory::registerType(int(CellType::RecordsMetadata), [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * {
        return new RecordsMetadataCell(context, parent);
    });
}
