#pragma once

#include <QLabel>
#include <QRect>

class OHBPopup;

// A label that opens a borderless pop-up beside itself while the mouse is over it.
class OnHoverButton : public QLabel
{
    Q_OBJECT

public:
    // How the pop-up lines up with the label: 1 tops, 2 bottoms, 4 left edges, 8 right edges;
    // without a vertical (horizontal) flag it is centred; bottom and right win over top and left.
    enum Placement { AlignTops = 1, AlignBottoms = 2, AlignLefts = 4, AlignRights = 8 };

    explicit OnHoverButton(QWidget *parent = nullptr);
    ~OnHoverButton() override;

    QWidget *popupWidget() const;
    void setPopupWidget(QWidget *widget);
    int popupPlacement() const { return m_popupPlacement; }
    void setPopupPlacement(int flags) { m_popupPlacement = flags; }
    bool isPopupVisible() const;
    void setPopupVisible(bool visible);
    OHBPopup *popup() const { return m_popup; }

    // Where a pop-up of that size goes against the label rectangle (global coordinates), kept on
    // the screen whose geometry is given (no clamp with a null screen).
    static QRect placePopup(const QRect &label, const QSize &popup, int flags, const QRect &screen);

public slots:
    void updatePopupPosition();

protected:
    void enterEvent(QEnterEvent *event) override;

private:
    OHBPopup *m_popup = nullptr;
    // Bottoms aligned, centred horizontally (bit 16 has no effect).
    int m_popupPlacement = 18;
};
