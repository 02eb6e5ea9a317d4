// The About window: fixed English identity texts, the links to the maker's page, the brand build.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "gui/about_dialog.h"
#include "gui/main_window.h"
#include "gui/support/fakes.h"
#include "gui/widgets/clickable_label.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;

// Each slot starts its own TestShell, so nothing carries over between slots; the default shell
// shows the texts of type 4.
class AboutDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void identityOfTypeFour() {
    TestShell shell;
    shell.start();
    TFAbout* about = shell.windows->FAbout;
    about->show();
    QCOMPARE(about->windowTitle(), QStringLiteral("About..."));
    QCOMPARE(about->size(), QSize(406, 212));
    // Every line of text stands above the OK button, within the window.
    for (QLabel* line : about->findChildren<QLabel*>()) {
      if (line->isHidden()) continue;
      // bottom() < y() means the label ends above the top edge of the OK button; the object name
      // in the message says which label failed.
      QVERIFY2(line->geometry().bottom() < about->LbButton1->y(), qPrintable(line->objectName()));
    }
    QVERIFY(about->rect().contains(about->LbButton1->geometry()));
    // The line names the folder; a long path is shortened in its middle, the tool tip holds it
    // whole.
    QVERIFY(
        about->L_Data_Folder->text().startsWith(QStringLiteral("Configurations and settings: ")));
    QCOMPARE(about->L_Data_Folder->toolTip(), QString::fromStdString(shell.program().string()));
    QCOMPARE(about->Label1->text(), QStringLiteral("Software Orvendal "));
    QCOMPARE(about->Label2->text(), QStringLiteral("Modbus TCP Slave / KNX - Converter"));
    QCOMPARE(about->Label6->text(), QStringLiteral("Software Code : "));
    QCOMPARE(about->Label9->text(), QStringLiteral("CFG-K04"));
    QCOMPARE(about->Label3->text(), QStringLiteral("Version :"));
    QCOMPARE(about->Label10->text(), QStringLiteral("1.204"));
    QCOMPARE(about->Label8->text(), QStringLiteral("Document Code :"));
    QCOMPARE(about->Label12->text(), QStringLiteral("UMK-04"));
    QCOMPARE(about->Image2->geometry(), QRect(32, 24, 81, 81));
    QVERIFY(!about->Image2->isHidden());
    QVERIFY(!about->Label4->isHidden());
    // Type 4 shows the maker logo and address label and hides I_Quorvan; the type 1003 slot below
    // expects the reverse.
    QVERIFY(about->I_Quorvan->isHidden());
  }

  void logoAndAddressOpenTheMakersPage() {
    TestShell shell;
    shell.start();
    TFAbout* about = shell.windows->FAbout;
    about->show();
    QTest::mouseClick(about->Image2, Qt::LeftButton);
    QTest::mouseClick(about->Label4, Qt::LeftButton);
    const QString page = QStringLiteral("http://127.0.0.1:9/HOME/default.asp?frompg=CFG-K04");
    QCOMPARE(shell.opener.urls, (QStringList{page, page}));
  }

  void opensFromTheInformationButtonAndClosesWithOk() {
    TestShell shell;
    shell.start();
    shell.main().show();
    TFAbout* about = shell.windows->FAbout;
    // The OK click is set up to run once the dialog shows, since the click on Btn_Info returns
    // only after the dialog has closed.
    test::when_shown(about, [about] { QTest::mouseClick(about->LbButton1, Qt::LeftButton); });
    QTest::mouseClick(shell.main().Btn_Info, Qt::LeftButton);
    QVERIFY(!about->isVisible());
    QCOMPARE(about->result(), int(QDialog::Accepted));
  }

  void brandBuildShowsTheBrandLogoWhichDoesNothing() {
    TestShell shell(1003);
    shell.start();
    TFAbout* about = shell.windows->FAbout;
    about->show();
    QVERIFY(!about->I_Quorvan->isHidden());
    QVERIFY(about->Image2->isHidden());
    QVERIFY(about->Label4->isHidden());
    QCOMPARE(about->Label2->text(), QStringLiteral("Gateway Modbus TCP/IP master - KNX TP"));
    QCOMPARE(about->Label9->text(), QStringLiteral("TS-GW-03"));
    QCOMPARE(about->Label12->text(), QStringLiteral("TS-MAN-03"));
    QTest::mouseClick(about->I_Quorvan, Qt::LeftButton);
    // A click on the brand logo opens no address.
    QVERIFY(shell.opener.urls.isEmpty());
  }
};

QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
