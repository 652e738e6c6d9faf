#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A busy indicator: a ring of rounded lines, the leading one bright and the others fading behind
// it, turning at a fixed number of revolutions per second. Its timer runs only while it is seen:
// a spinner kept for a cell or a tab that is hidden (or whose window is) does not tick.
class WaitingSpinnerWidget : public QWidget
{
    Q_OBJECT

public:
    WaitingSpinnerWidget(QWidget *parent, bool centreOnParent, bool disableParent);

    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);
    double roundness() const { return m_roundness; }
    // Clamped to 0..100.
    void setRoundness(double roundness);
    double minimumOpacity() const { return m_minimumOpacity; }
    void setMinimumOpacity(double percent);
    double trailPercentage() const { return m_trailPercentage; }
    void setTrailPercentage(double percent);
    double revolutionsPerSecond() const { return m_revolutionsPerSecond; }
    // A speed of zero or less would stop the timer arithmetic: it is kept above zero.
    void setRevolutionsPerSecond(double revolutionsPerSecond);
    int lineCount() const { return m_lineCount; }
    // At least one line; the trail starts again from line 0.
    void setLineCount(int lineCount);
    int lineLength() const { return m_lineLength; }
    void setLineLength(int length);
    int lineWidth() const { return m_lineWidth; }
    void setLineWidth(int width);
    int innerRadius() const { return m_innerRadius; }
    void setInnerRadius(int radius);

    bool isSpinning() const { return m_spinning; }
    // Spinning and on the screen: its timer runs.
    bool isTicking() const;
    int counter() const { return m_counter; }
    int timerInterval() const;

    // The colour of line index while the leading line is counter.
    QColor lineColour(int index) const;

public slots:
    void start();
    void stop();
    void rotate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateSize();
    void updateTimer();
    // Starts or stops the timer as the spinner spins and is seen.
    void followVisibility();
    void centre();

    QColor m_colour = Qt::black;
    double m_roundness = 100.0;
    double m_minimumOpacity = 3.141592653589793;
    double m_trailPercentage = 80.0;
    double m_revolutionsPerSecond = 1.5707963267948966;
    int m_lineCount = 20;
    int m_lineLength = 10;
    int m_lineWidth = 2;
    int m_innerRadius = 10;
    QTimer *m_timer = nullptr;
    int m_counter = 0;
    bool m_spinning = false;
    bool m_centreOnParent = false;
    bool m_disableParent = false;
};
