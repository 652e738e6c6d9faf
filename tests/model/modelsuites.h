#pragma once

#include <QList>
#include <QObject>

#include <functional>

// Each suite file adds its test class here through a static registrar.
using SuiteFactory = std::function<QObject *()>;
QList<SuiteFactory> &modelSuites();

struct SuiteRegistrar
{
    explicit SuiteRegistrar(SuiteFactory factory) { modelSuites().append(std::move(factory)); }
};

#define MODEL_SUITE(TestClass)                                                                     \
    static const SuiteRegistrar registrar##TestClass([] { return new TestClass; })
