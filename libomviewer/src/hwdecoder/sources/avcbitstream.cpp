/*
 * Turns length-prefixed H.264 into start-code form, with one shared helper that appends a unit
 * behind its start code. The configuration record is read first, since it yields both the
 * parameter sets and the width of the length fields that the packet conversion needs later. Both
 * walks compare the bytes still left with what they want next, so the position never passes the
 * end of the buffer.
 */
#include "avcbitstream.h"

namespace {

const uint8_t StartCode[4] = {0, 0, 0, 1};

void appendUnit(std::vector<uint8_t> &out, const uint8_t *unit, size_t length)
{
    out.insert(out.end(), StartCode, StartCode + 4);
    out.insert(out.end(), unit, unit + length);
}

// Reads a count of 16-bit length-prefixed units starting at position.
bool readUnits(const uint8_t *data, size_t size, size_t &position, unsigned count,
               std::vector<uint8_t> &out)
{
    for (unsigned i = 0; i < count; ++i) {
        // position never exceeds size, so this difference cannot wrap, whereas a sum of position
        // and length would have to be checked for overflow.
        if (size - position < 2)
            return false;
        const size_t length = size_t(data[position]) << 8 | data[position + 1];
        position += 2;
        if (length == 0 || size - position < length)
            return false;
        appendUnit(out, data + position, length);
        position += length;
    }
    return true;
}

} // namespace

bool AvcBitstream::startsWithStartCode(const uint8_t *data, size_t size)
{
    return size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1;
}

bool AvcBitstream::parameterSets(const uint8_t *record, size_t size, std::vector<uint8_t> &annexB,
                                 int &lengthSize)
{
    annexB.clear();
    lengthSize = 4;
    // version, profile, compatibility, level, length size, SPS count
    if (!record || size < 6 || record[0] != 1)
        return false;
    // The low two bits hold the size minus one: 0xFF gives 3 + 1 = 4 and 0xFD gives 2. A size of 3
    // is refused, as toAnnexB takes only 1, 2 and 4.
    const int sizeCode = (record[4] & 0x03) + 1;
    if (sizeCode == 3)
        return false;
    lengthSize = sizeCode;
    size_t position = 6;
    if (!readUnits(record, size, position, record[5] & 0x1f, annexB))
        return false;
    // The PPS count byte comes right after the last SPS, so a record that ends here has no count
    // to read.
    if (position >= size)
        return false;
    const unsigned ppsCount = record[position++];
    return readUnits(record, size, position, ppsCount, annexB);
}

bool AvcBitstream::toAnnexB(const uint8_t *data, size_t size, int lengthSize,
                            std::vector<uint8_t> &annexB)
{
    annexB.clear();
    if (lengthSize != 1 && lengthSize != 2 && lengthSize != 4)
        return false;
    // Swapping a length field for a start code adds at most 3 bytes per unit. The guess allows one
    // unit per 16 bytes; with more units the vector simply grows.
    annexB.reserve(size + 3 * (size / 16 + 1));
    size_t position = 0;
    while (position < size) {
        if (size - position < size_t(lengthSize))
            return false;
        // The length is big-endian: with lengthSize 2 the bytes 01 2C give 1 << 8 | 0x2C = 300.
        size_t length = 0;
        for (int i = 0; i < lengthSize; ++i)
            length = length << 8 | data[position + i];
        position += lengthSize;
        if (size - position < length)
            return false;
        appendUnit(annexB, data + position, length);
        position += length;
    }
    return true;
}
