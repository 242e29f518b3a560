/*
 * Hosts a TTFView in a sunken frame. The view's invalidate, scroll and ask_save callbacks are
 * wired to Qt repaints, scrolling and message boxes. Paint and resize events are passed to the
 * view in content-rectangle coordinates, and mouse events either edit a formant or move the
 * waveform cursors. The settings dialog records the plot's settings when it opens and pushes each
 * control change straight to the plot; on reject, Restore writes the recorded values back. The
 * formant file actions check the file name and ask before discarding edited formants.
 */
#include "signal/widgets/TFPlot.h"

#include "signal/widgets/AnalysisFileCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lirra::sig {

TTFPlot::TTFPlot(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 100);
    // The view reports columns relative to the content rectangle; they are shifted to widget
    // coordinates and cover the full content height.
    view.invalidate = [this](int x0, int x1) {
        const QRect cr = contentsRect();
        update(QRect(cr.left() + x0, cr.top(), x1 - x0, cr.height()));
    };
    // A new image while the formants are edited: offer to save them first.
    view.ask_save = [this](const std::string& name) {
        return Ask(QStringLiteral("Save ") + QString::fromStdString(name) + QStringLiteral("?"), QStringLiteral("Formants"),
                   AskButtons::YesNoCancel) == AskAnswer::Yes;
    };
    view.scroll = [this](int sx) {
        const QRect cr = contentsRect();
        // Only the columns the engine draws (at most Get_mx) are scrolled, so the grey area to the
        // right of them is not shifted.
        scroll(sx, 0, QRect(cr.topLeft(), QSize(std::min(cr.width(), view.Engine().Get_mx()), cr.height())));
    };
}

void TTFPlot::Set_LPC(bool on)
{
    view.Set_LPC(on);
}

AskAnswer TTFPlot::Ask(const QString& text, const QString& caption, AskButtons b)
{
    // A scripted answerer, when set, replaces every message box.
    if (ask)
        return ask(text.toStdString(), caption.toStdString(), b);
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton def = QMessageBox::Ok;
    if (b == AskButtons::YesNoCancel) {
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        def = QMessageBox::Yes;
    } else if (b == AskButtons::OkCancel) {
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        // For OkCancel, pressing Enter picks Cancel, so an overwrite needs an explicit Ok; for
        // YesNoCancel, Enter picks Yes.
        def = QMessageBox::Cancel;
    }
    switch (QMessageBox::question(this, caption, text, buttons, def)) {
    case QMessageBox::Yes: return AskAnswer::Yes;
    case QMessageBox::No: return AskAnswer::No;
    case QMessageBox::Ok: return AskAnswer::Ok;
    // Closing the box or any other button counts as Cancel.
    default: return AskAnswer::Cancel;
    }
}

TTFPlot::~TTFPlot()
{
    // The callbacks capture this, so they are cleared before the wave is detached; detaching can
    // restart the view, which invalidates.
    view.invalidate = nullptr;
    view.scroll = nullptr;
    view.Set_viewed_wave(nullptr);
}

void TTFPlot::SetWavePlot(TWavePlot* plot)
{
    // Setting the same plot again keeps the existing connections and the viewed channel.
    if (wave_plot == plot)
        return;
    if (wave_plot)
        disconnect(wave_plot, nullptr, this, nullptr);
    wave_plot = plot;
    if (!plot) {
        view.Set_viewed_wave(nullptr);
        return;
    }
    // When the plot is destroyed, QPointer clears wave_plot and the view stops viewing.
    connect(plot, &QObject::destroyed, this, [this] { view.Set_viewed_wave(nullptr); });
    connect(plot, &TWavePlot::opened, this, [this] { ViewChannel(0); });
    ViewChannel(0);
}

void TTFPlot::ViewChannel(int ch)
{
    IMultiWaveObj* mw = wave_plot ? wave_plot->Get_multi_wave() : nullptr;
    // A missing plot or multi-wave yields null, which stops viewing.
    Ref<IWaveObj> w = mw ? mw->GetWaveObj(ch) : nullptr;
    view.Set_viewed_wave(w.get());
}

