#pragma once
// Radix-2 FFT of real input, single precision, sizes 2^1..2^12.
//
// A real sequence of 2^m points is transformed as a complex sequence of
// 2^(m-1) points (even samples as real parts, odd as imaginary) followed by
// the split step, which gives bins 0..2^(m-1) (0 Hz to Nyquist):
//   X[k] = sum_n x[n] e^(-j 2 pi k n / 2^m).
// Data are kept as separate real and imaginary arrays so that the butterfly
// loops run over contiguous memory. One RealFFT object serves one size; it owns
// its tables and work arrays and is not shared between threads.
//
//   RealFFT fft(10);
//   fft.forward(x.data(), re.data(), im.data());   // x: 1024, re/im: 513

#include <vector>

namespace lirra::sig {

class RealFFT {
public:
    static constexpr int kMaxExp = 12;
    explicit RealFFT(int mexp);
    int exponent() const { return m; }
    int size() const { return n; }
    // x[0..2^m) -> re, im [0..2^(m-1)] (2^(m-1) + 1 bins).
    void forward(const float* x, float* re, float* im);

private:
    void complexForward(float* __restrict re, float* __restrict im) const;
    int m, n, h;                       // exponent, real size, complex size
    std::vector<int> bitrev;           // of the complex size
    std::vector<float> twr, twi;       // per stage, contiguous: stage s holds 2^s twiddles
    std::vector<float> splitr, spliti; // e^(-j 2 pi k / n), k < h
    std::vector<float> wr, wi;         // work
};

} // namespace lirra::sig
