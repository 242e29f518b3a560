/*
 * Converts between F0 tracks and pitch-file text, and saves and re-reads that text as a track.
 * FormatPitchFile writes one line per run of equal codes and ParsePitchFile reads such lines back.
 * TGetF0 parses a whole file once, then hands out samples in chunks through UpdateSamp, reading
 * lines lazily as the output reaches each line's start. TSetF0 backs MarkF0 and ZeroF0, which
 * replace a converted cursor span. NewF0Fname derives a pitch-file name from wave and pitch paths,
 * and FindFileNoCase finds an existing file ignoring case in its last component.
 */
#include "signal/analysis/PitchFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>


#include "signal/analysis/F0ACF.h"
#include "signal/core/SaveFile.h"

namespace fs = std::filesystem;

namespace lirra::sig {

namespace {

void appendFixed3(std::string& out, double v)
{
    char buf[64];
    // to_chars ignores the process locale, so the decimal point is always '.'.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    out.append(buf, r.ptr);
}

bool parseDouble(const char*& p, const char* end, double& v)
{
    while (p < end && (*p == ' ')) ++p;
    // A leading '+' is skipped first because from_chars does not accept one; p moves only when a
    // finite number was read.
    if (p < end && *p == '+') ++p;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    p = r.ptr;
    return true;
}

bool equalNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
                  return std::tolower(x) == std::tolower(y);
              });
}

} // namespace

std::string FormatPitchFile(const std::int16_t* track, int n, double sample_ms)
{
    std::string out;
    if (n <= 0 || !(sample_ms > 0.0)) return out;
    int run = 0;
    // The loop runs to i == n so the last run is flushed too. For codes {a, a, b} at 10 ms it
    // writes "0.000" with a's Hz, then "20.000" with b's Hz.
    for (int i = 1; i <= n; ++i) {
        if (i < n && track[i] == track[run]) continue;
        appendFixed3(out, run * sample_ms);
        out += '\t';
        appendFixed3(out, F0Track::toHz(track[run]));
        out += "\r\n";
        run = i;
    }
    return out;
}

std::vector<PitchLine> ParsePitchFile(const std::string& text)
{
    std::vector<PitchLine> lines;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* eol = std::find(p, end, '\n');
        const char* le = eol;
        if (le > p && le[-1] == '\r') --le;
        if (le == p) break;   // an empty line ends the file
        PitchLine l;
        const char* q = p;
        if (!parseDouble(q, le, l.ms)) break;
        while (q < le && (*q == '\t' || *q == ' ')) ++q;
        if (!parseDouble(q, le, l.hz)) break;   // the rest of the line is skipped
        lines.push_back(l);
        // Moves past the LF, or to the end when the last line has none.
        p = eol < end ? eol + 1 : end;
    }
    return lines;
}

Result<void> SaveF0(const std::string& path, const std::int16_t* track, int n, double sample_ms)
{
    if (n <= 0 || !(sample_ms > 0.0)) return {};
    const std::string failure = "Unable to write " + path;
    const std::string text = FormatPitchFile(track, n, sample_ms);
    if (!SaveFile(path, text))
        return fail(failure);
    return {};
}

TGetF0::TGetF0(const std::string& fname, int recording_msamp, double recording_ms)
{
    msmp = std::max(recording_msamp / 4, 0);
    s_ms = recording_ms * 4.0;
    std::ifstream in(fname, std::ios::binary);
    if (!in) return;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return;
    lines = ParsePitchFile(ss.str());
    file_open = true;
    // Loads the first line as the pending change while pi is still 0, so samples before the first
    // line's time come out unvoiced.
    readLine();
}

// Reads the next line: its value starts at the index of its time (never before
// the present change index, never past the end); after the last line nothing
// changes any more.
void TGetF0::readLine()
{
    // With no line left, the current value is held and the change index goes to msmp, so
    // UpdateSamp never calls readLine again.
    if (next_line >= lines.size() || !(s_ms > 0.0)) {
        pf = pi;
        nsrc = msmp;
        return;
    }
    const PitchLine& l = lines[next_line++];
    pf = l.hz;
    const double idx = std::trunc(l.ms / s_ms);
    // The index is clamped into [nsrc, msmp] so change points never go backwards. With s_ms = 4
    // and a line at 10 ms, the index is trunc(2.5) = 2.
    nsrc = std::clamp<long long>(idx >= double(msmp) ? msmp : (long long)std::max(idx, 0.0), nsrc, msmp);
}

