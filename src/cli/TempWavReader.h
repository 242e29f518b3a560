#pragma once
// TEMPORARY: a minimal reader of PCM WAV files (8 or 16 bits, any channel
// count, channel 1 returned) for the analysis commands and benchmarks until
// the signal core's WAV reader is available; replace its uses then. It walks
// the RIFF chunks with even padding, takes the first "fmt " of tag 1 and the
// "data" after it, clamps the data size to the file, and converts samples to
// 15-bit codes as wave images hold them (16-bit >> 1, 8-bit (b - 128) * 128).

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace lirra::tempwav {

struct Wave {
    std::vector<std::int16_t> codes;   // channel 1
    int rate = 0;
    int channels = 0;
};

// Empty error string on success.
inline std::string read(const std::string& path, Wave& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return "Unable to open " + path;
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t p) { return std::uint32_t(b[p]) | std::uint32_t(b[p + 1]) << 8 | std::uint32_t(b[p + 2]) << 16 | std::uint32_t(b[p + 3]) << 24; };
    auto u16 = [&](size_t p) { return std::uint16_t(b[p] | b[p + 1] << 8); };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return path + " is not a WAV file";
    size_t p = 12;
    int bits = 0, align = 0;
    bool fmt = false;
    while (p + 8 <= b.size()) {
        const std::string id(b.begin() + long(p), b.begin() + long(p) + 4);
        const std::uint64_t size = u32(p + 4);
        const size_t body = p + 8;
        const size_t avail = size_t(std::min<std::uint64_t>(size, b.size() - body));
        if (id == "fmt " && !fmt && avail >= 16 && u16(body) == 1) {
            out.channels = u16(body + 2);
            out.rate = int(u32(body + 4));
            align = u16(body + 12);
            bits = u16(body + 14);
            fmt = out.channels > 0 && out.rate > 0 && bits > 0
                  && ((bits <= 16 && bits > 8 && align == 2 * out.channels) || (bits <= 8 && align == out.channels));
            if (!fmt) return path + ": unsupported WAV format";
        } else if (id == "data" && fmt) {
            const size_t frames = avail / size_t(align);
            out.codes.resize(frames);
            for (size_t i = 0; i < frames; ++i) {
                const size_t q = body + i * size_t(align);
                out.codes[i] = bits > 8 ? std::int16_t(std::int16_t(u16(q)) >> 1) : std::int16_t((int(b[q]) - 128) * 128);
            }
            return {};
        }
        p = body + size_t(std::min<std::uint64_t>(size + (size & 1), b.size() - body));
        if (size == 0 && id.empty()) break;
    }
    return path + ": no PCM data";
}

} // namespace lirra::tempwav
