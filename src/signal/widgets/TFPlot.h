#pragma once
// The time-frequency plot placed on a form between a waveform plot and its F0
// plot: a sunken frame drawing a TTFView (the wideband spectrogram of the
// waveform plot's selected channel), with the popup menu "TimeFreq" / "Scale
// up" / "Scale down" and the settings dialog TTFDlg.
//
//     auto* tf = new TTFPlot(form);
//     tf->Set_bw(300); tf->Set_dB_range(64);   // any order, before or after
//     tf->SetWavePlot(plot);
//
// GUI thread only. The plot does not own the waveform plot; when that goes,
// the plot stops viewing.

#include "signal/views/F0View.h"
#include "signal/widgets/TFView.h"
#include "signal/widgets/WavePlot.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QLabel;

namespace lirra::sig {

class TTFPlot final : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QObject* WavePlot READ WavePlotObject WRITE SetWavePlotObject)
    Q_PROPERTY(float bw READ Get_bw WRITE Set_bw)
    Q_PROPERTY(int dB_floor READ Get_dB_floor WRITE Set_dB_floor)
    Q_PROPERTY(int dB_range READ Get_dB_range WRITE Set_dB_range)
    Q_PROPERTY(int FFTexp READ Get_FFTexp WRITE Set_FFTexp)
    Q_PROPERTY(int ncoef READ Get_ncoef WRITE Set_ncoef)
    Q_PROPERTY(bool Preem READ Get_Preem WRITE Set_Preem)
    Q_PROPERTY(bool LPC READ Get_LPC WRITE Set_LPC)
    Q_PROPERTY(bool Readout READ Get_Readout WRITE Set_Readout)
public:
    explicit TTFPlot(QWidget* parent = nullptr);
    ~TTFPlot() override;

    void SetWavePlot(TWavePlot* plot);
    TWavePlot* WavePlot() const { return wave_plot; }
    QObject* WavePlotObject() const { return wave_plot; }
    void SetWavePlotObject(QObject* o) { SetWavePlot(qobject_cast<TWavePlot*>(o)); }

    void Set_bw(float hz) { view.Set_BW(hz); }
    float Get_bw() const { return view.Get_BW(); }
    void Set_dB_floor(int dB) { view.Set_dB_floor(static_cast<float>(dB)); }
    int Get_dB_floor() const { return static_cast<int>(view.Get_dB_floor()); }
    void Set_dB_range(int dB) { view.Set_dB_range(static_cast<float>(dB)); }
    int Get_dB_range() const { return view.Get_dB_range(); }
    void Set_FFTexp(int m) { view.Set_FFT_exp(m); }
    int Get_FFTexp() const { return view.Get_FFT_exp(); }
    void Set_ncoef(int n) { view.Set_ncoef(n); }
    int Get_ncoef() const { return view.Get_ncoef(); }
    void Set_Preem(bool on) { view.Set_preem(on); }
    bool Get_Preem() const { return view.Get_preem(); }
    void Set_LPC(bool on);
    bool Get_LPC() const { return view.Get_LPC(); }
    void Set_Readout(bool on) { view.Set_readout(on); }
    bool Get_Readout() const { return view.Get_readout(); }

    // Questions and messages of the plot and its dialog (a scripted answerer
    // in tests); the message boxes by default.
    void SetAsk(AskFn fn) { ask = std::move(fn); }
    AskAnswer Ask(const QString& text, const QString& caption, AskButtons b);

    // Views channel ch of the waveform plot (0: the selected channel).
    void ViewChannel(int ch);
    int ViewedChannel() const;
    void ShowDlg();
    bool IsViewing() const { return view.IsViewing(); }
    TTFView& View() { return view; }

signals:
    void OnClose();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int ClientX(const QMouseEvent* e) const;
    bool Editing() const;
    TTFView view;
    AskFn ask;
    QPointer<TWavePlot> wave_plot;
    bool l_button_down = false;
};

// The settings dialog: bandwidth, pre-emphasis, frequency range, floor,
// dynamic range, channel; the formant group (LPC, smoothing, tracking, the
// cursor mode, computing, the readout, the displayed formant, the order and
// the formant file); OK, Cancel, Apply and "Close TF".
class TTFDlg final : public QDialog {
    Q_OBJECT
public:
    TTFDlg(TTFPlot* plot, const QString& caption);

    // The formant actions as the buttons run them (checks and questions
    // through the plot's Ask).
    void Compute();
    void Open();
    void Save();
    void Smooth(bool track);
    void Browse();

private:
    void ApplyBW();
    void ShowRange();
    void Restore();
    bool WriteChecks(const QString& caption);
    void EnableFormants();

    TTFPlot* plot;
    QLineEdit* eBW = nullptr;
    QCheckBox* PreemSelect = nullptr;
    QLabel* ekHzRange = nullptr;
    QSpinBox* udFFTExp = nullptr;
    QSpinBox* uddBFloor = nullptr;
    QSpinBox* uddBRange = nullptr;
    QSpinBox* eChannel = nullptr;
    QCheckBox* cbClose = nullptr;
    int FFTExp = 10, dBFloor = -72, dBRange = 48, chan = 0;
    float bw = 300.0f;
    bool preem = true;
    // Formants.
    QCheckBox* cbLPC = nullptr;
    QCheckBox* cbEndpoints = nullptr;
    QComboBox* cbCursor = nullptr;
    QComboBox* cbFormant = nullptr;
    QSpinBox* udNcoef = nullptr;
    QLineEdit* eFile = nullptr;
    QList<QWidget*> formantWidgets;
    int ncoef = kDefaultFormantOrder, formant = 0;
    bool readout = false;
    QString fname;
};

} // namespace lirra::sig
