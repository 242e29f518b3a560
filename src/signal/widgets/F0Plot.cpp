/*
 * Implements the analysis plot, the pitch plot built on it, and the pitch dialog. The analysis
 * plot keeps its own wave object bound to one channel wave of a waveform plot, rebinding it on
 * each opened signal and unbinding it when that plot is destroyed. TF0Plot attaches its pitch view
 * to that wave object and turns the view's questions into message boxes. TF0Dlg notes the plot's
 * settings when it opens, changes them live, and puts them back through Restore when it is
 * rejected.
 */
#include "signal/widgets/F0Plot.h"

#include "signal/widgets/AnalysisFileCheck.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lirra::sig {

namespace {

// Maps the view's button set to a message box and the answer back. Ok alone is the fallback set,
// Yes is the default of the three-button set, and any other way of closing the box counts as
// Cancel.
AskAnswer AskBox(QWidget* parent, const std::string& text, const std::string& caption, AskButtons b)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton def = QMessageBox::Ok;
    if (b == AskButtons::YesNoCancel) {
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        def = QMessageBox::Yes;
    } else if (b == AskButtons::OkCancel) {
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    }
    const auto r = QMessageBox::question(parent, QString::fromStdString(caption), QString::fromStdString(text), buttons, def);
    switch (r) {
    case QMessageBox::Yes: return AskAnswer::Yes;
    case QMessageBox::No: return AskAnswer::No;
    case QMessageBox::Ok: return AskAnswer::Ok;
    default: return AskAnswer::Cancel;
    }
}

} // namespace

// ---- the analysis plot ----

TAnalysisPlot::TAnalysisPlot(QWidget* parent)
    : TWaveFrame(parent), own_wave(makeRef<TWaveObj>()), poster(new TEventPoster(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    // The plot paints its whole area, so Qt does not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 100);
    own_wave->Set_yexp(12);
    Attach(own_wave.get());
}

TAnalysisPlot::~TAnalysisPlot()
{
    // Clearing both links first means nothing reached through own_wave afterwards still points
    // into the waveform plot.
    own_wave->Set_viewed_wave(nullptr);
    own_wave->Set_wave_upd(nullptr);
    Detach();
}

void TAnalysisPlot::SetWavePlot(TWavePlot* plot)
{
    // For the same plot nothing is done, because connecting again would double the signal
    // handlers.
    if (wave_plot == plot)
        return;
    // Drops every connection from the old plot to this object, including the destroyed and opened
    // handlers made below.
    if (wave_plot)
        disconnect(wave_plot, nullptr, this, nullptr);
    wave_plot = plot;
    // A null plot unbinds the wave and resets the channel to 0, the selected-channel choice.
    if (!plot) {
        own_wave->Set_viewed_wave(nullptr);
        own_wave->Set_wave_upd(nullptr);
        ch = 0;
        return;
    }
    // Mirrors the null-plot branch, so a deleted waveform plot leaves nothing viewed.
    connect(plot, &QObject::destroyed, this, [this] {
        own_wave->Set_viewed_wave(nullptr);
        own_wave->Set_wave_upd(nullptr);
        ch = 0;
    });
    // A new file replaces the channel waves: view the new one.
    connect(plot, &TWavePlot::opened, this, [this] { BindChannel(); });
    // The update list is taken once per plot; only the viewed wave changes with each new file.
    own_wave->Set_wave_upd(plot->Get_wave_upd());
    BindChannel();
}

void TAnalysisPlot::BindChannel()
{
    if (!wave_plot)
        return;
    // Without a multi-wave object own_wave views nothing; otherwise it views whatever GetWaveObj
    // returns for ch, including 0.
    IMultiWaveObj* mw = wave_plot->Get_multi_wave();
    Ref<IWaveObj> w = mw ? mw->GetWaveObj(ch) : nullptr;
    own_wave->Set_viewed_wave(w.get());
}

void TAnalysisPlot::Set_chan(int c)
{
    // Negative channels clamp to 0, so Set_chan(-2) binds the same wave as Set_chan(0).
    ch = std::max(c, 0);
    BindChannel();
}

int TAnalysisPlot::Get_chan() const
{
    // Reports the channel actually viewed, as the multi-wave object gives it back, rather than the
    // stored ch. It is 0 whenever nothing is viewed.
    IWaveObj* v = own_wave->Get_viewed_wave();
    if (!wave_plot || !v)
        return 0;
    IMultiWaveObj* mw = wave_plot->Get_multi_wave();
    return mw ? mw->ChfromWaveObj(v) : 0;
}

void TAnalysisPlot::Set_readout(const QString& r)
{
    Analyser()->Set_readout_name(r.toStdString());
}

QString TAnalysisPlot::Get_readout() const
{
    return QString::fromStdString(Analyser()->Get_readout_name());
}

void TAnalysisPlot::mousePressEvent(QMouseEvent* e)
{
    // x is measured from the left edge of the contents rectangle, inside the frame border.
    const int x = static_cast<int>(e->position().x()) - contentsRect().left();
    if (e->button() == Qt::LeftButton) {
        l_button_down = true;
        WavePix().PlaceCursor(x);
    } else if (e->button() == Qt::RightButton) {
        QMenu menu(this);
        // The menu's only entry is the analysis name, and choosing it opens the settings dialog.
        QAction* dlg = menu.addAction(Get_analysis_name());
        if (menu.exec(e->globalPosition().toPoint()) == dlg)
            ShowDlg();
    }
}

void TAnalysisPlot::mouseMoveEvent(QMouseEvent* e)
{
    // Checking the held buttons as well stops a drag even if the release was never delivered here.
    if (l_button_down && (e->buttons() & Qt::LeftButton))
        WavePix().DragCursor(static_cast<int>(e->position().x()) - contentsRect().left());
}

void TAnalysisPlot::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        l_button_down = false;
}

