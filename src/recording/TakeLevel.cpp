/*
 * Measures how loud a take is, using the 15-bit codes that wave images hold. measureTake pulls
 * each channel's image to its end and feeds it in blocks of 8192 codes to measureCodes.
 * measureCodes adds the peak magnitude, the count of clipped codes and the sample count to a
 * single TakeLevel. peakDbfs and takeLevelText then turn that level into the status-bar line.
 */
#include "recording/TakeLevel.h"

#include "signal/core/WaveImg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace lirra::recording {

bool isClippedCode(int code)
{
    // The range is lopsided to match full scale: 16383 and -16384 count as clipped, but 16382 and
    // -16383 do not.
    return code >= kFullScaleCode - 1 || code <= -kFullScaleCode;
}

double TakeLevel::peakDbfs() const
{
    // peakCode stays 0 only when every code is zero; this avoids log10(0).
    if (peakCode <= 0)
        return -std::numeric_limits<double>::infinity();
    // For example, peakCode 8192 gives 20·log10(0.5), about -6.02 dBFS.
    return 20.0 * std::log10(static_cast<double>(peakCode) / kFullScaleCode);
}

void measureCodes(std::span<const int16_t> codes, TakeLevel& level)
{
    for (const int16_t c : codes) {
        // The code is widened to int before abs, so a most-negative 16-bit code gives its positive
        // magnitude instead of overflowing.
        const int m = std::abs(static_cast<int>(c));
        if (m > level.peakCode)
            level.peakCode = m;
        if (isClippedCode(c))
            ++level.clippedSamples;
    }
    // The count is added across every channel, clipped codes included.
    level.samples += static_cast<int64_t>(codes.size());
}

TakeLevel measureTake(sig::IMultiWaveObj* waves)
{
    TakeLevel level;
    if (!waves)
        return level;
    std::vector<int16_t> block(8192);
    // Channels are numbered from 1. The first missing channel ends the loop, while a channel that
    // has no image is only skipped.
    for (int ch = 1; ch <= sig::IMultiWaveObj::kMaxChannels; ++ch) {
        sig::Ref<sig::IWaveObj> w = waves->GetWaveObj(ch);
        if (!w)
            break;
        sig::Ref<sig::IWaveImgR> img;
        if (!w->GetWaveImgI(img) || !img)
            continue;
        // A file's image is read only as far as it is pulled: pull it all.
        const int m = img->Get_msamp();
        // The loop stops when UpdateSamp fails or adds nothing, so a stalled image cannot hang it;
        // n may then stay below msamp.
        while (img->Get_nsamp() < m) {
            const int before = img->Get_nsamp();
            if (!img->UpdateSamp(m - before) || img->Get_nsamp() == before)
                break;
        }
        const int n = img->Get_nsamp();
        for (int i = 0; i < n; i += static_cast<int>(block.size())) {
            // The last block is short. For example, n = 10000 reads 8192 codes, then 1808.
            const int k = std::min(static_cast<int>(block.size()), n - i);
            img->GetSmallintLst(block.data(), 1, i, k);
            measureCodes(std::span<const int16_t>(block.data(), static_cast<size_t>(k)), level);
        }
    }
    return level;
}

QString takeLevelText(const TakeLevel& level)
{
    if (level.silent())
        return QStringLiteral("录音无声（全为零），不会保存");
    // One decimal; a peak a hair below full scale reads 0.0, not -0.0.
    const double db = level.peakDbfs() > -0.05 ? 0.0 : level.peakDbfs();
    QString text = QStringLiteral("录音电平：峰值 %1 dBFS，").arg(db, 0, 'f', 1);
    // A clipped take gets the redo message with the count, whatever its peak reads.
    if (level.clipped())
        return text + QStringLiteral("已削波（%1 个采样点满幅），请重录").arg(level.clippedSamples);
    return text + QStringLiteral("未削波");
}

} // namespace lirra::recording
