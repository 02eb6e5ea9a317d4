// "Import from ETS…" in the KNX Access window: the preview's tree, mapping and defaults, the
// password asked again while it is wrong, the import as one step to undo, the summary, and the
// window's OK writing the imported rows.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>
#include <filesystem>

#include "core/ets/group_addresses.h"
#include "core/knx/knx_access.h"
#include "gui/ets_import_dialog.h"
#include "gui/knx_access_window.h"
#include "gui/services.h"
#include "gui/support/grid_fakes.h"
#include "gui/support/screenshots.h"
#include "gui/widgets/access_grid.h"
#include "support/ets_fixtures.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::GridContext;
using orv::gui::test::save_screenshot;
namespace fixtures = orv::test;

namespace {

// This is a group address export: quoted fields separated by ";" with CRLF line ends. Rows like
// "1/-/-" and "1/2/-" are ranges, and the rest are addresses. The ";" inside the quoted
// description must not split that field. Security "On" on the energy meter and the missing type on
// "Hall spare" give the per-address findings. "Broken", the file's thirteenth line, is expected as
// a file finding for an invalid group address.
const char* const kCsv =
    "\"Group name\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";\"DatapointType\";"
    "\"Security\"\r\n"
    "\"Lighting\";\"1/-/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
    "\"Ground floor\";\"1/2/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
    "\"Hall ceiling on/off\";\"1/2/3\";\"\";\"\";\"switch; east side\";\"DPST-1-1\";\"Auto\"\r\n"
    "\"Hall dimming\";\"1/2/4\";\"\";\"\";\"\";\"DPST-3-7\";\"Auto\"\r\n"
    "\"Hall brightness\";\"1/2/5\";\"\";\"\";\"\";\"DPST-5-1\";\"Auto\"\r\n"
    "\"Hall temperature\";\"1/2/6\";\"\";\"\";\"\";\"DPST-9-1\";\"Auto\"\r\n"
    "\"Hall spare\";\"1/2/7\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
    "\"Heating\";\"2/-/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
    "\"First floor\";\"2/1/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
    "\"Valve bath\";\"2/1/1\";\"\";\"\";\"\";\"DPST-5-1\";\"Auto\"\r\n"
    "\"Energy meter\";\"2/1/2\";\"\";\"\";\"\";\"DPST-13-13\";\"On\"\r\n"
    "\"Broken\";\"2/9/1\";\"\";\"\";\"\";\"DPST-1-1\";\"Auto\"\r\n";

// Writes bytes unchanged under name in the temporary directory and returns the full path, ready
// for use_file.
std::string write(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes.data(), qint64(bytes.size()));
  return path.toStdString();
}

}  // namespace

class EtsImportTest : public QObject {
  Q_OBJECT

  std::unique_ptr<GridContext> env;
  // Built from env->ctx in init; cleanup resets it before env.
  std::unique_ptr<TFKNXAccess> window;

  AccessGrid* grid() const { return window->ACG_KNX_in_Write; }
  std::string cell(int row, int column) const { return grid()->table().cell(row, column); }
  // Replaces the import's file chooser, so the import reads path without a dialog.
  void use_file(const std::string& path) {
    window->ets_import_hooks.choose_file = [path](QWidget*) {
      return QString::fromStdString(path);
    };
  }

 private slots:
  void init() {
    remembered_import_options().reset();  // each test starts as the first import of a run
    env = std::make_unique<GridContext>(4);
    window = std::make_unique<TFKNXAccess>(env->ctx);
    window->show();
  }
  void cleanup() {
    window.reset();
    env.reset();
  }

  void button_is_in_the_window() {
    QVERIFY(window->findChild<QPushButton*>(QStringLiteral("Btn_ImportEts")) != nullptr);
    QCOMPARE(window->Btn_ImportEts->text(), QStringLiteral("Import from ETS…"));
  }

