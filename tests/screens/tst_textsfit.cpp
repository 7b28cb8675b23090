#include "app/startup.h"
#include "boxcatalog.h"
#include "controller/central.h"
#include "controller/mainbbbwindow.h"
#include "core/styles.h"
#include "layoutrows.h"
#include "textfit.h"

#include <QTranslator>
#include <QtTest>
#include <memory>

// Every box, dialog and menu page shows its whole text on each of the three screens in
// each language the printer ships, on the style the program starts with.
class TestTextsFit : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTranslator> translator;
    std::unique_ptr<MainWindow> window;
    QStringList faults;

    // The main window of the row's layout, in the row's language.
    void OpenScreen()
    {
        QFETCH(int, size);
        QFETCH(int, fontStep);
        QFETCH(QString, language);
        ApplyScreenStyle(fontStep);
        if (language != "en") {
            translator = std::make_unique<QTranslator>();
            QVERIFY(
                translator->load(QString(TRANSLATIONS_BUILD_DIR "/tovarn_%1.qm").arg(language)));
            QCoreApplication::installTranslator(translator.get());
        }
        window =
            std::make_unique<MainWindow>(MainWindow::ScreenSize(size), MainWindow::DefaultAreas(),
                                         nullptr, MainWindow::WithoutController);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void Check(const QString& name, QWidget& box)
    {
        const QRect screen(window->mapToGlobal(QPoint()), window->size());
        for (const QString& fault : TestSupport::CutTexts(&box, screen))
            faults << name + ": " + fault;
    }

    // Opens the row's screen, shows what `catalog` lists over it and fails with every text
    // that is cut.
    void ShowAll(const std::function<void(QWidget*, const BoxCatalog::Shown&)>& catalog)
    {
        OpenScreen();
        catalog(window->Central(), [this](const QString& name, QWidget& box) { Check(name, box); });
        for (const QString& fault : faults)
            qInfo("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QString("%1 texts cut").arg(faults.size())));
    }

private slots:
    void cleanup()
    {
        window.reset();
        if (translator)
            QCoreApplication::removeTranslator(translator.get());
        translator.reset();
        faults.clear();
        freeStyleOverrides();
        qApp->setStyleSheet(QString());
    }

    void boxes_data() { TestSupport::AddLayoutLanguageRows(); }
    void boxes()
    {
        ShowAll([](QWidget* parent, const BoxCatalog::Shown& shown) {
            BoxCatalog::MessageBoxes(parent, shown);
            BoxCatalog::CountdownBoxes(parent, shown);
        });
    }

    void dialogs_data() { TestSupport::AddLayoutLanguageRows(); }
    void dialogs()
    {
        ShowAll([](QWidget* parent, const BoxCatalog::Shown& shown) {
            BoxCatalog::TextDialogs(parent, shown);
            BoxCatalog::ServiceDialogs(parent, shown);
        });
    }

    void menuPages_data() { TestSupport::AddLayoutLanguageRows(); }
    void menuPages() { ShowAll(BoxCatalog::MenuPages); }
};

QTEST_MAIN(TestTextsFit)
#include "tst_textsfit.moc"
