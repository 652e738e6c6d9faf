#pragma once

#include <QList>
#include <QObject>

#include <functional>

// Each suite file adds its test class here through a static registrar.
using TreeSuiteFactory = std::function<QObject *()>;
QList<TreeSuiteFactory> &treeSuites();

struct TreeSuiteRegistrar
{
    explicit TreeSuiteRegistrar(TreeSuiteFactory factory) { treeSuites().append(std::move(factory)); }
};

#define TREE_SUITE(TestClass)                                                                      \
    static const TreeSuiteRegistrar registrar##TestClass([] { return new TestClass; })