int TTFPlot::ViewedChannel() const
{
    IMultiWaveObj* mw = wave_plot ? wave_plot->Get_multi_wave() : nullptr;
    // 0 means that nothing is viewed.
    return mw && view.Get_viewed_wave() ? mw->ChfromWaveObj(view.Get_viewed_wave()) : 0;
}

void TTFPlot::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    const QRect cr = contentsRect();
    // Painting is clipped to the content rectangle and moved to its origin; the dirty rectangle is
    // converted to content coordinates and trimmed to the content size before the view composes.
    p.setClipRect(cr.intersected(e->rect()));
    p.translate(cr.topLeft());
    view.Compose(p, e->rect().translated(-cr.topLeft()).intersected(QRect(QPoint(0, 0), cr.size())));
}

void TTFPlot::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    view.SetClientSize(contentsRect().width(), contentsRect().height());
    update();
}

int TTFPlot::ClientX(const QMouseEvent* e) const
{
    // The mouse x is taken relative to the content rectangle's left edge, the same coordinates the
    // view uses.
    return static_cast<int>(e->position().x()) - contentsRect().left();
}

bool TTFPlot::Editing() const
{
    // Editing requires LPC, a cursor mode of at least 1 (select, trace or erase) and a single
    // formant F1 to F3 shown.
    return view.Get_LPC() && view.Get_cursor() >= 1 && view.Get_formant() >= 1 && view.Get_formant() <= 3;
}

void TTFPlot::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // The flag marks a drag that began with a press inside this widget; moves without it are
        // ignored.
        l_button_down = true;
        if (Editing())
            view.EditAt(ClientX(e), static_cast<int>(e->position().y()) - contentsRect().top());
        else if (view.IsViewing())
            view.WavePix().PlaceCursor(ClientX(e));
    } else if (e->button() == Qt::RightButton) {
        QMenu menu(this);
        QAction* dlg = menu.addAction(QStringLiteral("TimeFreq"));
        menu.addSeparator();
        QAction* up = menu.addAction(QStringLiteral("Scale up"));
        QAction* down = menu.addAction(QStringLiteral("Scale down"));
        QAction* got = menu.exec(e->globalPosition().toPoint());
        if (got == dlg)
            ShowDlg();
        else if (got == up)
            view.ScaleUp();
        else if (got == down)
            view.ScaleDown();
    }
}

void TTFPlot::mouseMoveEvent(QMouseEvent* e)
{
    // A drag continues only while the press began here, the left button is still held and the view
    // is viewing.
    if (!l_button_down || !(e->buttons() & Qt::LeftButton) || !view.IsViewing())
        return;
    if (Editing())
        view.EditAt(ClientX(e), static_cast<int>(e->position().y()) - contentsRect().top());
    else
        view.WavePix().DragCursor(ClientX(e));
}

void TTFPlot::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        l_button_down = false;
}

void TTFPlot::ShowDlg()
{
    TTFDlg dlg(this, QStringLiteral("Time-frequency settings"));
    dlg.exec();
    // After the dialog closes, the plot is shown again if it is still viewing.
    if (IsViewing())
        show();
}

// ---- settings dialog ----

