/*
 * Keeps a timeline bar as one letter per slot and reads case, level and full mark from letter
 * ranges. Server data comes in through update, which drops what falls outside the bar, folds T to
 * V into no data and recomputes both flags. The case, level and data queries go through at, so a
 * slot outside the bar answers like 'A'.
 */
#include "connection/playerbar.h"

namespace {

bool isLowerLetter(char c)
{
    return c >= 'a' && c <= 's';
}

bool isDataLetter(char c)
{
    return (c >= 'B' && c <= 'S') || (c >= 'b' && c <= 's');
}

bool isFullLetter(char c)
{
    return c == 'R' || c == 'S' || c == 'r' || c == 's';
}

} // namespace

PlayerBar::PlayerBar(int size)
    : m_letters(qMax(0, size), 'A')
{
}

int PlayerBar::size() const
{
    return int(m_letters.size());
}

char PlayerBar::at(int slot) const
{
    return isValidIndex(slot) ? m_letters.at(slot) : 'A';
}

bool PlayerBar::isValidIndex(int slot) const
{
    return slot >= 0 && slot < size();
}

void PlayerBar::clear()
{
    m_letters.fill('A');
    m_empty = true;
    m_hasLower = false;
}

void PlayerBar::reset(int size)
{
    m_letters = QByteArray(qMax(0, size), 'A');
    m_empty = true;
    m_hasLower = false;
}

bool PlayerBar::isLower(int slot) const
{
    return isLowerLetter(at(slot));
}

bool PlayerBar::isFull(int slot) const
{
    return isFullLetter(at(slot));
}

bool PlayerBar::hasData(int slot) const
{
    const char c = at(slot);
    return c != 'A' && c != 'a';
}

int PlayerBar::heightAt(int slot, int height) const
{
    const char c = at(slot);
    if (isFullLetter(c))
        return height <= 0 ? 16 : height;
    double x = height / 16.0;
    if (height <= 0)
        x = 1;
    // 'A' and 'a' count as 0, 'Q' and 'q' as 16: 'I' is level 8 and gives 20 at a height of 40.
    // The fraction is cut off.
    const int level = (c >= 'a' && c <= 'q') ? c - 'a' : c - 'A';
    return int(level * x);
}

// Case counts, so 'b' ends a run of 'B'. A slot outside the bar gives 1, not 0, so a caller
// stepping by the result still moves on.
int PlayerBar::runLength(int slot) const
{
    int count = 1;
    if (!isValidIndex(slot))
        return count;
    const char c = m_letters.at(slot);
    for (int i = slot + 1; i < size() && m_letters.at(i) == c; ++i)
        ++count;
    return count;
}

void PlayerBar::update(int offset, const QByteArray &letters)
{
    // The server is expected to stay within the bar length of the last init command; letters
    // that fall outside the bar are dropped rather than written past its storage.
    for (int i = 0; i < letters.size(); ++i) {
        // Widened before the addition, so an offset near the int limit cannot overflow.
        const qint64 slot = qint64(offset) + i;
        if (slot >= 0 && slot < size())
            m_letters[int(slot)] = letters.at(i);
    }
    for (char &c : m_letters) {
        if (c == 'T' || c == 'U' || c == 'V')
            c = 'A';
        else if (c == 't' || c == 'u' || c == 'v')
            c = 'a';
    }
    updateFlags();
}

void PlayerBar::updateFlags()
{
    m_empty = true;
    m_hasLower = false;
    for (char c : qAsConst(m_letters)) {
        if (isDataLetter(c))
            m_empty = false;
        if (isLowerLetter(c))
            m_hasLower = true;
        if (!m_empty && m_hasLower)
            break;
    }
}

void PlayerBar::setLower(int slot)
{
    if (!isValidIndex(slot))
        return;
    char &c = m_letters[slot];
    if (c >= 'A' && c <= 'S')
        c = char(c - 'A' + 'a');
}

void PlayerBar::setFull(int slot)
{
    if (isValidIndex(slot))
        m_letters[slot] = m_hasLower ? 's' : 'S';
}

void PlayerBar::setMarked(int slot)
{
    if (!isValidIndex(slot))
        return;
    const bool lower = isLower(slot);
    const bool full = isFull(slot);
    m_letters[slot] = lower ? (full ? 's' : 'q') : (full ? 'S' : 'Q');
}

// Each slot reads the source slot at the same proportion, rounded down: from 100 slots to 40, slot
// 3 reads slot 7. Levels are not carried over, since setMarked turns a slot with data into a 'Q'
// or 'S' of either case. The early return for an empty bar also avoids dividing by zero.
PlayerBar &PlayerBar::scaledFrom(const PlayerBar &source)
{
    const int count = size();
    if (count == 0)
        return *this;
    for (int i = 0; i < count; ++i) {
        const int c = int((qint64(source.size()) * i) / count);
        if (source.isLower(c))
            setLower(i);
        if (source.isFull(c))
            setFull(i);
        if (source.hasData(c))
            setMarked(i);
    }
    return *this;
}
