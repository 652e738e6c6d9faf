#pragma once

// Test stand-in for the group and command collections until the object model provides them.
#include <QObject>

class OmConnection;

class OmGroups : public QObject
{
    Q_OBJECT
public:
    OmGroups(OmConnection *, QObject *parent) : QObject(parent) {}
    int fetches = 0;
public slots:
    void fetch() { ++fetches; }
};

class OmCommands : public QObject
{
    Q_OBJECT
public:
    OmCommands(OmConnection *, QObject *parent) : QObject(parent) {}
    int fetches = 0;
public slots:
    void fetch() { ++fetches; }
};
