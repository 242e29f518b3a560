#include "signal/analysis/F0Lanes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lirra::sig {

namespace {
// Filter output kept per lane, samples: many frames long, and small, since
// every page of it is first touched (and faulted in) for each track.
constexpr int kWindow = 1 << 15;

// Asks for huge pages over the whole 2 MB pages of [p, p + bytes), not yet
// touched: a long track is faulted in a few hundred times fewer steps (a page
// fault costs tens of microseconds on some virtual machines). A hint only.
void adviseHugePages(void* p, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t(1) << 21;
    const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (e > a) ::madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}
}

TF0Lanes::~TF0Lanes()
{
    {
        std::lock_guard lk(m);
        stop = true;
    }
    cv.notify_all();
    for (auto& w : workers) w.join();
}

void TF0Lanes::Init(double src_ms, double rng, int total_samples, int max_lanes, long long min_lane_samples,
                    long long warm_up_samples)
{
    source_ms = src_ms;
    range = rng;
    total = std::max(total_samples, 0);
    f0_proto.InitF0(source_ms, range);
    cap = f0_proto.OutputCapacity(total);
    dsmp = std::max(f0_proto.Get_dsmp(), 1);
    // The track is allocated by the first join that writes it, on whichever
    // thread runs it, so the lanes start without waiting for its pages.
    track.clear();
    final_out.store(0, std::memory_order_release);
    finished = false;
    t = 0;
    nx = 1;
    written = 0;
    voicing.Init(f0_proto.Get_sample_ms());
    w_mndb = f0_proto.State().mndb;
    w_polarity = 0;
    fixer_on = false;
    fixes = 0;
    src = SampleSource{};
    src.nsamp = 0;
    src.complete = false;
    lanes.clear();
    nlanes = 0;
    if (!Valid()) return;

    // Two lanes a thread by default: a thread slowed by other work then
    // takes fewer of them.
    int k = max_lanes > 0 ? max_lanes : 2 * int(std::max(1u, std::thread::hardware_concurrency()));
    const long long min_lane = min_lane_samples >= 0 ? min_lane_samples
                                                     : std::llround(kMinLaneSeconds * 1000.0 / source_ms);
    const long long warm = warm_up_samples >= 0 ? warm_up_samples : std::llround(kWarmUpSeconds * 1000.0 / source_ms);
    k = int(std::clamp<long long>(total / std::max<long long>(min_lane, 1), 1, k));
    const int h = f0_proto.Get_ncoef() + 1;
    lanes.resize(size_t(k) + 1);   // the last one is the fixer
    nlanes = k;
    // Lane j's filter starts at the restart point nearest below j/k of the
    // recording; the lane before it analyses up to a warm-up beyond that.
    const auto start = [&](int j) { return j == 0 ? 0LL : THPF::RestartPoint((long long)total * j / k); };
    for (int j = 0; j < k; ++j) {
        Lane& ln = lanes[size_t(j)];
        ln.hp_start = start(j);
        // The first frame reads nothing before the filter's first output.
        ln.pos_begin = ln.hp_start == 0 ? 0 : (ln.hp_start + dsmp - 1) / dsmp + h + 1;
        ln.pos_end = j == k - 1 ? LLONG_MAX : (start(j + 1) + warm + dsmp - 1) / dsmp;
        ln.hp.InitWaveImage(source_ms);
        ln.hp.StartAt(ln.hp_start);
        ln.f0 = f0_proto;
        F0State st = f0_proto.State();
        st.ds_pos = ln.pos_begin;
        ln.f0.SetState(st);
        ln.first = ln.produced = ln.hp_start;   // the window is allocated by the lane's first slice
        ln.ndst = ln.pos_begin;
        // Room for the lane's frames at the shortest unvoiced step, so the
        // records are not copied as they grow (untouched room costs nothing).
        const long long pos_last = j == k - 1 ? cap : std::min<long long>(ln.pos_end, cap);
        const int step = std::max((f0_proto.Get_n_ds() - f0_proto.Get_n2()) / 3, 1);
        // Capped: a lane of a very long recording grows (and is trimmed) as it goes.
        ln.recs.reserve(size_t(std::min<long long>(std::max<long long>(pos_last - ln.pos_begin, 0) / step + 64, 1 << 20)));
        // A lane of a long recording holds megabytes of records until it is joined.
        adviseHugePages(ln.recs.data(), ln.recs.capacity() * sizeof(Rec));
    }
    Lane& fx = lanes.back();
    fx.hp.InitWaveImage(source_ms);
    fx.f0 = f0_proto;
    fx.dropped = true;
    fx.dropped_window = true;
}

