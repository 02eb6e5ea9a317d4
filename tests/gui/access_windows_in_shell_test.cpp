// The table windows inside the whole program: the step buttons of the main window open them on
// the active configuration's documents, and a language switch reaches their captions.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "gui/knx_access_window.h"
#include "gui/modbus_tcp_master_set_access_window.h"
#include "gui/new_project_dialog.h"
#include "gui/set_access_window.h"
#include "gui/support/fakes.h"
#include "gui/widgets/access_grid.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;

// Each slot builds its own TestShell for a product type, starts it and drives the main window's
// buttons as a user would. The table windows are then reached through shell.windows, which exist
// before any of them is shown.
class AccessWindowsInShellTest : public QObject {
  Q_OBJECT

  static void create_configuration(TestShell& shell) {
    // The dialog is taken from the shell's window set, so the reaction below acts on the same
    // object that Btn_New shows.
    TFNew_Project* dialog = shell.windows->FNew_Project;
    // The reaction is registered before the click that shows the dialog. Once the dialog appears,
    // it types the name "Plant" and presses OK.
    test::when_shown(dialog, [dialog] {
      QTest::keyClicks(dialog->E_New_Proj, QStringLiteral("Plant"));
      QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(shell.main().Btn_New, Qt::LeftButton);
    // A configuration must exist after OK, since the slots then write into ctx.files, which names
    // that configuration's documents.
    QVERIFY(shell.ctx.has_configuration());
  }

 private slots:
  void knx_access_button_opens_the_window_on_the_configuration() {
    TestShell shell(4);
    shell.start();
    shell.main().show();
    create_configuration(shell);
    knx::ObjectRow row;
    row.source_address = "1.1.1";
    row.destination_address = "1/1/1";
    row.apci = "Write";
    row.priority = "Low";
    row.format = "None";
    // The chained assignment gives the same "N" to all five flag fields at once.
    row.extended = row.retest = row.on_command = row.on_change = row.on_timer = "N";
    row.poll_time = row.position = row.timeout = "0";
    row.bit_mode = "No";
    row.length = "1";
    row.mnemonic = "lamp";
    const std::vector<knx::ObjectRow> rows{row};
    // QVERIFY passes only when save_document's result tests false, so the row must be on disk
    // under the configuration's KNX document before the button is pressed.
    QVERIFY(!knx::save_document(shell.ctx.files.knx_access, rows, knx::window_setup(4)));

    TFKNXAccess* w = shell.windows->FKNXAccess;
    QVERIFY(w != nullptr);
    QString seen;
    test::when_shown(w, [w, &seen] {
      // Row 1 is read while the window is up, so a "lamp" here proves the window loaded the
      // document written above when it opened.
      seen = QString::fromStdString(w->ACG_KNX_in_Write->table().cell(1, knx::ColMnemonic));
      QTest::mouseClick(w->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(shell.main().Btn_KNX_Access, Qt::LeftButton);
    QCOMPARE(seen, QStringLiteral("lamp"));
    // Pressing Btn_OK leaves Accepted as the result, and the prompter must have recorded no error
    // box along the way.
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(shell.prompter.errors(), QStringList());
  }

  void set_access_opens_the_window_of_the_product_type_data() {
    // Product type 1 must open the RTU window FSetAccess, and type 3 the TCP window; the same
    // main-window button serves both.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("tcp");
    QTest::newRow("type 1 rtu") << 1 << false;
    QTest::newRow("type 3 tcp") << 3 << true;
  }
  void set_access_opens_the_window_of_the_product_type() {
    QFETCH(int, type);
    QFETCH(bool, tcp);
    TestShell shell(type);
    shell.start();
    shell.main().show();
    create_configuration(shell);
    // Both windows are cast to QDialog so that one check serves either row, whichever window is
    // expected.
    QDialog* expected = tcp ? static_cast<QDialog*>(shell.windows->FModbus_TCP_Master_Set_Access)
                            : static_cast<QDialog*>(shell.windows->FSetAccess);
    QDialog* other = tcp ? static_cast<QDialog*>(shell.windows->FSetAccess)
                         : static_cast<QDialog*>(shell.windows->FModbus_TCP_Master_Set_Access);
    bool opened = false;
    test::when_shown(expected, [expected, &opened] {
      opened = true;
      // reject closes the window from inside the reaction, so the click on Btn_ModM_SetAccess can
      // return and the flag can be checked.
      expected->reject();
    });
    QTest::mouseClick(shell.main().Btn_ModM_SetAccess, Qt::LeftButton);
    QVERIFY(opened);
    QVERIFY(!other->isVisible());
  }

  void a_language_switch_reaches_the_table_windows() {
    TestShell shell(4);
    shell.start();
    // The three captions come from text numbers 168, 230 and 281; each is replaced with a German
    // text before the switch.
    shell.ctx.texts.set(168, "KNX-Zugriff");
    shell.ctx.texts.set(230, "Modbus-Zugriff");
    shell.ctx.texts.set(281, "Modbus-TCP-Zugriff");
    // None of the windows is shown in this slot, so the titles prove that Change_Language reaches
    // windows that are still hidden.
    shell.main().Change_Language();
    QCOMPARE(shell.windows->FKNXAccess->windowTitle(), QStringLiteral("KNX-Zugriff"));
    QCOMPARE(shell.windows->FSetAccess->windowTitle(), QStringLiteral("Modbus-Zugriff"));
    QCOMPARE(shell.windows->FModbus_TCP_Master_Set_Access->windowTitle(),
             QStringLiteral("Modbus-TCP-Zugriff"));
  }
};

QTEST_MAIN(AccessWindowsInShellTest)
#include "access_windows_in_shell_test.moc"
