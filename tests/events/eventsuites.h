#pragma once

#include "events/eventcriterion.h"

#include <QList>
#include <QObject>

#include <functional>

// Criteria go through the suites' data tables.
Q_DECLARE_METATYPE(QList<EventCriterion>)

// Each suite file adds its test class here through a static registrar.
using EventSuiteFactory = std::function<QObject *()>;
QList<EventSuiteFactory> &eventSuites();

struct EventSuiteRegistrar
{
    explicit EventSuiteRegistrar(EventSuiteFactory factory)
    {
        eventSuites().append(std::move(factory));
    }
};

#define EVENT_SUITE(TestClass)                                                                     \
    static const EventSuiteRegistrar registrar##TestClass([] { return new TestClass; })
