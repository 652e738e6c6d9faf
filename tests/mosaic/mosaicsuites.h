#pragma once

#include "model/layout.h"

#include <QList>
#include <QObject>

#include <functional>

// Each suite file adds its test class here through a static registrar.
using MosaicSuiteFactory = std::function<QObject *()>;
QList<MosaicSuiteFactory> &mosaicSuites();

struct MosaicSuiteRegistrar
{
    explicit MosaicSuiteRegistrar(MosaicSuiteFactory factory) { mosaicSuites().append(std::move(factory)); }
};

#define MOSAIC_SUITE(TestClass)                                                                    \
    static const MosaicSuiteRegistrar registrar##TestClass([] { return new TestClass; })

// A grid from its rows of cell indices.
inline Layout gridOf(const QList<QList<int>> &rows)
{
    return Layout(rows);
}
