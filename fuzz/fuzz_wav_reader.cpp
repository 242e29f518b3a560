// Feeds arbitrary bytes to the WAV reader as a file: the header walk, the
// frame reader for the first channels, and a full load into a container.

#include "signal/core/MultiCh.h"
#include "signal/core/WFileIn.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One scratch path serves the whole process. It is created once by mkstemp, its descriptor is
// closed, and the process aborts if creation fails.
const std::string& scratchFile()
{
    static const std::string path = [] {
        char name[] = "/tmp/lirra-fuzz-wav-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0)
            std::abort();
        ::close(fd);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = scratchFile();
    // Each input rewrites the whole file.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // Channels 1 to 3 are tried, with channel 2 in raw-sample mode. The first channel that fails
    // to open stops the loop.
    for (int ch = 1; ch <= 3; ++ch) {
        lirra::sig::WavReader r;
        r.SetRawSamples(ch == 2);
        auto fmt = r.Open(path, ch);
        if (!fmt)
            break;
        int16_t buf[1024];
        int64_t total = 0;
        // The request size varies with the running total: 1 frame, then 2, then 4, and so on,
        // never more than the 1024-frame buffer.
        for (int n; (n = r.ReadFrames(buf, 1 + static_cast<int>(total % 1024))) > 0;)
            total += n;
        // Reading more frames than the header announced aborts, which the fuzzer reports.
        if (total > fmt->frames)
            std::abort();
    }

    lirra::sig::TMultiCh channels;
    if (channels.OpenWaveFile(path)) {
        for (int ch = 1; ch <= channels.Get_nchan(); ++ch) {
            lirra::sig::Ref<lirra::sig::IWaveImgR> img;
            channels.GetWaveObj(ch)->GetWaveImgI(img);
            // Samples are pulled 777 at a time until UpdateSamp reports no more.
            while (img->UpdateSamp(777)) {
            }
            if (img->Get_nsamp() > img->Get_msamp())
                std::abort();
        }
    }
    return 0;
}