  void preview_shows_the_tree_the_mapping_and_the_findings() {
    use_file(write(env->dir, "ga.csv", kCsv));
    bool previewed = false;
    // run_preview takes the place of running the preview dialog, and the int it returns is used as
    // the dialog's result.
    window->ets_import_hooks.run_preview = [&](TFEtsImport& d) {
      previewed = true;
      QTreeWidget* tree = d.TV_Addresses;
      // Ranges as the tree's top levels, addresses below them.
      [&] {
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Lighting"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Ground floor"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->childCount(), 5);
        // Length, Bit Mode, Position per address: 1 bit and 4 bits share byte 0.
        auto row = [&](std::size_t i) {
          const QTreeWidgetItem* it = d.address_item(i);
          return it->text(TFEtsImport::ColLength) + " " + it->text(TFEtsImport::ColBitMode) + " " +
                 it->text(TFEtsImport::ColPosition);
        };
        // Reading "Length Bit Mode Position": DPST-1-1 is one bit at bit 0 of byte 0, and DPST-3-7
        // is four bits from bit 1 of the same byte. DPST-5-1 is one byte at 1, and DPST-9-1 two
        // bytes from 2.
        QCOMPARE(row(0), QStringLiteral("1 0 0"));
        QCOMPARE(row(1), QStringLiteral("4 1 0"));
        QCOMPARE(row(2), QStringLiteral("1 No 1"));
        QCOMPARE(row(3), QStringLiteral("2 No 2"));
        QCOMPARE(row(4), QStringLiteral("  "));  // untyped: skipped by default
        // Item 4 is Hall spare, which has no datapoint type. Item 6 is Energy meter, whose
        // Security is "On".
        QVERIFY(d.address_item(4)->text(TFEtsImport::ColFinding).contains("no datapoint type"));
        QVERIFY(d.address_item(6)->text(TFEtsImport::ColFinding).contains("Data Secure"));
        // The bad address is a finding of the file.
        QCOMPARE(d.LB_Findings->count(), 1);
        QCOMPARE(d.LB_Findings->item(0)->text(),
                 QStringLiteral("Broken: not a valid group address (2/9/1, line 13)"));
        // These are the defaults before any choice changes: the source address and the counts.
        QCOMPARE(d.E_Source_Address->text(), QStringLiteral("1.1.200"));
        QCOMPARE(d.L_Counts->text(), QStringLiteral("6 added, 0 updated, 2 skipped"));

        // Unchecking a range leaves its addresses out; the places close up.
        tree->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        // Unchecking Heating leaves out Valve bath and Energy meter: 6 added becomes 4, and 2
        // skipped becomes 4. QTRY polls, so the counts may update later.
        QTRY_COMPARE(d.L_Counts->text(), QStringLiteral("4 added, 0 updated, 4 skipped"));
        // Untyped as disabled, the range path in the mnemonic, another start.
        d.CB_Untyped->setCurrentIndex(1);
        d.CB_With_Path->setChecked(true);
        d.E_Start_Position->setValue(10);
        QTRY_COMPARE(d.address_item(4)->text(TFEtsImport::ColLength), QString());
        QTRY_COMPARE(d.address_item(0)->text(TFEtsImport::ColPosition), QStringLiteral("10"));
        QCOMPARE(d.L_Counts->text(), QStringLiteral("5 added, 0 updated, 3 skipped"));
      }();
      save_screenshot(&d, QStringLiteral("ets_import_preview"));
      QTest::mouseClick(d.Btn_Import, Qt::LeftButton);
      // Clicking Import closes the dialog, and its result is passed back as run_preview's return.
      return d.result();
    };
    window->Btn_ImportEtsClick();
    QVERIFY(previewed);

    // Rows 1..5 hold the import; the untyped one is disabled with an empty Length.
    QCOMPARE(cell(1, knx::ColDestinationAddress), std::string("1/2/3"));
    // The mnemonic carries the range path because "Range path in the mnemonic" was checked.
    QCOMPARE(cell(1, knx::ColMnemonic), std::string("Lighting/Ground floor/Hall ceiling on/off"));
    QCOMPARE(cell(1, knx::ColPosition), std::string("10"));
    QCOMPARE(cell(5, knx::ColDestinationAddress), std::string("1/2/7"));
    QCOMPARE(cell(5, knx::ColEnable), std::string("N"));
    // The untyped address is imported disabled with no Length. Only the enabled rows get a Number,
    // so row 5 has none.
    QCOMPARE(cell(5, knx::ColLength), std::string());
    QCOMPARE(cell(6, knx::ColSourceAddress), std::string());
    QCOMPARE(cell(1, knx::ColNumber), std::string("1"));  // renumbered
    QCOMPARE(cell(5, knx::ColNumber), std::string());

    // The summary: counts and reasons.
    const QStringList infos = env->prompter.informations();
    QCOMPARE(infos.size(), 1);
    // One information box reports the counts, why addresses were skipped, and the file finding.
    QVERIFY(infos[0].contains("5 added, 0 updated, 3 skipped"));
    QVERIFY(infos[0].contains("2 × not selected"));
    QVERIFY(infos[0].contains("not a valid group address"));