TTFDlg::TTFDlg(TTFPlot* p, const QString& caption) : QDialog(p), plot(p)
{
    setWindowTitle(caption);
    setModal(true);
    // These starting values are what Restore writes back on Cancel.
    FFTExp = plot->Get_FFTexp();
    dBFloor = plot->Get_dB_floor();
    dBRange = plot->Get_dB_range();
    bw = plot->Get_bw();
    preem = plot->Get_Preem();
    chan = plot->ViewedChannel();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("BW (Hz)"), this), 0, 0);
    eBW = new QLineEdit(QString::number(double(bw), 'g', 6), this);
    grid->addWidget(eBW, 0, 1);
    PreemSelect = new QCheckBox(QStringLiteral(" Preemphasis"), this);
    PreemSelect->setChecked(preem);
    grid->addWidget(PreemSelect, 0, 2);

    grid->addWidget(new QLabel(QStringLiteral("Frequency range (kHz)"), this), 1, 0);
    ekHzRange = new QLabel(this);
    ekHzRange->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grid->addWidget(ekHzRange, 1, 1);
    udFFTExp = new QSpinBox(this);
    udFFTExp->setRange(8, 12);
    udFFTExp->setValue(FFTExp);
    grid->addWidget(udFFTExp, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Floor (dB)"), this), 2, 0);
    uddBFloor = new QSpinBox(this);
    uddBFloor->setRange(-100, -48);
    // The spin box only shows values from -100 to -48, but the unclamped value is the one that is
    // restored.
    uddBFloor->setValue(std::clamp(dBFloor, -100, -48));
    grid->addWidget(uddBFloor, 2, 1);

    grid->addWidget(new QLabel(QStringLiteral("Dynamic range (dB)"), this), 3, 0);
    uddBRange = new QSpinBox(this);
    uddBRange->setRange(2, 4);   // 32, 48, 64 dB
    // Spin value k stands for 16k dB, so a range of 48 shows as 3.
    uddBRange->setValue(dBRange / 16);
    auto* rangeText = new QLabel(QString::number(dBRange), this);
    grid->addWidget(uddBRange, 3, 1);
    grid->addWidget(rangeText, 3, 2);

    const int nchan = plot->WavePlot() ? plot->WavePlot()->NChan() : 1;
    auto* lChannel = new QLabel(QStringLiteral("Ch"), this);
    eChannel = new QSpinBox(this);
    eChannel->setObjectName(QStringLiteral("Channel"));
    // At least one channel is always allowed; with a single channel the selector and its label are
    // hidden.
    eChannel->setRange(1, std::max(nchan, 1));
    // A chan of 0 (nothing viewed) shows as channel 1.
    eChannel->setValue(std::max(chan, 1));
    lChannel->setVisible(nchan > 1);
    eChannel->setVisible(nchan > 1);
    grid->addWidget(lChannel, 4, 0);
    grid->addWidget(eChannel, 4, 1);

    // The formant group.
    TTFView& v = plot->View();
    ncoef = v.Get_ncoef();
    formant = v.Get_formant();
    readout = v.Get_readout();
    fname = QString::fromStdString(v.Get_FFB_fname());
    auto* group = new QGroupBox(this);
    auto* fg = new QGridLayout(group);
    cbLPC = new QCheckBox(QStringLiteral(" LPC"), group);
    cbLPC->setChecked(v.Get_LPC());
    auto* bSmooth = new QPushButton(QStringLiteral("Smooth"), group);
    auto* bTrack = new QPushButton(QStringLiteral("Track"), group);
    cbCursor = new QComboBox(group);
    cbCursor->addItems({QStringLiteral("cursor"), QStringLiteral("select"), QStringLiteral("trace"), QStringLiteral("erase")});
    cbCursor->setCurrentIndex(v.Get_cursor());
    auto* bCompute = new QPushButton(QStringLiteral("Compute"), group);
    auto* lMeasure = new QLabel(QStringLiteral("Measure"), group);
    cbEndpoints = new QCheckBox(QStringLiteral("endpoints"), group);
    cbEndpoints->setChecked(readout);
    cbFormant = new QComboBox(group);
    // Settings -2..5.
    cbFormant->addItems({QStringLiteral("no F"), QStringLiteral("F only"), QStringLiteral("all"), QStringLiteral("F1"),
                         QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("no F"), QStringLiteral("all")});
    // The combo index is the setting plus 2: setting 1 (F1) is index 3, and setting -2 is index 0.
    cbFormant->setCurrentIndex(formant + 2);
    auto* lNcoef = new QLabel(QStringLiteral("ncoef"), group);
    udNcoef = new QSpinBox(group);
    udNcoef->setRange(2, 256);
    udNcoef->setValue(std::clamp(ncoef, 2, 256));
    eFile = new QLineEdit(fname, group);
    auto* bBrowse = new QPushButton(QStringLiteral("Browse"), group);
    auto* bOpen = new QPushButton(QStringLiteral("Open"), group);
    auto* bSave = new QPushButton(QStringLiteral("Save"), group);
    bSmooth->setObjectName(QStringLiteral("Smooth"));
    bTrack->setObjectName(QStringLiteral("Track"));
    bCompute->setObjectName(QStringLiteral("Compute"));
    bOpen->setObjectName(QStringLiteral("Open"));
    bSave->setObjectName(QStringLiteral("Save"));
    eFile->setObjectName(QStringLiteral("FFB_fname"));
    fg->addWidget(cbLPC, 0, 0);
    fg->addWidget(bSmooth, 0, 1);
    fg->addWidget(bTrack, 0, 2);
    fg->addWidget(cbCursor, 0, 3);
    fg->addWidget(bCompute, 1, 0);
    fg->addWidget(lMeasure, 1, 1);
    fg->addWidget(cbEndpoints, 1, 2);
    fg->addWidget(cbFormant, 1, 3);
    fg->addWidget(lNcoef, 2, 0);
    fg->addWidget(udNcoef, 2, 1);
    fg->addWidget(eFile, 3, 0, 1, 3);
    fg->addWidget(bBrowse, 3, 3);
    fg->addWidget(bOpen, 4, 2);
    fg->addWidget(bSave, 4, 3);
    // The file edit and Browse are not in this list, so they stay enabled whether or not LPC is
    // on.
    formantWidgets = {bSmooth, bTrack, cbCursor, bCompute, lMeasure, cbEndpoints, cbFormant, bOpen, bSave};
    EnableFormants();
    connect(cbLPC, &QCheckBox::toggled, this, [this](bool on) {
        plot->Set_LPC(on);
        // When LPC is turned on and the view already has a formant file name, that name replaces
        // the edit's text.
        if (on && plot->View().Get_FFB_fname().size())
            eFile->setText(QString::fromStdString(plot->View().Get_FFB_fname()));
        EnableFormants();
    });
    connect(bSmooth, &QPushButton::clicked, this, [this] { Smooth(false); });
    connect(bTrack, &QPushButton::clicked, this, [this] { Smooth(true); });
    connect(cbCursor, &QComboBox::currentIndexChanged, this, [this](int m) { plot->View().Set_cursor(m); });
    connect(bCompute, &QPushButton::clicked, this, &TTFDlg::Compute);
    connect(cbEndpoints, &QCheckBox::toggled, this, [this](bool on) { plot->Set_Readout(on); });
    connect(cbFormant, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The combo index is converted back to the setting -2..5, and the cursor combo is
        // re-enabled to match.
        plot->View().Set_formant(i - 2);
        EnableFormants();
    });
    connect(udNcoef, &QSpinBox::valueChanged, this, [this](int n) {
        plot->Set_ncoef(n);
        if (plot->Get_LPC())
            plot->View().ComputeFFB();   // a new order means new formants
    });
    connect(bBrowse, &QPushButton::clicked, this, &TTFDlg::Browse);
    connect(bOpen, &QPushButton::clicked, this, &TTFDlg::Open);
    connect(bSave, &QPushButton::clicked, this, &TTFDlg::Save);

    auto* buttons = new QHBoxLayout;
    cbClose = new QCheckBox(QStringLiteral("Close TF"), this);
    auto* bOK = new QPushButton(QStringLiteral("OK"), this);
    auto* bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* bApply = new QPushButton(QStringLiteral("Apply"), this);
    bOK->setDefault(true);
    buttons->addWidget(cbClose);
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    buttons->addWidget(bApply);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(group);
    outer->addLayout(buttons);
    ShowRange();

    connect(PreemSelect, &QCheckBox::toggled, this, [this](bool on) { plot->Set_Preem(on); });
    connect(udFFTExp, &QSpinBox::valueChanged, this, [this](int m) { plot->Set_FFTexp(m); ShowRange(); });
    connect(uddBFloor, &QSpinBox::valueChanged, this, [this](int dB) { plot->Set_dB_floor(dB); });
    connect(uddBRange, &QSpinBox::valueChanged, this, [this, rangeText](int k) {
        plot->Set_dB_range(16 * k);
        rangeText->setText(QString::number(plot->Get_dB_range()));
        // The range moves the floor (the top stays): show where it went.
        QSignalBlocker b(uddBFloor);
        // The blocker keeps the floor spin box's own handler from writing the clamped value back
        // to the plot.
        uddBFloor->setValue(std::clamp(plot->Get_dB_floor(), -100, -48));
    });
    // Another channel drops edited formants of this one only when the user agrees.
    connect(eChannel, &QSpinBox::valueChanged, this, [this, shown = eChannel->value()](int c) mutable {
        if (plot->View().IsModified()) {
            if (plot->Ask(QStringLiteral("Overwrite changes?"), QStringLiteral("Channel select"), AskButtons::OkCancel)
                != AskAnswer::Ok) {
                QSignalBlocker b(eChannel);
                eChannel->setValue(shown);
                return;
            }
            // The edits are dropped only after the user agrees to overwrite them.
            plot->View().ForgetEdits();
        }
        shown = c;
        plot->ViewChannel(c);
        ShowRange();
    });
    connect(bApply, &QPushButton::clicked, this, &TTFDlg::ApplyBW);
    connect(bOK, &QPushButton::clicked, this, [this] {
        // The bandwidth edit is not applied as it changes, so OK applies it before closing.
        ApplyBW();
        if (cbClose->isChecked()) {
            // "Close TF" stops viewing first and then emits OnClose.
            plot->View().Set_viewed_wave(nullptr);
            emit plot->OnClose();
        }
        accept();
    });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // rejected is emitted for Cancel, Escape and closing the window alike, and each of them
    // restores the starting settings.
    connect(this, &QDialog::rejected, this, &TTFDlg::Restore);
}

