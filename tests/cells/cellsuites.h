#pragma once

#include <QList>
#include <QObject>

#include <functional>

// Each suite file adds its test class here through a static registrar.
using SuiteFactory = std::function<QObject *()>;
QList<SuiteFactory> &cellSuites();

struct CellSuiteRegistrar
{
    explicit CellSuiteRegistrar(SuiteFactory factory) { cellSuites().append(std::move(factory)); }
};

#define CELL_SUITE(TestClass)                                                                      \
    static const CellSuiteRegistrar registrar##TestClass([] { return new TestClass; })