// ---- the F0 plot ----

TF0Plot::TF0Plot(QWidget* parent) : TAnalysisPlot(parent), f0_view(makeRef<TF0View>())
{
    // Questions from the view become message boxes parented to this plot. The destructor clears
    // the callback before the plot goes.
    f0_view->SetAsk([this](const std::string& t, const std::string& c, AskButtons b) { return AskBox(this, t, c, b); });
    // The view analyses whatever own_wave views, so SetWavePlot later decides which recording gets
    // a pitch track.
    f0_view->AttachtoWave(own_wave.get());
}

TF0Plot::~TF0Plot()
{
    f0_view->SetAsk(nullptr);
}

void TF0Plot::ShowDlg()
{
    // false selects the full dialog rather than the initialisation one, which disables most
    // controls.
    TF0Dlg dlg(this, false);
    dlg.exec();
    // After Close pitch nothing is viewed, so the plot is not shown again.
    if (IsViewing())
        show();
}

// ---- dialogs ----

TF0Dlg::TF0Dlg(TF0Plot* p, bool is_init)
    : TGenDlg(p, QStringLiteral("Pitch trace")), plot(p), F0I(p->View()), init(is_init)
{
    // These are noted before any control changes them; Restore puts them back when the dialog is
    // rejected.
    old_F0_fname = QString::fromStdString(F0I->Get_F0_fname());
    old_readout = plot->Get_readout();
    old_chan = plot->Get_chan();
    old_yexp = plot->Get_yexp();

    auto* top = new QHBoxLayout;
    auto* bMark = new QPushButton(QStringLiteral("Mark"), this);
    auto* bZero = new QPushButton(QStringLiteral("Zero"), this);
    auto* bCompute = new QPushButton(QStringLiteral("Compute"), this);
    top->addWidget(bMark);
    top->addWidget(bZero);
    top->addWidget(bCompute);
    Body()->addLayout(top);

    auto* meas = new QHBoxLayout;
    auto* lMeasure = new QLabel(QStringLiteral("Measure"), this);
    rbEndpoints = new QRadioButton(QStringLiteral("endpoints"), this);
    rbStats = new QRadioButton(QStringLiteral("stats"), this);
    // The buttons are not auto-exclusive, so both can be unchecked, which removes the readout.
    rbEndpoints->setAutoExclusive(false);
    rbStats->setAutoExclusive(false);
    rbEndpoints->setChecked(old_readout == QLatin1String("endpoints"));
    rbStats->setChecked(old_readout == QLatin1String("stats"));
    meas->addWidget(lMeasure);
    meas->addWidget(rbEndpoints);
    meas->addWidget(rbStats);
    Body()->addLayout(meas);
    // Clicking the selected one clears the readout; the other one takes over.
    auto pick = [this](QRadioButton* on, QRadioButton* off, const QString& name) {
        off->setChecked(false);
        // The click has already toggled on: checked sets the name, unchecked clears the readout.
        plot->Set_readout(on->isChecked() ? name : QString());
    };
    connect(rbEndpoints, &QRadioButton::clicked, this, [=, this] { pick(rbEndpoints, rbStats, QStringLiteral("endpoints")); });
    connect(rbStats, &QRadioButton::clicked, this, [=, this] { pick(rbStats, rbEndpoints, QStringLiteral("stats")); });

    auto* file = new QHBoxLayout;
    eFile = new QLineEdit(old_F0_fname, this);
    auto* bBrowse = new QPushButton(QStringLiteral("Browse"), this);
    auto* bOpen = new QPushButton(QStringLiteral("Open"), this);
    auto* bSave = new QPushButton(QStringLiteral("Save"), this);
    file->addWidget(eFile, 1);
    file->addWidget(bBrowse);
    file->addWidget(bOpen);
    file->addWidget(bSave);
    Body()->addLayout(file);

    auto* bottom = new QHBoxLayout;
    auto* bClose = new QPushButton(QStringLiteral("Close pitch"), this);
    auto* lChannel = new QLabel(QStringLiteral("Ch"), this);
    eChannel = new QSpinBox(this);
    // Without a waveform plot one channel is assumed and the channel controls stay hidden.
    const int nchan = plot->WavePlot() ? plot->WavePlot()->NChan() : 1;
    eChannel->setRange(1, std::max(nchan, 1));
    // old_chan 0 shows as 1, because the spin box starts at 1.
    eChannel->setValue(std::max(old_chan, 1));
    lChannel->setVisible(nchan > 1);
    eChannel->setVisible(nchan > 1);
    uScale = new QSpinBox(this);
    uScale->setRange(3, 14);
    uScale->setValue(old_yexp);
    auto* scaleText = new QLabel(this);
    scaleText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Each step up in the exponent doubles the shown span, since the span scales with 2^e over a
    // fixed 2^(kRes-2).
    auto showScale = [=](int e) {
        // The span of the window height at that scale, in hertz.
        scaleText->setText(QString::number(F0Track::kRange * std::ldexp(1.0, e) / std::ldexp(1.0, F0Track::kRes - 2), 'f', 3));
    };
    showScale(old_yexp);
    bottom->addWidget(bClose);
    bottom->addWidget(lChannel);
    bottom->addWidget(eChannel);
    bottom->addWidget(uScale);
    bottom->addWidget(scaleText, 1);
    Body()->addLayout(bottom);

    connect(uScale, &QSpinBox::valueChanged, this, [=, this](int e) { plot->Set_yexp(e); showScale(e); });
    connect(eChannel, &QSpinBox::valueChanged, this, [this](int c) {
        // A channel switch with unsaved pitch edits asks first. On refusal, the spin box returns
        // to the plot's channel with its signals blocked, so this handler does not run again.
        if (F0I->IsModified() && !ConfirmDiscard(QStringLiteral("Pitch trace selection"))) {
            QSignalBlocker b(eChannel);
            eChannel->setValue(std::max(plot->Get_chan(), 1));
            return;
        }
        plot->Set_chan(c);
        eFile->setText(QString::fromStdString(F0I->Get_F0_fname()));
    });
    connect(bMark, &QPushButton::clicked, this, &TF0Dlg::Mark);
    connect(bZero, &QPushButton::clicked, this, &TF0Dlg::Zero);
    connect(bCompute, &QPushButton::clicked, this, &TF0Dlg::Compute);
    connect(bOpen, &QPushButton::clicked, this, &TF0Dlg::Open);
    connect(bSave, &QPushButton::clicked, this, &TF0Dlg::Save);
    connect(bBrowse, &QPushButton::clicked, this, &TF0Dlg::Browse);
    connect(bClose, &QPushButton::clicked, this, [this] {
        // Unbinding leaves IsViewing false, so ShowDlg will not show the plot; OnClose then tells
        // any listeners.
        plot->AnalyserWave()->Set_viewed_wave(nullptr);
        emit plot->OnClose();
        accept();
    });
    // Cancel, Escape and closing the window all reject, and each rejection restores the noted
    // settings.
    connect(this, &QDialog::rejected, this, &TF0Dlg::Restore);

    if (init) {
        // At initialisation only computing and naming the file make sense.
        for (QWidget* w : std::initializer_list<QWidget*>{bMark, bZero, bOpen, bSave, bClose, rbEndpoints, rbStats, lMeasure, eChannel, uScale, scaleText})
            w->setEnabled(false);
    }
}

