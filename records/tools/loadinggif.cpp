// Writes the loading animation of the tag toolbar, an animated GIF of eight dots turning, to the
// file named on the command line. Built and run at build time, so that no binary image lives in
// the sources.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int Size = 32;
constexpr int Frames = 8;
constexpr int Dots = 8;
// Palette of 128 entries: index 0 is transparent, 1..8 the dots from brightest to faintest.
constexpr int CodeSize = 7;

void put16(std::vector<uint8_t> &out, int value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
}

// The pixels as 8-bit codes with a clear code every 100 pixels, so that the code width never
// grows past 8 bits: valid LZW without compression.
std::vector<uint8_t> encode(const std::vector<uint8_t> &pixels)
{
    const uint8_t clear = 1 << CodeSize;
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 100 == 0)
            codes.push_back(clear);
        codes.push_back(pixels[i]);
    }
    codes.push_back(clear + 1);
    return codes;
}

std::vector<uint8_t> frame(int index)
{
    std::vector<uint8_t> pixels(Size * Size, 0);
    const double centre = (Size - 1) / 2.0;
    for (int dot = 0; dot < Dots; ++dot) {
        const double angle = dot * 2 * M_PI / Dots;
        const double cx = centre + 11 * std::cos(angle);
        const double cy = centre + 11 * std::sin(angle);
        const int shade = 1 + (dot - index + Dots) % Dots;
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 3.2 * 3.2)
                    pixels[y * Size + x] = uint8_t(shade);
            }
        }
    }
    return pixels;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, Size);
    put16(out, Size);
    out.push_back(0x80 | 0x70 | (CodeSize - 1)); // global table of 2^CodeSize colours
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < (1 << CodeSize); ++i) {
        const int level = i >= 1 && i <= Dots ? 0xEE - (i - 1) * 0x14 : 0;
        out.push_back(uint8_t(level));
        out.push_back(uint8_t(level));
        out.push_back(uint8_t(level));
    }
    // Loop for ever.
    const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0, 0, 0};
    out.insert(out.end(), loop, loop + sizeof loop);

    for (int f = 0; f < Frames; ++f) {
        // 100 ms per frame, colour 0 transparent, each frame replaces the last.
        const uint8_t control[] = {0x21, 0xF9, 0x04, 0x09, 10, 0, 0, 0};
        out.insert(out.end(), control, control + sizeof control);
        out.push_back(0x2C);
        put16(out, 0);
        put16(out, 0);
        put16(out, Size);
        put16(out, Size);
        out.push_back(0);
        out.push_back(CodeSize);
        const std::vector<uint8_t> codes = encode(frame(f));
        for (size_t i = 0; i < codes.size(); i += 255) {
            const size_t length = codes.size() - i < 255 ? codes.size() - i : 255;
            out.push_back(uint8_t(length));
            out.insert(out.end(), codes.begin() + long(i), codes.begin() + long(i + length));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);

    FILE *file = std::fopen(argv[1], "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
