#pragma once
// Pitch files and the editing filters of an F0 track (codes as in F0Track).
//
// A pitch file is plain text, one line per run of equal values: the run's
// start in ms from the start of the track with 3 decimals, a tab, the value in
// Hz with 3 decimals (0 = unvoiced); lines in time order, CRLF line ends as the
// program has always written them. Reading accepts LF or CRLF; a malformed line
// ends the file. Numbers are written and read in the C locale whatever the
// process locale is.
//
// TGetF0 turns a pitch file back into a track: a quarter of the recording's
// samples at four times its sample period, 0 before the first line, the last
// line's value held to the end. TSetF0 copies a track replacing one stretch.

#include "common/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lirra::sig {

struct PitchLine {
    double ms = 0.0;
    double hz = 0.0;
};

// The text of a pitch file for track[0..n) of sample period sample_ms.
std::string FormatPitchFile(const std::int16_t* track, int n, double sample_ms);

// Parses pitch file text; stops at the first malformed line.
std::vector<PitchLine> ParsePitchFile(const std::string& text);

// Writes the pitch file through SaveFile (signal/core/SaveFile.h): a temporary
// file renamed over the target, a target that is not a regular file refused,
// every write, the sync and the close checked. A track without
// samples or with a non-positive period writes nothing and succeeds. Failure:
// "Unable to write " + path, and the target is left as it was.
Result<void> SaveF0(const std::string& path, const std::int16_t* track, int n, double sample_ms);

// Produces a track from a pitch file (the pipe of a loaded pitch file).
class TGetF0 {
public:
    // recording_msamp and recording_ms describe the recording the file belongs to.
    TGetF0(const std::string& fname, int recording_msamp, double recording_ms);
    bool FileOpen() const { return file_open; }
    int Get_msamp() const { return msmp; }
    double Get_sample_ms() const { return s_ms; }
    int Get_nsamp() const { return ndst; }
    // Appends up to count further samples to dst; false once the track is complete.
    bool UpdateSamp(std::vector<std::int16_t>& dst, int count);

private:
    void readLine();
    bool file_open = false;
    std::vector<PitchLine> lines;
    size_t next_line = 0;
    int msmp = 0;          // track length
    double s_ms = 0.0;     // track sample period
    int ndst = 0;          // samples produced
    long long nsrc = 0;    // index where the value read last starts
    double pf = 0.0;       // value read last
    double pi = 0.0;       // value being written
};

// Copies a track, replacing samples isamp..fsamp (inclusive) with F0_val Hz.
class TSetF0 {
public:
    TSetF0(int isamp, int fsamp, double F0_val) : isamp(isamp), fsamp(fsamp), F0_val(F0_val) {}
    // Copies src[ndst..nsrc) to dst; answers the new output count.
    int Apply(const std::int16_t* src, int nsrc, std::int16_t* dst);

private:
    int isamp, fsamp;
    double F0_val;
    int ndst = 0;
};

// Hand corrections in place (cursor positions in primary samples, converted
// with primary_ms / track_ms and rounded). Mark sets the selection, taken as
// one period, to 1000 / ((fcur - icur) * primary_ms) Hz and does nothing when
// icur >= fcur; Zero sets it to 0 and does nothing when icur > fcur. Answers
// whether the track changed.
bool MarkF0(std::vector<std::int16_t>& track, double track_ms, int icur, int fcur, double primary_ms);
bool ZeroF0(std::vector<std::int16_t>& track, double track_ms, int icur, int fcur, double primary_ms);

// The pitch file name for wave file W, given the wave analysed before (W0)
// and the current pitch file name F. Unlike the program's Windows ancestor the
// result keeps the case of folder and stem: an upper-cased path names another
// file on Linux. Extensions are compared without case.
std::string NewF0Fname(const std::string& W, const std::string& W0, const std::string& F);

// The existing file that path names when case is ignored in its last
// component (path itself when it exists); empty when there is none.
std::string FindFileNoCase(const std::string& path);

} // namespace lirra::sig