void TTFDlg::EnableFormants()
{
    const bool on = plot->Get_LPC();
    for (QWidget* w : formantWidgets)
        w->setEnabled(on);
    const int f = plot->View().Get_formant();
    // For example, formant setting 0 ("all") disables the cursor combo even when LPC is on.
    cbCursor->setEnabled(on && f >= 1 && f <= 3);   // editing needs a single formant
}

// The checks of a file about to be written; the name becomes the formant file name.
bool TTFDlg::WriteChecks(const QString& caption)
{
    const QString name = eFile->text();
    // The file is checked as one to be written, and any problem is reported with a single Ok
    // button.
    if (const QString err = analysisFileProblem(name, true); !err.isEmpty()) {
        plot->Ask(err, caption, AskButtons::Ok);
        return false;
    }
    // The overwrite question is asked only for an existing file whose name differs from the view's
    // current formant file name.
    if (name != QString::fromStdString(plot->View().Get_FFB_fname()) && QFileInfo::exists(name)
        && plot->Ask(QStringLiteral("Overwrite ") + name + QStringLiteral("?"), caption, AskButtons::OkCancel) != AskAnswer::Ok)
        return false;
    // The name is stored in the view only after every check has passed.
    plot->View().Set_FFB_fname(name.toStdString());
    return true;
}