void TF0Lanes::Publish(const SampleSource& s)
{
    {
        std::lock_guard lk(m);
        src = s;
        if (!Valid()) {
            // No usable set-up for this rate: the track is unvoiced throughout.
            if (s.complete) {
                ensureTrack();
                finished = true;
                final_out.store(cap, std::memory_order_release);
            }
        } else if (s.complete && s.nsamp < total) {
            // The recording ended early: lanes that never got a sample go, the
            // last one left runs to the end.
            total = std::max(s.nsamp, 0);
            int keep = 1;
            while (keep < nlanes && lanes[size_t(keep)].hp_start < total) ++keep;
            for (int j = keep; j < nlanes; ++j) lanes[size_t(j)].dropped = true;
            nlanes = keep;
            Lane& last = lanes[size_t(nlanes - 1)];
            if (!last.dropped && last.pos_end != LLONG_MAX) {
                last.pos_end = LLONG_MAX;
                last.done = last.at_end;
            }
            join();
        }
    }
    cv.notify_all();
}

int TF0Lanes::pick() const
{
    if (finished) return -1;
    for (int j = 0; j < nlanes; ++j) {
        const Lane& ln = lanes[size_t(j)];
        if (ln.busy || ln.done || ln.dropped) continue;
        if (ln.wait_avail >= 0 && src.nsamp <= ln.wait_avail && !(src.complete && !ln.wait_complete)) continue;
        return j;
    }
    const int f = int(lanes.size()) - 1;
    if (fixer_on && f >= 0) {
        const Lane& fx = lanes[size_t(f)];
        if (!fx.busy && !fx.done && !fx.dropped
            && !(fx.wait_avail >= 0 && src.nsamp <= fx.wait_avail && !(src.complete && !fx.wait_complete)))
            return f;
    }
    return -1;
}

void TF0Lanes::runLane(Lane& ln, const SampleSource& ss, long long pos_end, int budget, std::vector<Rec>& out,
                       bool& fin, bool& at_end, bool& starved)
{
    fin = at_end = starved = false;
    if (ln.win.empty()) ln.win.resize(size_t(kWindow));   // on the lane's own thread
    const long long target = budget > 0 ? ln.produced + budget : LLONG_MAX;
    const long long limit = ss.complete ? ss.nsamp : total;
    for (;;) {
        SampleSource hs;
        hs.values = ln.win.data();
        hs.first = ln.first;
        hs.nsamp = int(ln.produced);
        hs.complete = ss.complete && ln.produced >= ss.nsamp;
        hs.sample_ms = source_ms;
        hs.range = range;   // the filter output is in physical units
        F0Frame fr;
        F0State st;
        while (ln.f0.State().ds_pos < pos_end && ln.f0.NextFrame(hs, fr, st)) {
            out.push_back({st, ln.ndst, fr});
            ln.ndst = TF0ACF::WriteFrame(nullptr, cap, ln.ndst, st.ds_pos, st.ncor, fr, st.ds_pos + fr.step);
        }
        if (ln.f0.State().ds_pos >= pos_end) {
            fin = true;
            return;
        }
        if (hs.complete) {
            fin = at_end = true;
            return;
        }
        if (ln.produced >= target) return;
        if (ln.produced - ln.first >= kWindow) {
            // Slide the window: keep what the tracker may still read.
            const long long keep = std::clamp<long long>(ln.f0.Get_read_from(), ln.first, ln.produced);
            const long long shift = keep - ln.first;
            if (shift <= 0) return;   // cannot happen: a frame is far shorter than the window
            std::memmove(ln.win.data(), ln.win.data() + shift, size_t(ln.produced - keep) * sizeof(float));
            ln.first = keep;
        }
        const long long want = std::min({ln.first + kWindow, target, limit});
        const long long before = ln.produced;
        ln.produced = ln.hp.Apply(ss, ln.win.data(), int(want), ln.first);
        if (ln.produced <= before) {
            starved = true;
            return;
        }
    }
}

bool TF0Lanes::Advance(int budget)
{
    std::unique_lock lk(m);
    const int j = pick();
    if (j < 0) return false;
    Lane& ln = lanes[size_t(j)];
    ln.busy = true;
    // The fixer stops as soon as it meets the lane it stands in for: small slices.
    if (j == int(lanes.size()) - 1) budget = budget > 0 ? std::min(budget, kFixerSlice) : kFixerSlice;
    const SampleSource ss = src;
    const long long pe = ln.pos_end;
    lk.unlock();

    std::vector<Rec>& out = ln.pending;
    out.clear();
    bool fin = false, at_end = false, starved = false;
    runLane(ln, ss, pe, budget, out, fin, at_end, starved);

    lk.lock();
    ln.busy = false;
    ln.recs.insert(ln.recs.end(), out.begin(), out.end());
    ln.at_end = at_end;
    // A lane told to go further while it ran is not done.
    ln.done = at_end || (fin && ln.pos_end <= pe);
    if (starved) {
        ln.wait_avail = ss.nsamp;
        ln.wait_complete = ss.complete;
    } else {
        ln.wait_avail = -1;
    }
    join();
    lk.unlock();
    cv.notify_all();
    return true;
}

