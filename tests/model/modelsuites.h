#pragma once

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>

// The root server of the references that the suites build and read.
inline const QUuid Root = QUuid::fromString(QStringLiteral("{6f1c2a4e-0b7d-4c3e-9a51-2d8e7f0a1b2c}"));

// Each suite file adds its test class here through a static registrar.
using SuiteFactory = std::function<QObject *()>;
QList<SuiteFactory> &modelSuites();

struct SuiteRegistrar
{
    explicit SuiteRegistrar(SuiteFactory factory) { modelSuites().append(std::move(factory)); }
};

#define MODEL_SUITE(TestClass)                                                                     \
    static const SuiteRegistrar registrar##TestClass([] { return new TestClass; })