void TTFDlg::Compute()
{
    const QString caption = QStringLiteral("Compute formants");
    // Freshly computed formants replace edited ones only after the user agrees.
    if (plot->View().IsModified()
        && plot->Ask(QStringLiteral("Overwrite changes?"), caption, AskButtons::OkCancel) != AskAnswer::Ok)
        return;
    plot->View().ComputeFFB();
    // The formant combo is reloaded from the view's setting after the computation.
    cbFormant->setCurrentIndex(plot->View().Get_formant() + 2);
}

void TTFDlg::Open()
{
    const QString caption = QStringLiteral("Open formants");
    const QString name = eFile->text();
    if (const QString err = analysisFileProblem(name, false); !err.isEmpty()) {
        plot->Ask(err, caption, AskButtons::Ok);
        return;
    }
    if (plot->View().IsModified()
        && plot->Ask(QStringLiteral("Overwrite changes?"), caption, AskButtons::OkCancel) != AskAnswer::Ok)
        return;
    // The name is stored before OpenFFB tries to read it, and it stays stored when opening fails.
    plot->View().Set_FFB_fname(name.toStdString());
    if (!plot->View().OpenFFB()) {
        plot->Ask(QStringLiteral("Unable to open ") + name, caption, AskButtons::Ok);
        return;
    }
    // The blocker keeps the order spin box's handler from calling ComputeFFB, which would replace
    // the formants just read.
    QSignalBlocker b(udNcoef);
    udNcoef->setValue(plot->Get_ncoef());
    cbFormant->setCurrentIndex(plot->View().Get_formant() + 2);
}

