#pragma once

#include <QByteArray>
#include <QMetaType>

// One timeline bar of the playback channel: one letter per time slot of the played interval.
// "A"/"a" hold no data, "B" to "Q" (and lower case) hold data at a level of 1 to 16, "R"/"S"
// (and lower case) are full marks. Lower case is a second state that the timeline draws apart.
class PlayerBar
{
public:
    explicit PlayerBar(int size = 0);
    PlayerBar(const PlayerBar &other) = default;
    PlayerBar &operator=(const PlayerBar &other) = default;

    int size() const;
    char at(int slot) const;
    bool isValidIndex(int slot) const;

    void clear();
    void reset(int size);

    bool isLower(int slot) const;
    bool isFull(int slot) const;
    bool hasData(int slot) const;
    int heightAt(int slot, int height) const;
    int runLength(int slot) const;

    void update(int offset, const QByteArray &letters);
    void setLower(int slot);
    void setFull(int slot);
    void setMarked(int slot);
    PlayerBar &scaledFrom(const PlayerBar &source);

    // No slot holds data.
    bool isEmpty() const { return m_empty; }
    // Some slot holds a lower-case letter.
    bool hasLower() const { return m_hasLower; }

    const QByteArray &letters() const { return m_letters; }

private:
    void updateFlags();

    QByteArray m_letters;
    bool m_empty = true;
    bool m_hasLower = false;
};

Q_DECLARE_METATYPE(PlayerBar)