bool TF0Dlg::ConfirmDiscard(const QString& caption)
{
    // Cancel is the default, so pressing Enter keeps the changes.
    return QMessageBox::question(this, caption, QStringLiteral("Overwrite changes?"), QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
}

// Shared path of Mark, Zero and Save: it checks the name, confirms overwriting a different
// existing file, then stores the name in the view before acting.
void TF0Dlg::FileAction(bool write, const std::function<bool()>& act, const QString& caption)
{
    const QString name = eFile->text();
    if (const QString err = analysisFileProblem(name, write); !err.isEmpty()) {
        QMessageBox::warning(this, caption, err);
        return;
    }
    // The file the dialog opened with is rewritten without asking. For example, with a.f0 noted, a
    // field of b.f0 that exists asks first, while a field of a.f0 does not.
    if (write && name != old_F0_fname && QFileInfo::exists(name)
        && QMessageBox::question(this, caption, QStringLiteral("Overwrite ") + name + QStringLiteral("?"),
                                 QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The view acts on its stored name, so the name is set first.
    F0I->Set_F0_fname(name.toStdString());
    act();
}

void TF0Dlg::Compute()
{
    // Checked as a read, so only the folder has to exist.
    if (const QString err = analysisFileProblem(eFile->text(), false); !err.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Compute pitch trace"), err);
        return;
    }
    if (F0I->IsModified() && !ConfirmDiscard(QStringLiteral("Compute pitch trace")))
        return;
    F0I->Set_F0_fname(eFile->text().toStdString());
    F0I->ComputeF0();
}

void TF0Dlg::Open()
{
    const QString name = eFile->text();
    if (const QString err = analysisFileProblem(name, false); !err.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Open pitch trace"), err);
        return;
    }
    if (F0I->IsModified() && !ConfirmDiscard(QStringLiteral("Open pitch trace")))
        return;
    F0I->Set_F0_fname(name.toStdString());
    // The name stays set in the view even when opening fails.
    if (!F0I->OpenF0())
        QMessageBox::warning(this, QStringLiteral("Open pitch trace"), QStringLiteral("Unable to open ") + name);
}

void TF0Dlg::Browse()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Select pitch file name"), eFile->text(),
                                                      QStringLiteral("Pitch files (*.F0 *.f0);;All files (*.*)"));
    if (!name.isEmpty())
        eFile->setText(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".f0") : name);
}

void TF0Dlg::Restore()
{
    // Only a real channel is restored; old_chan is 0 when the plot viewed nothing at opening.
    if (plot->Get_chan() != old_chan && old_chan > 0)
        plot->Set_chan(old_chan);
    plot->Set_yexp(old_yexp);
    plot->Set_readout(old_readout);
    F0I->Set_F0_fname(old_F0_fname.toStdString());
}

} // namespace lirra::sig