void TTFDlg::Save()
{
    const QString caption = QStringLiteral("Save formants");
    if (!WriteChecks(caption))
        return;
    const auto r = plot->View().SaveFFB();
    if (!r)
        plot->Ask(QString::fromStdString(r.error()), caption, AskButtons::Ok);
    cbFormant->setCurrentIndex(plot->View().Get_formant() + 2);
}

void TTFDlg::Smooth(bool track)
{
    // Smoothing and tracking change the data that the file will hold: its name is checked now.
    if (!WriteChecks(QStringLiteral("Smooth formants")))
        return;
    if (track)
        plot->View().TrackFFB();
    else
        plot->View().SmoothFFB();
    cbFormant->setCurrentIndex(plot->View().Get_formant() + 2);
}

void TTFDlg::Browse()
{
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Select formant file name"), eFile->text(),
                                                      QStringLiteral("Formant files (*.fbw)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return;
    // A name without a suffix gets ".fbw": "vowels" becomes "vowels.fbw", while "vowels.txt" is
    // kept as it is.
    eFile->setText(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".fbw") : name);
}

void TTFDlg::ApplyBW()
{
    bool ok = false;
    const double v = eBW->text().toDouble(&ok);
    // Text that is not a number, a value of 0 or less, or the current bandwidth leaves the plot
    // unchanged: "abc" and "-5" do nothing.
    if (ok && v > 0 && v != double(plot->Get_bw()))   // values <= 0 are ignored
        plot->Set_bw(static_cast<float>(v));
}

void TTFDlg::ShowRange()
{
    // The frequency range is shown in kHz with three decimals.
    ekHzRange->setText(QString::number(plot->View().Get_kHz_range(), 'f', 3));
}

void TTFDlg::Restore()
{
    // Each recorded setting is written back, and the formant display setting, readout and file
    // name follow after the channel and order.
    plot->Set_FFTexp(FFTExp);
    plot->Set_bw(bw);
    plot->Set_dB_range(dBRange);
    plot->Set_dB_floor(dBFloor);
    plot->Set_Preem(preem);
    // A chan of 0 means nothing was viewed at opening, so the current channel is left as it is.
    if (chan > 0 && plot->ViewedChannel() != chan)
        plot->ViewChannel(chan);
    // Formants are recomputed only when the order actually changed and LPC is on.
    if (plot->Get_ncoef() != ncoef) {
        plot->Set_ncoef(ncoef);
        if (plot->Get_LPC())
            plot->View().ComputeFFB();
    }
    plot->View().Set_formant(formant);
    plot->Set_Readout(readout);
    plot->View().Set_FFB_fname(fname.toStdString());
}

} // namespace lirra::sig
