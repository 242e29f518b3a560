// Renders the windows into OUTDIR as PNG files, on a throw-away survey
// database with one site.
//
//   QT_QPA_PLATFORM=offscreen lirra-screenshots OUTDIR

#include "app/LauncherWiring.h"
#include "app/core/Startup.h"
#include "app/windows/Fonts.h"
#include "app/windows/TForm_DSWMain.h"
#include "app/windows/testing/ScriptedDialogs.h"
#include "cli/ShippedData.h"
#include "recording/settings/EntryPicture.h"
#include "recording/settings/windows/TFormImg.h"
#include "recording/settings/windows/TFormSetIME.h"
#include "recording/settings/windows/TFormTestNoise.h"
#include "recording/settings/windows/TFormTestSNR.h"
#include "signal/audio/FakeAudio.h"
#include "sites/ReferenceData.h"
#include "sites/SiteAdmin.h"
#include "sites/WordListImport.h"
#include "sites/windows/TFormDeletYYD.h"
#include "sites/windows/TFormNewYYD.h"
#include "sites/windows/TFormOpenYYD.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <cstdio>

using namespace lirra;

namespace {

void save(QWidget& w, const QString& file)
{
    w.show();
    QApplication::processEvents();
    w.grab().save(file);
    std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setFont(app::chineseFont(10));
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1Char('/');
    if (!store::createShippedDatabase(home + store::kDatabaseFileName, cli::shippedReferenceData()))
        return 1;
    app::AppCore core(home);
    if (app::runStartup(core).exitProgram)
        return 1;
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    app::AppContext ctx{core, dialogs, shell};

    {
        sites::TFormNewYYD w(ctx, sites::TFormNewYYD::Mode::NewSite);
        w.EditYYDName->setText(QStringLiteral("广州西关"));
        w.ComBoxProvince->setCurrentText(QStringLiteral("广东省"));
        w.ComboxCity->setCurrentText(QStringLiteral("广州市"));
        w.ComBoxCountry->setCurrentText(QStringLiteral("荔湾区"));
        w.EditTown->setText(QStringLiteral("多宝"));
        w.EditFYRName->setText(QStringLiteral("陈伯"));
        w.EditJob->setText(QStringLiteral("退休教师"));
        w.EditEducation->setText(QStringLiteral("中专"));
        w.EditUseLanguage->setText(QStringLiteral("粤语、普通话"));
        w.EditTel->setText(QStringLiteral("13800000000"));
        save(w, out + QStringLiteral("/new-site.png"));
        w.BtnOKClick();
        save(w, out + QStringLiteral("/import-builtin.png"));
    }
    {
        app::TForm_DSWMain w(ctx);
        app::wireLauncher(w, ctx);
        w.PageControl->setCurrentWidget(w.TabEnd);
        save(w, out + QStringLiteral("/main-launcher.png"));
        w.PageControl->setCurrentWidget(w.TabSheet1);
        save(w, out + QStringLiteral("/main-intro.png"));
    }
    {
        sites::TFormOpenYYD w(ctx);
        save(w, out + QStringLiteral("/open-site.png"));
    }
    {
        sites::TFormDeletYYD w(ctx, sites::TFormDeletYYD::Mode::Rename);
        save(w, out + QStringLiteral("/rename-site.png"));
    }
    {
        audio::ManualClock clock;
        audio::FakeAudioBackend fake(clock);
        recording::TFormTestNoise w(ctx, fake);
        w.RzProgressStatus1->setValue(recording::levelPercent(1000));
        save(w, out + QStringLiteral("/recording-preparation.png"));
    }
    {
        recording::TFormTestSNR w(ctx);
        if (w.ListBoxYYD->count() > 0) {
            w.ListBoxYYD->setCurrentRow(0);
            w.ListBoxYYDClick();
        }
        save(w, out + QStringLiteral("/recording-check.png"));
    }
    {
        // The input methods this machine has (none without an input-method service).
        recording::InputMethods::program().setManager(recording::detectImeManager());
        recording::TFormSetIME w(ctx);
        save(w, out + QStringLiteral("/input-methods.png"));
    }
    {
        const QString site = core.state().CurrentSiteName;
        QImage img(360, 240, QImage::Format_RGB32);
        img.fill(QColor(240, 232, 210));
        {
            QPainter p(&img);
            p.setFont(app::chineseFont(72));
            p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("天"));
        }
        const QString source = home + QStringLiteral("sky.png");
        img.save(source);
        if (!site.isEmpty())
            (void)recording::replacePicture(home, site, QStringLiteral("天"), 1, source);
        recording::TFormImg w(ctx);
        w.show();
        w.showEntry(site, 1, QStringLiteral("天"));
        save(w, out + QStringLiteral("/entry-picture.png"));
    }
    return 0;
}