bool TF0Lanes::judgedAlike(const Rec& r, double& mndb, int& polarity) const
{
    // Re-judge the frame from the floor and vote of the one pass: a lane that
    // joined it with another floor or vote gives the same frame only when the
    // candidate test and the epoch's polarity come out the same.
    double m = mndb;
    const double minpk = TF0ACF::FollowLevel(m, r.fr.energy, std::pow(10.0, m / 20.0));
    if ((f0_proto.Candidate(minpk, r.fr.peak_cor, r.fr.peak_rest, r.fr.zcr) && !r.fr.hum) != r.fr.candidate)
        return false;
    if (r.fr.vote != 0 && !r.fr.epoch_either && (polarity + r.fr.vote > 0) != (r.st.polarity + r.fr.vote > 0))
        return false;
    mndb = m;
    polarity += r.fr.vote;
    return true;
}

bool TF0Lanes::writeRec(const Rec& r)
{
    if (!judgedAlike(r, w_mndb, w_polarity)) return false;
    ensureTrack();
    voicing.Add(r.st.ds_pos, r.st.ncor, r.fr, r.st.ds_pos + r.fr.step);
    return true;
}

void TF0Lanes::PrepareTrack()
{
    std::lock_guard lk(m);
    ensureTrack();
}

void TF0Lanes::ensureTrack()
{
    const size_t n = size_t(std::max(cap, 0));
    if (track.size() == n) return;
    if (track.capacity() < n) {
        std::vector<std::int16_t>().swap(track);
        track.reserve(n);
        adviseHugePages(track.data(), n * sizeof(std::int16_t));
    }
    track.assign(n, F0Track::kUnvoiced);
}

bool TF0Lanes::startFixer(const Rec& r)
{
    Lane& fx = lanes.back();
    if (fx.busy) return false;   // its last slice is still running: again after it
    F0State st = r.st;
    st.mndb = w_mndb;
    st.polarity = w_polarity;
    fx.f0.SetState(st);
    const long long read_from = fx.f0.Get_read_from();
    if (!(fx.first <= read_from && read_from <= fx.produced) || fx.dropped_window) {
        // Restart the filter before the frame (its window does not reach it).
        fx.hp.InitWaveImage(source_ms);
        fx.hp_start = THPF::RestartPoint(std::max<long long>(read_from, 0));
        fx.hp.StartAt(fx.hp_start);
        fx.first = fx.produced = fx.hp_start;
        fx.dropped_window = false;
    }
    fx.pos_begin = r.st.ds_pos;
    fx.pos_end = lanes[size_t(t)].pos_end;
    fx.ndst = r.ndst;
    fx.recs.clear();
    fx.scan = 0;
    fx.done = fx.dropped = fx.at_end = false;
    fx.wait_avail = -1;
    fixer_on = true;
    ++fixes;
    // The fixer is the one pass now; the lane it replaces is the next to meet.
    nx = t;
    t = int(lanes.size()) - 1;
    written = 0;
    return true;
}

// Writes lane t's records up to `end`; answers 0 when done, 1 when the fixer
// took over (lane t changed), 2 when the fixer is still busy (try later).
int TF0Lanes::writeUpTo(size_t end)
{
    const Lane& L = lanes[size_t(t)];
    for (; written < end; ++written)
        if (!writeRec(L.recs[written])) return startFixer(L.recs[written]) ? 1 : 2;
    return 0;
}

