#pragma once

#include <QList>
#include <QObject>

#include <functional>

// Each suite file adds its test class here through a static registrar.
using SuiteFactory = std::function<QObject *()>;
QList<SuiteFactory> &exportsSuites();

struct ExportsSuiteRegistrar
{
    explicit ExportsSuiteRegistrar(SuiteFactory factory) { exportsSuites().append(std::move(factory)); }
};

#define EXPORTS_SUITE(TestClass)                                                                   \
    static const ExportsSuiteRegistrar registrar##TestClass([] { return new TestClass; })
