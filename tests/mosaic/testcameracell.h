#pragma once

#include "cells/cameracell.h"
#include "cells/cellfactory.h"

#include <QList>

#include <functional>
#include <utility>

// A camera cell of a registered kind for the mosaic tests (the folders owning the live,
// recordings and alarm cells are not linked here): counts refreshes and the cameras it is given.
class TestCameraCell : public CameraCell
{
    Q_OBJECT

public:
    TestCameraCell(const QSharedPointer<Context> &context, QWidget *parent, int kind)
        : CameraCell(context, parent), m_kind(kind)
    {
        setFocusable(true);
    }

    int type() const override { return m_kind; }
    void refresh() override
    {
        ++refreshes;
        CameraCell::refresh();
    }
    void setCamera(const OmCameraRef &ref) override
    {
        ++cameraChanges;
        CameraCell::setCamera(ref);
        if (auto hook = std::exchange(onNextCamera, {}))
            hook();
    }

    int refreshes = 0;
    int cameraChanges = 0;
    // Run once when the next such cell is given its camera: a cell's own code that opens a
    // nested event loop (a question) in which the operator acts while the mosaic builds.
    static inline std::function<void()> onNextCamera;

    // Registers the kinds for the life of the object.
    class Kinds
    {
    public:
        explicit Kinds(const QList<int> &kinds) : m_kinds(kinds)
        {
            for (int kind : kinds) {
                CellFactory::registerType(kind, [kind](const QSharedPointer<Context> &context, QWidget *parent) {
                    return new TestCameraCell(context, parent, kind);
                });
            }
        }
        ~Kinds()
        {
            for (int kind : m_kinds)
                CellFactory::registerType(kind, {});
        }
        Kinds(const Kinds &) = delete;
        Kinds &operator=(const Kinds &) = delete;

    private:
        QList<int> m_kinds;
    };

private:
    int m_kind;
};
