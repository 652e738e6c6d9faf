#pragma once

#include <QProxyStyle>

// The style of the pan-tilt-zoom sliders: a click with any mouse button puts the handle where
// it was clicked, instead of stepping towards it.
class JumperStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
