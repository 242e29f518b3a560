#pragma once
// Builds RIFF WAVE files byte by byte, so that tests can make exactly the
// malformed files they need, and plain 16-bit files of generated sound.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wavbytes {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
inline void put32(Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); }
inline void tag(Bytes& b, const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i])); }

inline Bytes fmtBody(int format, int channels, uint32_t rate, int align, int bits, int extra = 0)
{
    Bytes b;
    put16(b, format);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    for (int i = 0; i < extra; ++i)
        b.push_back(0);
    return b;
}

// A chunk: id, size (the body's unless given), body, a pad byte when odd (unless pad is false).
inline Bytes chunk(const char* id, const Bytes& body, int64_t size = -1, bool pad = true)
{
    Bytes b;
    tag(b, id);
    put32(b, size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(size));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && (body.size() & 1))
        b.push_back(0);
    return b;
}

inline Bytes riff(const std::vector<Bytes>& chunks)
{
    Bytes b;
    tag(b, "RIFF");
    size_t n = 4;
    for (auto& c : chunks) n += c.size();
    put32(b, static_cast<uint32_t>(n));
    tag(b, "WAVE");
    for (auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
    return b;
}

inline Bytes pcm16(const std::vector<int16_t>& s)
{
    Bytes b;
    for (int16_t v : s) put16(b, static_cast<uint16_t>(v));
    return b;
}

// A plain 16-bit file of interleaved samples.
inline Bytes wav16(const std::vector<int16_t>& interleaved, int channels = 1, uint32_t rate = 44100)
{
    return riff({chunk("fmt ", fmtBody(1, channels, rate, 2 * channels, 16)), chunk("data", pcm16(interleaved))});
}

// Samples of −1…1 as 16-bit codes, rounded and clamped.
inline std::vector<int16_t> codes16(const std::vector<float>& x)
{
    std::vector<int16_t> c;
    c.reserve(x.size());
    for (float v : x)
        c.push_back(static_cast<int16_t>(std::clamp(std::lround(v * 32767.0), -32768L, 32767L)));
    return c;
}

// A plain 16-bit mono file of a sine: `seconds` long, `amplitude` in codes.
inline Bytes tone16(uint32_t rate, double seconds, double hz, double amplitude)
{
    const auto n = static_cast<size_t>(std::lround(rate * seconds));
    std::vector<int16_t> c(n);
    for (size_t i = 0; i < n; ++i)
        c[i] = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
    return wav16(c, 1, rate);
}

inline void save(const std::string& path, const Bytes& b)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// As save, creating the file's folder first; false when any of it failed.
inline bool write(const std::string& path, const Bytes& b)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    f.close();
    return !ec && f.good();
}

inline Bytes load(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

} // namespace wavbytes