    // One step to undo, and back.
    QUndoStack* undo = grid()->grid_model()->undo_stack();
    // The whole import is a single undo step. Undo empties row 1 and redo restores it.
    QCOMPARE(undo->count(), 1);
    undo->undo();
    QCOMPARE(cell(1, knx::ColSourceAddress), std::string());
    undo->redo();
    QCOMPARE(cell(1, knx::ColDestinationAddress), std::string("1/2/3"));

    // OK checks and writes as for typed rows.
    QTest::mouseClick(window->Btn_OK, Qt::LeftButton);
    QVERIFY(env->prompter.errors().isEmpty());
    const auto saved = knx::load_document(env->ctx.files.knx_access);
    QCOMPARE(saved.rows.size(), std::size_t(5));
    // The five imported rows are saved, in table order; the fourth is Hall temperature, 1/2/6.
    QCOMPARE(saved.rows[3].destination_address, std::string("1/2/6"));
  }

  // The preview shows what each address becomes: skipped ones start unticked (and say why), the
  // Mnemonic column follows "Range path in the mnemonic", the findings fit their column, and the
  // choices are offered again at the next import.
  void the_preview_shows_what_each_address_becomes() {
    use_file(write(env->dir, "ga.csv", kCsv));
    window->ets_import_hooks.run_preview = [&](TFEtsImport& d) {
      [&] {
        // The same item pointer is checked again after choices change, so the tree is expected to
        // keep its items.
        QTreeWidgetItem* untyped = d.address_item(4);  // 1/2/7, no datapoint type
        QTRY_COMPARE(untyped->checkState(TFEtsImport::ColName), Qt::Unchecked);
        QVERIFY(untyped->text(TFEtsImport::ColFinding).contains("no datapoint type"));
        QCOMPARE(d.address_item(0)->checkState(TFEtsImport::ColName), Qt::Checked);
        QCOMPARE(d.address_item(0)->text(TFEtsImport::ColMnemonic),
                 QStringLiteral("Hall ceiling on/off"));
        QCOMPARE(d.TV_Addresses->headerItem()->text(TFEtsImport::ColMnemonic),
                 QStringLiteral("Mnemonic"));
        const QFontMetrics metrics = d.TV_Addresses->fontMetrics();
        // The Finding column is at least as wide as the untyped row's finding text in the tree's
        // font.
        QVERIFY(d.TV_Addresses->columnWidth(TFEtsImport::ColFinding) >=
                metrics.horizontalAdvance(untyped->text(TFEtsImport::ColFinding)));
        d.CB_With_Path->setChecked(true);
        QTRY_COMPARE(d.address_item(0)->text(TFEtsImport::ColMnemonic),
                     QStringLiteral("Lighting/Ground floor/Hall ceiling on/off"));
        // A choice that decides skipping looks anew: untyped ones imported disabled are ticked.
        d.CB_Untyped->setCurrentIndex(1);
        // Choosing to import untyped addresses disabled re-evaluates skipping, so Hall spare
        // becomes ticked.
        QTRY_COMPARE(untyped->checkState(TFEtsImport::ColName), Qt::Checked);
        // Setting APCI to Read should show up in the Apci cell of every imported row; row 1 is
        // checked.
        d.CB_APCI->setCurrentText(QStringLiteral("Read"));
      }();
      QTest::mouseClick(d.Btn_Import, Qt::LeftButton);
      return d.result();
    };
    window->Btn_ImportEtsClick();
    QCOMPARE(cell(5, knx::ColDestinationAddress), std::string("1/2/7"));
    QCOMPARE(cell(5, knx::ColEnable), std::string("N"));  // untyped: imported disabled
    QCOMPARE(cell(1, knx::ColApci), std::string("Read"));

    // The next import offers the same choices.
    bool offered = false;
    // This hook only reads whether the previous choices are offered again, then rejects. Those
    // remembered options are why init resets them.
    window->ets_import_hooks.run_preview = [&](TFEtsImport& d) {
      offered = d.CB_With_Path->isChecked() && d.CB_Untyped->currentIndex() == 1 &&
                d.CB_APCI->currentText() == QStringLiteral("Read");
      return int(QDialog::Rejected);
    };
    window->Btn_ImportEtsClick();
    QVERIFY(offered);
  }

  void reimport_skips_what_is_in_the_table() {
    use_file(write(env->dir, "ga.csv", kCsv));
    window->ets_import_hooks.run_preview = [](TFEtsImport& d) {
      // Imports everything the defaults allow, as one undo step. Clearing the prompter afterwards
      // keeps later checks to new messages.
      d.Btn_ImportClick();
      return d.result();
    };
    window->Btn_ImportEtsClick();
    QCOMPARE(grid()->grid_model()->undo_stack()->count(), 1);
    env->prompter.clear();
    int count_before = 0;
    // Counts filled rows by scanning down to the first empty Source Address.
    while (!cell(count_before + 1, knx::ColSourceAddress).empty())
      ++count_before;

    // Everything is in the table: Import stays disabled, nothing changes.
    bool import_enabled = true;
    // With every address already in the table, Import is disabled. Rejecting the dialog leaves one
    // undo step and the same row count.
    window->ets_import_hooks.run_preview = [&](TFEtsImport& d) {
      import_enabled = d.Btn_Import->isEnabled();
      return int(QDialog::Rejected);
    };
    window->Btn_ImportEtsClick();
    QVERIFY(!import_enabled);
    QCOMPARE(grid()->grid_model()->undo_stack()->count(), 1);
    int count_after = 0;
    while (!cell(count_after + 1, knx::ColSourceAddress).empty())
      ++count_after;
    QCOMPARE(count_after, count_before);
  }

  // The Source Address field is checked as the command-line tool checks --source-address.
  void source_address_must_be_an_individual_address() {
    use_file(write(env->dir, "ga.csv", kCsv));
    bool accepted = true;
    window->ets_import_hooks.run_preview = [&](TFEtsImport& d) {
      // "1/2/3" is written as a group address, not an individual one. Import is refused, the
      // dialog is not accepted, one error text is shown, and the table stays empty.
      d.E_Source_Address->setText(QStringLiteral("1/2/3"));
      d.Btn_ImportClick();
      accepted = d.result() == QDialog::Accepted;
      return d.result();
    };
    window->Btn_ImportEtsClick();
    QVERIFY(!accepted);
    QCOMPARE(env->prompter.errors().size(), 1);
    QCOMPARE(env->prompter.errors()[0], env->ctx.text(218));
    QVERIFY(cell(1, knx::ColSourceAddress).empty());
  }

  // A damaged AES project is reported as damaged, and no password is asked for again.
  void damaged_protected_project_is_not_a_wrong_password() {
    const std::string password = "Geheim";
    // The project password is turned into the zip password by ets::derived_project_password, and
    // both inner entries are AES-protected with it.
    const std::string zip_password = ets::derived_project_password(password);
    std::string inner = fixtures::zip_bytes(
        {{"project.xml", "<KNX/>", fixtures::Protection::Aes, zip_password},
         {"0.xml", fixtures::installation_xml(""), fixtures::Protection::Aes, zip_password}});
    // A ZIP local file header has 30 fixed bytes before the file name. The first "0.xml" is that
    // entry's name in its local header, so subtracting 30 gives the header's start.
    const std::size_t header = inner.find("0.xml") - 30;
    // Reads a little-endian 16-bit number, as ZIP stores them.
    auto u16 = [&](std::size_t at) {
      return std::size_t(static_cast<unsigned char>(inner[at])) |
             std::size_t(static_cast<unsigned char>(inner[at + 1])) << 8;
    };
    // The entry's data starts after the header, the name (length at offset 26) and the extra field
    // (length at offset 28).
    const std::size_t data = header + 30 + u16(header + 26) + u16(header + 28);
    // XOR with 0x55 changes one byte inside the entry's data. The test expects one password prompt
    // and a "damaged archive" error, so the password is accepted and the damage is found
    // afterwards.
    inner[data + 16 + 2 + 20] = char(inner[data + 16 + 2 + 20] ^ 0x55);
    use_file(write(env->dir, "damaged.knxproj",
                   fixtures::zip_bytes({{"P-0A1B.zip", inner, fixtures::Protection::None, ""}})));
    int asked = 0;
    // Counts the prompts and always answers with the right password.
    window->ets_import_hooks.ask_password = [&](QWidget*, const QString&) {
      ++asked;
      return std::optional<QString>(QString::fromStdString(password));
    };
    window->Btn_ImportEtsClick();
    QCOMPARE(asked, 1);
    QCOMPARE(env->prompter.errors().size(), 1);
    QVERIFY(env->prompter.errors()[0].contains(QStringLiteral("damaged archive")));
  }

  void password_is_asked_again_while_it_is_wrong() {
    fixtures::ProjectFixture p;
    // Address 2563 in the range 2048–4095 is 1 × 2048 + 2 × 256 + 3, which is expected in the
    // table as 1/2/3.
    p.installation_xml = fixtures::installation_xml(
        "<GroupRange Name=\"Lighting\" RangeStart=\"2048\" RangeEnd=\"4095\">"
        "<GroupAddress Address=\"2563\" Name=\"Hall\" DatapointType=\"DPST-1-1\" />"
        "</GroupRange>");
    p.protection = fixtures::Protection::Aes;
    p.schema = 21;
    p.password = "Geheim";
    use_file(write(env->dir, "site.knxproj", fixtures::project_bytes(p)));
    QStringList prompts;
    QStringList typed = {"falsch", "Geheim"};
    // Answers each prompt with the next typed password: first the wrong one, then the right one.
    // The prompt text changes after the wrong one.
    window->ets_import_hooks.ask_password = [&](QWidget*, const QString& prompt) {
      prompts << prompt;
      return std::optional<QString>(typed.takeFirst());
    };
    window->ets_import_hooks.run_preview = [](TFEtsImport& d) {
      d.Btn_ImportClick();
      return d.result();
    };
    window->Btn_ImportEtsClick();
    QCOMPARE(prompts,
             QStringList({QStringLiteral("The project is protected by a password. Password:"),
                          QStringLiteral("Wrong password. Password:")}));
    QCOMPARE(cell(1, knx::ColDestinationAddress), std::string("1/2/3"));

    // Cancelled at the prompt: nothing happens.
    window->ets_import_hooks.ask_password = [](QWidget*, const QString&) {
      // An empty optional means the prompt was cancelled, and the preview is never reached.
      return std::optional<QString>();
    };
    bool previewed = false;
    window->ets_import_hooks.run_preview = [&](TFEtsImport&) {
      previewed = true;
      return int(QDialog::Rejected);
    };
    window->Btn_ImportEtsClick();
    QVERIFY(!previewed);
  }

  // A project larger than the data area: what fits is imported, the rest reported by name.
  void large_project_fills_the_data_area_and_reports_the_rest() {
    fixtures::ProjectFixture p;
    p.installation_xml = fixtures::generated_installation(5000);
    use_file(write(env->dir, "large.knxproj", fixtures::project_bytes(p)));
    QString counts;
    window->ets_import_hooks.run_preview = [&](TFEtsImport& d) {
      counts = d.L_Counts->text();
      d.Btn_ImportClick();
      return d.result();
    };
    window->Btn_ImportEtsClick();
    // 1, 8, 16 and 32 bits in turn: the 1439 bytes hold 815 of them.
    QCOMPARE(counts, QStringLiteral("815 added, 0 updated, 4185 skipped"));
    // Row 815 is filled and row 816 is empty, so the imported rows occupy rows 1–815 of the table.
    QVERIFY(!cell(815, knx::ColDestinationAddress).empty());
    QVERIFY(cell(816, knx::ColSourceAddress).empty());
    const QStringList infos = env->prompter.informations();
    QCOMPARE(infos.size(), 1);
    QVERIFY(infos[0].contains("4185 × no room left in the data area"));
    // OK saves exactly the 815 imported rows without errors.
    QTest::mouseClick(window->Btn_OK, Qt::LeftButton);
    QVERIFY(env->prompter.errors().isEmpty());
    QCOMPARE(knx::load_document(env->ctx.files.knx_access).rows.size(), std::size_t(815));
  }

  void unreadable_file_is_an_error_box() {
    // A cut-off XML export gives an error box starting "The file cannot be read: " and adds no
    // undo step.
    use_file(write(env->dir, "bad.xml", "<GroupAddress-Export><oops"));
    window->Btn_ImportEtsClick();
    QCOMPARE(env->prompter.errors().size(), 1);
    QVERIFY(env->prompter.errors()[0].startsWith("The file cannot be read: "));
    QCOMPARE(grid()->grid_model()->undo_stack()->count(), 0);
  }

  void summary_screenshot() {
    use_file(write(env->dir, "ga.csv", kCsv));
    window->ets_import_hooks.run_preview = [](TFEtsImport& d) {
      d.Btn_ImportClick();
      return d.result();
    };
    window->Btn_ImportEtsClick();
    QCOMPARE(env->prompter.informations().size(), 1);
    // The fake prompter only records text. A real MessageBoxPrompter builds the box from the
    // recorded summary, so the screenshot shows it as a user would see it.
    MessageBoxPrompter real(&env->ctx.texts);
    auto box = real.make_box(MessageBoxPrompter::Kind::Information, window.get(),
                             env->prompter.informations()[0]);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    save_screenshot(box.get(), QStringLiteral("ets_import_summary"));
    // Resized so the imported rows and the Data Area show in the window's screenshot.
    window->resize(1205, 420);
    save_screenshot(window.get(), QStringLiteral("ets_import_in_knx_access"));
  }
};

QTEST_MAIN(EtsImportTest)
#include "ets_import_test.moc"