bool TGetF0::UpdateSamp(std::vector<std::int16_t>& dst, int count)
{
    if (!file_open) return false;
    // A negative count is treated as 0, and the output never passes msmp.
    const int lim = int(std::min<long long>((long long)ndst + std::max(count, 0), msmp));
    // Appended after what dst holds, whatever the caller kept of earlier calls.
    const size_t base = dst.size();
    const int from = ndst;
    dst.resize(base + size_t(std::max(lim - ndst, 0)));
    while (ndst < lim) {
        // Reaching the pending change makes its value current and reads the next line. Lines that
        // map to the same index are consumed in turn, so only the last of them takes effect.
        while (ndst >= nsrc && nsrc < msmp) {
            pi = pf;
            readLine();
        }
        // Fills up to the next change or to lim, whichever comes first.
        const int stop = int(std::min<long long>(nsrc, lim));
        const std::int16_t code = F0Track::toCode(pi);
        for (; ndst < stop; ++ndst) dst[base + size_t(ndst - from)] = code;
    }
    return ndst < msmp;
}

int TSetF0::Apply(const std::int16_t* src, int nsrc, std::int16_t* dst)
{
    const std::int16_t code = F0Track::toCode(F0_val);
    // ndst persists between calls, so each call continues where the last stopped. The span is
    // inclusive at both ends.
    for (; ndst < nsrc; ++ndst) dst[ndst] = (ndst >= isamp && ndst <= fsamp) ? code : src[ndst];
    return ndst;
}

namespace {
bool setSpan(std::vector<std::int16_t>& track, double track_ms, int icur, int fcur, double primary_ms,
             double hz)
{
    if (track.empty() || !(track_ms > 0.0) || !(primary_ms > 0.0) || icur > fcur) return false;
    const double ratio = primary_ms / track_ms;
    // Cursor positions are scaled to track indices. With primary_ms 0.1 and track_ms 4, the ratio
    // is 0.025 and cursor 400 maps to index 10.
    const long long i = (long long)std::nearbyint(icur * ratio);
    const long long f = (long long)std::nearbyint(fcur * ratio);
    const long long lo = std::max<long long>(i, 0);
    const long long hi = std::min<long long>(f, (long long)track.size() - 1);
    // A span lying wholly outside the track changes nothing.
    if (lo > hi) return false;
    std::vector<std::int16_t> out(track.size());
    TSetF0 set(int(lo), int(hi), hz);
    set.Apply(track.data(), int(track.size()), out.data());
    track.swap(out);
    return true;
}
} // namespace

bool MarkF0(std::vector<std::int16_t>& track, double track_ms, int icur, int fcur, double primary_ms)
{
    if (icur >= fcur || !(primary_ms > 0.0)) return false;
    // The selection is one period in ms. For icur 100, fcur 180 and primary_ms 0.1, that is 8 ms,
    // giving 125 Hz.
    return setSpan(track, track_ms, icur, fcur, primary_ms, 1000.0 / ((fcur - icur) * primary_ms));
}

bool ZeroF0(std::vector<std::int16_t>& track, double track_ms, int icur, int fcur, double primary_ms)
{
    return setSpan(track, track_ms, icur, fcur, primary_ms, 0.0);
}

std::string NewF0Fname(const std::string& W, const std::string& W0, const std::string& F)
{
    if (W.empty()) return "Wevo.f0";
    const fs::path w(W);
    // Without a pitch file name, the wave's path gets the extension .f0.
    if (F.empty()) return fs::path(w).replace_extension(".f0").string();
    const fs::path f(F), w0(W0);
    const fs::path ext = f.extension();
    const fs::path wname = fs::path(w.filename()).replace_extension(ext);
    if (w.parent_path() == w0.parent_path()) {
        const fs::path fdir = f.parent_path();
        // When the new wave sits in the old wave's folder but the pitch file lies elsewhere, a
        // folder beside the pitch file's folder that is named like the wave's folder is preferred.
        if (fdir.filename() != w0.parent_path().filename()) {
            const fs::path sibling = fdir.parent_path() / w.parent_path().filename();
            std::error_code ec;
            if (!w.parent_path().filename().empty() && fs::is_directory(sibling, ec))
                return (sibling / wname).string();
        }
        return fs::path(w).replace_extension(ext).string();
    }
    // A wave from another folder gets its pitch file in the current pitch file's folder.
    return (f.parent_path() / wname).string();
}

std::string FindFileNoCase(const std::string& path)
{
    std::error_code ec;
    const fs::path p(path);
    // The error_code overloads keep filesystem errors from throwing; an error reads as "not
    // found".
    if (fs::exists(p, ec)) return path;
    fs::path dir = p.parent_path();
    const fs::path base = dir.empty() ? fs::path(".") : dir;
    const std::string want = p.filename().string();
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The first match in directory order wins. The folder part keeps the spelling given, and
        // is empty when the path had none.
        if (equalNoCase(name, want)) return (dir / name).string();
    }
    return {};
}

} // namespace lirra::sig
