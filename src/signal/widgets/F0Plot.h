#pragma once
// Analysis plots placed under a waveform plot: TAnalysisPlot (a wave window
// whose wave object views a channel of a TWavePlot and carries an analyser)
// and TF0Plot (the pitch trace, 0..500 Hz with a grid line every 100 Hz at
// the default yexp 12), with its settings dialog (TF0Dlg).
//
//     auto* f0 = new TF0Plot(form);
//     f0->SetWavePlot(plot);     // views channel 1 (chan 0: the selected one)
//
// Every new recording shown in the waveform plot is then analysed: the pitch
// file of the same name is read when there is one, else the track is
// computed, as far as the display asks, in the plot's update-list turns.
// GUI thread only. The plot does not own the waveform plot; when that goes,
// the analysis plot unbinds itself.

#include "signal/views/F0View.h"
#include "signal/widgets/GenDlg.h"
#include "signal/widgets/QtServices.h"
#include "signal/widgets/WaveFrame.h"
#include "signal/widgets/WavePlot.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>

class QLineEdit;
class QRadioButton;
class QSpinBox;
class QPushButton;
class QLabel;
class QVBoxLayout;

namespace lirra::sig {

class TAnalysisPlot : public TWaveFrame {
    Q_OBJECT
    Q_PROPERTY(QObject* WavePlot READ WavePlotObject WRITE SetWavePlotObject)
    Q_PROPERTY(int chan READ Get_chan WRITE Set_chan)
    Q_PROPERTY(int yexp READ Get_yexp WRITE Set_yexp)
    Q_PROPERTY(QString readout READ Get_readout WRITE Set_readout)
public:
    explicit TAnalysisPlot(QWidget* parent = nullptr);
    ~TAnalysisPlot() override;

    void SetWavePlot(TWavePlot* plot);
    TWavePlot* WavePlot() const { return wave_plot; }
    QObject* WavePlotObject() const { return wave_plot; }
    void SetWavePlotObject(QObject* o) { SetWavePlot(qobject_cast<TWavePlot*>(o)); }
    // 0: the waveform plot's selected channel.
    void Set_chan(int ch);
    int Get_chan() const;
    void Set_yexp(int e) { own_wave->Set_yexp(e); }
    int Get_yexp() const { return own_wave->Get_yexp(); }
    void Set_readout(const QString& r);
    QString Get_readout() const;

    // The settings dialog; the plot is shown afterwards when it views a wave.
    virtual void ShowDlg() = 0;
    bool IsViewing() const { return own_wave->Get_viewed_wave() != nullptr; }
    virtual QString Get_analysis_name() const = 0;
    TWaveObj* AnalyserWave() const { return own_wave.get(); }
    IPoster* Poster() override { return poster; }

signals:
    void OnClose();

protected:
    virtual TGenView* Analyser() const = 0;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

    Ref<TWaveObj> own_wave;

private:
    void BindChannel();
    QPointer<TWavePlot> wave_plot;
    TEventPoster* poster;
    int ch = 0;
    bool l_button_down = false;
};

class TF0Plot final : public TAnalysisPlot {
    Q_OBJECT
public:
    explicit TF0Plot(QWidget* parent = nullptr);
    ~TF0Plot() override;
    void ShowDlg() override;
    QString Get_analysis_name() const override { return QStringLiteral("Pitch trace"); }
    TF0View* View() const { return f0_view.get(); }

protected:
    TGenView* Analyser() const override { return f0_view.get(); }

private:
    Ref<TF0View> f0_view;
};

// A modal plain dialog with OK and Cancel at the bottom.
// The pitch trace dialog: Mark, Zero, Compute; the readout choice; the pitch
// file with Browse, Open and Save; Close pitch; channel and scale.
class TF0Dlg final : public TGenDlg {
    Q_OBJECT
public:
    TF0Dlg(TF0Plot* plot, bool init);

private:
    void Mark() { FileAction(true, [this] { return F0I->MarkF0(); }, QStringLiteral("Mark pitch trace")); }
    void Zero() { FileAction(true, [this] { return F0I->ZeroF0(); }, QStringLiteral("Zero pitch trace")); }
    void Save() { FileAction(true, [this] { return F0I->SaveF0(); }, QStringLiteral("Save pitch trace")); }
    void Compute();
    void Open();
    void Browse();
    void FileAction(bool write, const std::function<bool()>& act, const QString& caption);
    bool ConfirmDiscard(const QString& caption);
    void Restore();

    TF0Plot* plot;
    TF0View* F0I;
    bool init;
    QLineEdit* eFile = nullptr;
    QRadioButton* rbEndpoints = nullptr;
    QRadioButton* rbStats = nullptr;
    QSpinBox* eChannel = nullptr;
    QSpinBox* uScale = nullptr;
    QString old_F0_fname, old_readout;
    int old_chan = 0, old_yexp = 12;
};

} // namespace lirra::sig
