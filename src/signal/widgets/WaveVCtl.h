#pragma once
// The two placeable controls of a waveform plot, at their default sizes:
// TWaveZoom (180 x 22) and TWaveScroll (250 x 22). Bind with SetWavePlot.

#include "signal/widgets/WaveCtl.h"

namespace lirra::sig {

class TWaveZoom final : public TZoomCtl {
    Q_OBJECT
public:
    explicit TWaveZoom(QWidget* parent = nullptr) : TZoomCtl(parent) { resize(180, 22); }
    QSize sizeHint() const override { return {180, 22}; }
};

class TWaveScroll final : public TWaveScrollCtl {
    Q_OBJECT
public:
    explicit TWaveScroll(QWidget* parent = nullptr) : TWaveScrollCtl(parent) { resize(250, 22); }
    QSize sizeHint() const override { return {250, 22}; }
};

} // namespace lirra::sig
