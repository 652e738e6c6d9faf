#pragma once

#include <QList>
#include <QObject>

#include <functional>

// Each suite file adds its test class here through a static registrar.
using SuiteFactory = std::function<QObject *()>;
QList<SuiteFactory> &recordsSuites();

struct SuiteRegistrar
{
    explicit SuiteRegistrar(SuiteFactory factory) { recordsSuites().append(std::move(factory)); }
};

#define RECORDS_SUITE(TestClass)                                                                   \
    static const SuiteRegistrar registrar##TestClass([] { return new TestClass; })