void TF0Lanes::join()
{
    const int fixer = int(lanes.size()) - 1;
    while (!finished) {
        Lane& L = lanes[size_t(t)];
        if (nx >= nlanes || L.at_end) {
            // The last range, or the recording ended within this lane: L's
            // frames are all that follow.
            const int e = writeUpTo(L.recs.size());
            if (e == 1) continue;
            if (e == 2) break;
            if (nx >= nlanes) {
                // No lane is left to meet, so written records are read no more:
                // one lane streaming a long recording would otherwise keep them all.
                L.trimmed += (long long)L.recs.size();
                L.recs.clear();
                written = L.scan = 0;
            }
            if (L.done) {
                for (int j = nx; j < nlanes; ++j) lanes[size_t(j)].dropped = true;
                ensureTrack();
                finished = true;
            }
            break;
        }
        Lane& R = lanes[size_t(nx)];
        // Look for the first frame of L that R analysed at the same position
        // with the same correlation length, previous period and output (the
        // fixer not at its own first frame: R's frame there was judged wrong).
        bool met = false, again = false, blocked = false;
        size_t k = 0;
        // Only frames of the one pass can meet: none before the switch to L.
        L.scan = std::max(L.scan, written);
        while (L.scan < L.recs.size()) {
            // Frames before the scan point are the one pass's.
            const int e = writeUpTo(L.scan);
            if (e != 0) {
                (e == 1 ? again : blocked) = true;
                break;
            }
            const Rec& a = L.recs[L.scan];
            if (a.st.ds_pos < R.pos_begin || (t == fixer && a.st.ds_pos <= L.pos_begin)) {
                ++L.scan;
                continue;
            }
            if (R.recs.empty() || a.st.ds_pos > R.recs.back().st.ds_pos) break;   // R is not there yet
            const auto it = std::lower_bound(R.recs.begin(), R.recs.end(), a.st.ds_pos,
                                             [](const Rec& r, long long p) { return r.st.ds_pos < p; });
            if (it != R.recs.end() && it->st.ds_pos == a.st.ds_pos && it->st.ncor == a.st.ncor
                && it->st.last_ppd == a.st.last_ppd && it->ndst == a.ndst) {
                // Meet only where R's next frames are judged alike from the
                // one pass's floor and vote (else the next frame or so would
                // need the fixer again).
                const size_t k0 = size_t(it - R.recs.begin());
                const size_t look = std::min(R.recs.size(), k0 + kMeetLookahead);
                if (look < k0 + kMeetLookahead && !(R.done || R.dropped)) break;   // R is not far enough yet
                double m = w_mndb;
                int p = w_polarity;
                size_t i = k0;
                while (i < look && judgedAlike(R.recs[i], m, p)) ++i;
                if (i == look) {
                    met = true;
                    k = k0;
                    break;
                }
            }
            ++L.scan;
        }
        if (again) continue;
        if (blocked) break;
        if (!met) {
            const int e = writeUpTo(L.scan);
            if (e == 1) continue;
            if (e == 2) break;
        }
        if (met) {
            // From here on R's frames are the one pass's, as far as writeRec
            // judges them alike from the pass's own floor and vote.
            L.dropped = true;
            if (t == fixer) fixer_on = false;
            t = nx++;
            written = k;
            continue;
        }
        if (!L.done) break;
        const bool r_over = R.done || R.dropped;
        // Scanning stopped on a frame R has not reached (yet, or ever).
        const bool r_behind = L.scan < L.recs.size();
        if (r_behind && !r_over) break;   // R will get there: wait for it
        if (r_behind || R.recs.empty() || L.pos_end >= R.pos_end) {
            // L went past everything R analysed: L is the one pass over R's range.
            R.dropped = true;
            L.pos_end = R.pos_end;
            L.done = false;
            ++nx;
            continue;
        }
        // R is ahead and the two have not met: L goes on over R's range,
        // meeting it on the way.
        L.pos_end = R.pos_end;
        L.done = false;
        break;
    }
    // The final stage decides the frames written as far as it can (all of
    // them once the pass is finished).
    if (!track.empty()) voicing.Emit(track.data(), cap, finished);
    const long long fin = finished ? cap : voicing.Final();
    if (fin > final_out.load(std::memory_order_relaxed)) final_out.store(int(fin), std::memory_order_release);
}

void TF0Lanes::workerLoop(int budget)
{
    for (;;) {
        {
            std::unique_lock lk(m);
            cv.wait(lk, [&] { return stop || finished || pick() >= 0; });
            if (stop || finished) return;
        }
        Advance(budget);
    }
}

void TF0Lanes::StartWorkers(int n, int budget)
{
    for (int i = 0; i < n; ++i) workers.emplace_back([this, budget] { workerLoop(budget); });
}

void TF0Lanes::WaitForProgress(int timeout_ms)
{
    std::unique_lock lk(m);
    if (finished) return;
    cv.wait_for(lk, std::chrono::milliseconds(timeout_ms));
}

long long TF0Lanes::FramesAnalysed() const
{
    std::lock_guard lk(m);
    long long n = 0;
    for (const Lane& ln : lanes) n += (long long)ln.recs.size() + ln.trimmed;
    return n;
}

int TF0Lanes::Fixes() const
{
    std::lock_guard lk(m);
    return fixes;
}

} // namespace lirra::sig
