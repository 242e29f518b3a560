#pragma once
// IFormantSource: formant queries of analysers that need formants (the
// time-frequency pane answers them for its waveform plot). Time in ms, kHz out.

namespace lirra::sig {

class IFormantSource {
public:
    virtual ~IFormantSource() = default;
    virtual bool GetFormants(double time, float& F1, float& F2, float& F3) = 0;
};

} // namespace lirra::sig
