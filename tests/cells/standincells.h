#pragma once

#include "cells/cameracell.h"
#include "cells/cellfactory.h"

#include <QVariantList>

// A camera cell of a chosen type number: what the live and recordings cells are to the base.
class StandInCameraCell : public CameraCell
{
    Q_OBJECT

public:
    StandInCameraCell(const QSharedPointer<Context> &context, QWidget *parent, int type = 91)
        : CameraCell(context, parent), m_type(type)
    {
        setFocusable(true);
    }
    int type() const override { return m_type; }

private:
    int m_type;
};

// A cell of another kind (device, screen, map, website, image, date-time) that keeps what it is
// given.
class StandInObjectCell : public Cell
{
    Q_OBJECT

public:
    StandInObjectCell(const QSharedPointer<Context> &context, QWidget *parent, int type)
        : Cell(context, parent), m_type(type)
    {
        setFocusable(true);
    }
    int type() const override { return m_type; }

    QVariantList objects;

private:
    int m_type;
};

// Registers the stand-ins for the types named, and removes them again.
class StandIns
{
public:
    explicit StandIns(const QList<int> &types) : m_types(types)
    {
        for (int type : types) {
            if (type == 1 || type == 2 || type == 3 || type == 5 || type == 11) {
                CellFactory::registerType(type, [type](const QSharedPointer<Context> &context, QWidget *parent) {
                    return new StandInCameraCell(context, parent, type);
                });
            } else {
                CellFactory::registerType(
                    type,
                    [type](const QSharedPointer<Context> &context, QWidget *parent) {
                        return new StandInObjectCell(context, parent, type);
                    },
                    [](Cell *cell, const QVariant &object) {
                        static_cast<StandInObjectCell *>(cell)->objects << object;
                        return true;
                    });
            }
        }
    }
    ~StandIns()
    {
        for (int type : m_types)
            CellFactory::registerType(type, {});
        CellFactory::setDeviceTypeRule({});
    }
    StandIns(const StandIns &) = delete;
    StandIns &operator=(const StandIns &) = delete;

private:
    QList<int> m_types;
};
