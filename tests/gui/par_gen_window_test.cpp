// The Set Communication window through its public face, for every product type it builds: the
// document it reads at each showing, the stacking of its boxes, collapsing, the dot of the octet
// edits, Cancel and the close icon, the checks on OK and the document it writes.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/parameters/par_gen_document.h"
#include "core/parameters/par_gen_elements.h"
#include "gui/main_window.h"
#include "gui/par_gen_window.h"
#include "support/fakes.h"
#include "support/screenshots.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::RecordingPrompter;
using orv::gui::test::save_screenshot;
using orv::gui::test::TestShell;
using orv::gui::test::when_shown;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so the comparison with par_gen_xml is byte for byte, line
// endings included.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& path, const std::string& bytes) {
  // The temporary stream truncates the file and is closed at the end of this statement, so the
  // bytes are complete on disk before the window reads them.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bottom edge in parent coordinates, used by the stacking checks below.
int bottom(const QWidget* w) {
  return w->y() + w->height();
}

// The whole program of one product type with the active configuration "Plant".
struct Shell {
  // Builds the project folder "Plant" with a bin subfolder and makes it the active configuration;
  // ParGen.xml itself is not written, so every test starts without a document unless it writes
  // one.
  explicit Shell(ProductType type = 4) : shell(type) {
    shell.start();
    folder = shell.projects() / "Plant";
    fs::create_directories(folder / "bin");
    shell.ctx.settings.Conf_Name = "Plant";
    shell.ctx.Conf_Folder = folder;
    // Set_Files must run after Conf_Folder is set, since document() reads the path it derives into
    // ctx.files.par_gen.
    shell.main().Set_Files();
    w = shell.windows->FParGen;
  }

  fs::path document() const { return shell.ctx.files.par_gen; }
  // Returns caption n of the text table currently loaded, so expected messages follow the active
  // language.
  QString text(int n) const { return shell.ctx.text(n); }

  // Shows the window (not modally, so that the test keeps running) and makes it active.
  bool open() {
    // Shown without exec so the test can go on driving the window; waiting for exposure and
    // activation lets key and focus events land.
    w->show();
    if (!QTest::qWaitForWindowExposed(w)) return false;
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
  }

  template <class T>
  T* control(const QString& name) const {
    // Looks the control up by its objectName and returns nullptr when no child of that type has
    // the name; callers check that.
    return w->findChild<T*>(name);
  }
  QLineEdit* edit(const QString& name) const { return control<QLineEdit>(name); }

  // Replaces an edit's text as a user would: select everything, then type.
  void type_into(const QString& name, const QString& text) const {
    QLineEdit* e = edit(name);
    // Fails with the control's name in the message when the edit does not exist.
    QVERIFY2(e != nullptr, qPrintable(name));
    e->setFocus();
    e->selectAll();
    // An empty text cannot be typed, so Delete clears the selection instead; without it the old
    // text would remain.
    if (text.isEmpty()) {
      QTest::keyClick(e, Qt::Key_Delete);
    } else {
      QTest::keyClicks(e, text);
    }
  }

  void click(QPushButton* button) const { QTest::mouseClick(button, Qt::LeftButton); }

  TestShell shell;
  fs::path folder;
  TFParGen* w = nullptr;
};

// "name=value" entries: an edit takes the text; "[x]" / "[ ]" check or clear a check box;
// "#n" selects item n of a list.
void apply_entries(Shell& s, const QStringList& entries) {
  for (const QString& entry : entries) {
    // Each entry is split at its first '='; for example "CB_Par_Modbus_Master=#2" gives the name
    // "CB_Par_Modbus_Master" and the value "#2", which selects index 2.
    const qsizetype eq = entry.indexOf('=');
    const QString name = entry.left(eq);
    const QString value = entry.mid(eq + 1);
    if (value == QStringLiteral("[x]") || value == QStringLiteral("[ ]")) {
      auto* c = s.control<QCheckBox>(name);
      QVERIFY2(c != nullptr, qPrintable(name));
      // Only "[x]" checks the box; "[ ]" clears it.
      c->setChecked(value == QStringLiteral("[x]"));
    } else if (value.startsWith('#')) {
      auto* l = s.control<QComboBox>(name);
      QVERIFY2(l != nullptr, qPrintable(name));
      l->setCurrentIndex(value.mid(1).toInt());
    } else {
      QLineEdit* e = s.edit(name);
      QVERIFY2(e != nullptr, qPrintable(name));
      // setText sets the edit directly rather than typing, so the dot handling of the octet edits
      // plays no part here.
      e->setText(value);
    }
  }
}

// The twelve octet edits of a box in focus order.
QStringList octet_names(const QString& box_suffix) {
  // For "Modbus_TCP_Slave" the result runs E_IP1_Modbus_TCP_Slave to E_IP4, then the SM edits,
  // then the GAT edits: twelve names in the order the dot moves through them.
  QStringList out;
  for (const char* part : {"IP", "SM", "GAT"}) {
    for (int i = 1; i <= 4; ++i)
      out << QStringLiteral("E_%1%2_%3").arg(QLatin1String(part)).arg(i).arg(box_suffix);
  }
  return out;
}

}  // namespace

class ParGenWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- showing ---------------------------------------------------------------------------------

  void defaultsOfAConfigurationWithoutDocument() {
    // Type 4 shows the KNX box and the Modbus TCP Slave box; no ParGen.xml exists yet, so every
    // control must show its default.
    Shell s(4);
    QVERIFY(!fs::exists(s.document()));
    QVERIFY(s.open());

    const QList<QPair<QString, QString>> edits = {
        {"E_ID_DEV_KNX", "1.1.200"},
        {"E_IP1_Modbus_TCP_Slave", "192"},
        {"E_IP2_Modbus_TCP_Slave", "168"},
        {"E_IP3_Modbus_TCP_Slave", "0"},
        {"E_IP4_Modbus_TCP_Slave", "5"},
        {"E_SM1_Modbus_TCP_Slave", "255"},
        {"E_SM2_Modbus_TCP_Slave", "255"},
        {"E_SM3_Modbus_TCP_Slave", "255"},
        {"E_SM4_Modbus_TCP_Slave", "0"},
        {"E_GAT1_Modbus_TCP_Slave", "192"},
        {"E_GAT2_Modbus_TCP_Slave", "168"},
        {"E_GAT3_Modbus_TCP_Slave", "0"},
        {"E_GAT4_Modbus_TCP_Slave", "1"},
        {"E_Port_Modbus_TCP_Slave", "502"},
        {"E_Modbus_TCP_Slave_Diagnostic", "0"},
    };
    for (const auto& [name, text] : edits) {
      // Each edit must exist and be visible, and its name is printed if it is not.
      QVERIFY2(s.edit(name) != nullptr && s.edit(name)->isVisible(), qPrintable(name));
      QCOMPARE(s.edit(name)->text(), text);
    }
    QCOMPARE(s.w->CB_KNX_Type->currentText(), QStringLiteral("KNX TP"));
    // The KNX type list shows its default but cannot be changed by the user.
    QVERIFY(!s.w->CB_KNX_Type->isEnabled());
    for (QCheckBox* c : {s.w->CB_En_GAT_Modbus_TCP_Slave, s.w->CB_Modbus_TCP_Slave_Diagnostic,
                         s.w->CB_ModbusTCPSlave_ReadInput}) {
      QVERIFY2(c->isVisible() && !c->isChecked(), qPrintable(c->objectName()));
    }
    // Filling the controls at showing does not count as a change, and the read-back values equal a
    // fresh ParGenValues of the type.
    QVERIFY(!s.w->Is_Change);
    QCOMPARE(s.w->values(), ParGenValues(4));

    // Captions from the text table.
    // The title names the configuration it edits.
    QCOMPARE(s.w->windowTitle(), QStringLiteral("Set Communication \u2014 Plant"));
    QCOMPARE(s.w->L_SW_Code->text(), QStringLiteral("CFG-K04"));
    QCOMPARE(s.w->L_SW_Desc->text(), QStringLiteral("Set Communication Setting"));
    QCOMPARE(s.w->GB_KNX->title(), QStringLiteral(" KNX "));
    QCOMPARE(s.w->GB_Modbus_TCP_Slave->title(), QStringLiteral(" Modbus TCP Slave "));
    QCOMPARE(s.w->CB_ModbusTCPSlave_ReadInput->text(),
             QStringLiteral("Read with Input Register / Status Function"));
    QCOMPARE(s.w->Btn_KNX_Collapse->toolTip(), QStringLiteral("Collapse"));
    QCOMPARE(s.w->Btn_KNX_Expande->toolTip(), QStringLiteral("Expand"));

    // The two boxes of the type, both expanded.
    QCOMPARE(s.w->stacked_boxes(),
             (std::vector<QGroupBox*>{s.w->GB_KNX, s.w->GB_Modbus_TCP_Slave}));
    for (QGroupBox* other :
         {s.w->GB_Modbus_Master, s.w->GB_Modbus_Slave, s.w->GB_Modbus_TCP_Master}) {
      QVERIFY2(!other->isVisible(), qPrintable(other->objectName()));
    }
    // Worked numbers for the stacking: KNX runs from 70 to 161, the next box starts 6 below at 167
    // and ends at 458; OK sits 13 below at 471 and the window is 458 + 54 = 512 high.
    QCOMPARE(s.w->GB_KNX->geometry(), QRect(8, 70, 296, 91));
    QCOMPARE(s.w->GB_Modbus_TCP_Slave->geometry(), QRect(8, 167, 296, 291));
    QCOMPARE(s.w->Btn_OK->y(), 471);
    QCOMPARE(s.w->Btn_Cancel->y(), 471);
    QCOMPARE(s.w->size(), QSize(312, 512));
    // Equal minimum and maximum sizes mean the window is fixed in size and only the collapse
    // buttons change its height.
    QCOMPARE(s.w->minimumSize(), s.w->maximumSize());
    QCOMPARE(s.w->Btn_KNX_Collapse->geometry(), QRect(280, 10, 11, 11));
    QVERIFY(s.w->Btn_KNX_Collapse->isVisible());
    QVERIFY(!s.w->Btn_KNX_Expande->isVisible());

    // Cancel right after opening closes without a question.
    s.click(s.w->Btn_Cancel);
    // With no change made, Cancel asks nothing, closes with Rejected and writes no document.
    QVERIFY(s.shell.prompter.boxes.empty());
    QVERIFY(!s.w->isVisible());
    QCOMPARE(s.w->result(), int(QDialog::Rejected));
    QVERIFY(!fs::exists(s.document()));
  }

  void readsTheDocumentAtEveryShowing() {
    Shell s(4);
    QVERIFY(s.open());
    // The window is closed once before the document exists, so the values below can only come from
    // reading it again at the second showing.
    s.click(s.w->Btn_Cancel);
    write_text(s.document(),
               "<Par_Gen><KNX_ID_DEV> 1.1.33 </KNX_ID_DEV><Modbus_TCP_Slave_EN_GAT>1"
               "</Modbus_TCP_Slave_EN_GAT><Modbus_TCP_Slave_Port/></Par_Gen>");
    QVERIFY(s.open());
    // The spaces around the device address are kept as read, not trimmed.
    QCOMPARE(s.w->E_ID_DEV_KNX->text(), QStringLiteral(" 1.1.33 "));
    QVERIFY(s.w->CB_En_GAT_Modbus_TCP_Slave->isChecked());
    // An element that is present but empty gives an empty edit; only a missing element falls back
    // to the default.
    QCOMPARE(s.w->E_Port_Modbus_TCP_Slave->text(), QString());             // present but empty
    QCOMPARE(s.w->E_IP1_Modbus_TCP_Slave->text(), QStringLiteral("192"));  // missing: default
    QVERIFY(!s.w->Is_Change);
    QVERIFY(s.shell.prompter.boxes.empty());
  }

  void malformedDocumentShowsTheParserMessageAndTheDefaults() {
    Shell s(4);
    write_text(s.document(),
               "<Par_Gen><KNX_ID_DEV>1.1.9</KNX_ID_DEV><Modbus_TCP_Slave_Port>"
               "600</Par_Gen>");
    QVERIFY(s.open());
    // The expected message comes from the same reader, so the test does not depend on the parser's
    // wording; it also checks that the message names the file and an offset.
    const Result<ParGenDocument> expected = read_par_gen_document(s.document());
    QVERIFY(!expected.ok());
    QCOMPARE(s.shell.prompter.errors(),
             QStringList{QString::fromStdString(expected.error().message)});
    const QString message = s.shell.prompter.errors().value(0);
    QVERIFY2(message.contains(QStringLiteral("ParGen.xml")), qPrintable(message));
    QVERIFY2(message.contains(QRegularExpression(QStringLiteral("offset \\d+"))),
             qPrintable(message));
    // After a failed read every control shows its default and nothing counts as changed.
    QCOMPARE(s.w->values(), ParGenValues(4));
    QCOMPARE(s.w->E_ID_DEV_KNX->text(), QStringLiteral("1.1.200"));
    QVERIFY(!s.w->Is_Change);
  }

  void unreadableDocumentBoxComesOverTheShownWindow() {
    Shell s(4);
    // A document cut off after its first opening tag.
    write_text(s.document(), "<Par_Gen><KNX_ID_DEV>");
    // As the main window opens it: modally; the window closes once the box has been seen.
    when_shown(s.w, [&s] { s.w->reject(); });
    // exec blocks until the callback rejects the window, which happens only after the window has
    // been shown.
    s.w->exec();
    QCOMPARE(s.shell.prompter.boxes.size(), std::size_t(1));
    const auto& box = s.shell.prompter.boxes.front();
    QCOMPARE(box.kind, RecordingPrompter::Kind::Error);
    // The error box is parented to this window and came when the window was already on screen, so
    // it appears above it.
    QCOMPARE(box.parent, static_cast<QWidget*>(s.w));
    QVERIFY2(box.parent_on_screen, "the box came before the window was on the screen");

    // Shown again: the box comes again, again over the window.
    s.shell.prompter.clear();
    // Hidden and shown again, the unreadable document is read again and gives one new box, again
    // over the visible window.
    s.w->hide();
    QVERIFY(s.open());
    QCOMPARE(s.shell.prompter.errors().size(), 1);
    QVERIFY(s.shell.prompter.boxes.front().parent_on_screen);
  }

  // ---- Cancel and closing ----------------------------------------------------------------------

  void cancelAfterAChangeAsks_data() {
    // Each row names a product type, the control to change and whether the question is answered
    // Yes.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("yes");
    QTest::newRow("edit typed, Yes closes") << 4 << "E_Port_Modbus_TCP_Slave" << true;
    QTest::newRow("edit typed, No stays") << 4 << "E_Port_Modbus_TCP_Slave" << false;
    QTest::newRow("check box clicked, Yes closes") << 4 << "CB_ModbusTCPSlave_ReadInput" << true;
    QTest::newRow("check box clicked, No stays") << 4 << "CB_En_GAT_Modbus_TCP_Slave" << false;
    // The list rows use type 1, whose Modbus Master box holds lists; in type 4 the KNX type list
    // is disabled.
    QTest::newRow("list chosen, Yes closes") << 1 << "CB_Baud_Modbus_Master" << true;
    QTest::newRow("list chosen, No stays") << 1 << "CB_Par_Modbus_Master" << false;
  }

  void cancelAfterAChangeAsks() {
    QFETCH(int, type);
    QFETCH(QString, control);
    QFETCH(bool, yes);
    Shell s(type);
    QVERIFY(s.open());

    QWidget* target = s.w->findChild<QWidget*>(control);
    QVERIFY(target != nullptr);
    QString changed;
    if (auto* e = qobject_cast<QLineEdit*>(target)) {
      e->setFocus();
      // The cursor goes to the end first, so "3" is appended to the default port: 502 becomes
      // "5023".
      QTest::keyClick(e, Qt::Key_End);
      QTest::keyClicks(e, QStringLiteral("3"));
      changed = e->text();
      QCOMPARE(changed, QStringLiteral("5023"));
    } else if (auto* c = qobject_cast<QCheckBox*>(target)) {
      // The click lands 8 pixels from the left at half height, inside the check box, and must
      // leave it checked.
      QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
      QVERIFY(c->isChecked());
    } else if (auto* l = qobject_cast<QComboBox*>(target)) {
      l->setFocus();
      const int before = l->currentIndex();
      // When the last item is current, Down would not move, so Up is pressed instead; either way
      // the index must change by one.
      const bool last = before + 1 == l->count();
      QTest::keyClick(l, last ? Qt::Key_Up : Qt::Key_Down);
      QCOMPARE(l->currentIndex(), last ? before - 1 : before + 1);
    }
    QVERIFY(s.w->Is_Change);

    // The answer is queued before Cancel, so the question is answered without a real message box.
    s.shell.prompter.answer(yes);
    s.click(s.w->Btn_Cancel);
    // Exactly one question is asked, and it is caption 167 of the text table.
    QCOMPARE(s.shell.prompter.questions(), QStringList{s.text(167)});
    QCOMPARE(s.shell.prompter.questions().value(0),
             QStringLiteral("Do you want to exit without saving changes?"));
    // Yes closes with Rejected; No keeps the window open with the typed text and still writes no
    // document.
    QCOMPARE(s.w->isVisible(), !yes);
    if (yes) QCOMPARE(s.w->result(), int(QDialog::Rejected));
    if (!changed.isEmpty() && !yes) QCOMPARE(qobject_cast<QLineEdit*>(target)->text(), changed);
    QVERIFY(!fs::exists(s.document()));
  }

  void everyControlMarksAChange_data() {
    QTest::addColumn<int>("type");
    for (int type : {1, 2, 3, 4}) {
      QTest::addRow("type %d", type) << type;
    }
  }

  void everyControlMarksAChange() {
    QFETCH(int, type);
    Shell s(type);
    QVERIFY(s.open());
    int seen = 0;
    // Is_Change is reset before each control, so every counted control must set the flag by
    // itself.
    for (QGroupBox* box : s.w->stacked_boxes()) {
      for (QWidget* c : box->findChildren<QWidget*>()) {
        // Hidden and disabled controls are skipped, such as the KNX type list, which takes no
        // input.
        if (!c->isVisible() || !c->isEnabled()) continue;
        s.w->Is_Change = false;
        if (auto* e = qobject_cast<QLineEdit*>(c)) {
          // End then Backspace removes the last character, a real edit of the text.
          QTest::keyClick(e, Qt::Key_End);
          QTest::keyClick(e, Qt::Key_Backspace);
        } else if (auto* k = qobject_cast<QCheckBox*>(c)) {
          QTest::mouseClick(k, Qt::LeftButton, {}, QPoint(8, k->height() / 2));
        } else if (auto* l = qobject_cast<QComboBox*>(c)) {
          // Toggles between items 0 and 1, so the index always differs from before.
          l->setCurrentIndex(l->currentIndex() == 0 ? 1 : 0);
        } else {
          // Labels, buttons and other widgets are not counted.
          continue;
        }
        ++seen;
        QVERIFY2(s.w->Is_Change, qPrintable(c->objectName()));
      }
    }
    // Guards against a pass in which no control at all was tried.
    QVERIFY(seen > 0);
  }

  void titleBarCloseNeitherAsksNorWrites() {
    Shell s(4);
    QVERIFY(s.open());
    s.type_into("E_ID_DEV_KNX", QStringLiteral("1.1.9"));
    QVERIFY(s.w->Is_Change);
    // A No is queued, but the close icon must not ask at all, so it stays unused.
    s.shell.prompter.answer(false);
    // close() returns true, the window is hidden with Rejected, and the typed change is dropped
    // without writing.
    QVERIFY(s.w->close());
    QVERIFY(s.shell.prompter.boxes.empty());
    QVERIFY(!s.w->isVisible());
    QCOMPARE(s.w->result(), int(QDialog::Rejected));
    QVERIFY(!fs::exists(s.document()));
  }

  void escapeIsCancel() {
    Shell s(4);
    QVERIFY(s.open());
    s.type_into("E_ID_DEV_KNX", QStringLiteral("1.1.9"));
    // Escape asks the same question as Cancel; with no answer queued the window stays open.
    QTest::keyClick(s.w->E_ID_DEV_KNX, Qt::Key_Escape);
    QCOMPARE(s.shell.prompter.questions(), QStringList{s.text(167)});
    QVERIFY(s.w->isVisible());
  }

  // ---- the dot of the octet edits --------------------------------------------------------------

  void dotMovesToTheNextOctet_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("box");
    // The Modbus_TCP_Slave box serves types 1, 2 and 4 under different titles; types 3 and 1003
    // use the master box.
    QTest::newRow("type 4, Modbus TCP Slave box") << 4 << "Modbus_TCP_Slave";
    QTest::newRow("type 1, Ethernet box") << 1 << "Modbus_TCP_Slave";
    QTest::newRow("type 2, Ethernet box") << 2 << "Modbus_TCP_Slave";
    QTest::newRow("type 3, Modbus TCP Master box") << 3 << "Modbus_TCP_Master";
    QTest::newRow("type 1003, Modbus TCP Master box") << 1003 << "Modbus_TCP_Master";
  }

  void dotMovesToTheNextOctet() {
    QFETCH(int, type);
    QFETCH(QString, box);
    Shell s(type);
    QVERIFY(s.open());
    const QStringList names = octet_names(box);
    // Each product type has exactly one box of twelve octet edits.
    QCOMPARE(s.w->address_octets().size(), std::size_t(12));

    // Typing "10." into IP1 leaves 10 there and goes on in IP2, whose text is selected.
    QLineEdit* ip1 = s.edit(names[0]);
    ip1->setFocus();
    ip1->selectAll();
    // "10." replaces the selected default: 10 stays in IP1, the dot is not inserted and focus
    // moves on.
    QTest::keyClicks(ip1, QStringLiteral("10."));
    QCOMPARE(ip1->text(), QStringLiteral("10"));
    QVERIFY(s.edit(names[1])->hasFocus());
    // IP2's text is selected on arrival, so the typed "3" replaces it rather than being appended.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
    QCOMPARE(s.edit(names[1])->text(), QStringLiteral("3"));

    // The order IP1 .. GAT4; the dot never enters an edit.
    for (int i = 0; i + 1 < names.size(); ++i) {
      QLineEdit* e = s.edit(names[i]);
      e->setFocus();
      const QString before = e->text();
      QTest::keyClick(e, Qt::Key_Period);
      QCOMPARE(e->text(), before);
      QVERIFY2(s.edit(names[i + 1])->hasFocus(), qPrintable(names[i]));
    }

    // In GAT4 nothing happens.
    QLineEdit* gat4 = s.edit(names[11]);
    // GAT4 is the last of the twelve, so a dot there neither moves focus nor enters the text; its
    // default in every row is "1".
    gat4->setFocus();
    QTest::keyClick(gat4, Qt::Key_End);
    QTest::keyClick(gat4, Qt::Key_Period);
    QCOMPARE(gat4->text(), QStringLiteral("1"));
    QVERIFY(gat4->hasFocus());

    // Other keys reach the edit unchanged: no digit filter.
    QTest::keyClicks(gat4, QStringLiteral("a,"));
    // The edits take letters and commas as typed; only the dot is handled apart.
    QCOMPARE(gat4->text(), QStringLiteral("1a,"));
  }

  // ---- pasting a whole address -----------------------------------------------------------------

  void pastingAWholeAddressFillsItsFourOctets_data() {
    QTest::addColumn<int>("type");
    // Each row names the edit holding the first octet and whether the paste comes from the edit's
    // menu or from the keys.
    QTest::addColumn<QString>("first");  // the first octet edit of the address
    QTest::addColumn<bool>("menu");      // pasted from the edit's menu rather than with the keys
    QTest::newRow("type 4, IP address") << 4 << "E_IP1_Modbus_TCP_Slave" << false;
    QTest::newRow("type 4, subnet mask") << 4 << "E_SM1_Modbus_TCP_Slave" << false;
    QTest::newRow("type 4, gateway, from the menu") << 4 << "E_GAT1_Modbus_TCP_Slave" << true;
    QTest::newRow("type 3, IP address") << 3 << "E_IP1_Modbus_TCP_Master" << false;
    QTest::newRow("type 3, subnet mask, from the menu") << 3 << "E_SM1_Modbus_TCP_Master" << true;
  }

  void pastingAWholeAddressFillsItsFourOctets() {
    QFETCH(int, type);
    QFETCH(QString, first);
    QFETCH(bool, menu);
    Shell s(type);
    QVERIFY(s.open());
    QLineEdit* edit = s.edit(first);
    QVERIFY(edit != nullptr);
    edit->setFocus();
    // The surrounding spaces are part of the clipboard text, and the address must still be split
    // into its octets.
    QApplication::clipboard()->setText(QStringLiteral(" 10.20.30.7 "));
    if (menu) {
      edit->selectAll();
      edit->paste();
    } else {
      // The cursor stands after the existing text, yet the paste still fills all four edits.
      QTest::keyClick(edit, Qt::Key_End);  // wherever the cursor stands
      QTest::keySequence(edit, QKeySequence::Paste);
    }
    QStringList octets;
    for (int i = 1; i <= 4; ++i) {
      // The first edit's name has a single '1', its octet digit; replacing it gives the names of
      // the other three, e.g. E_GAT1_Modbus_TCP_Slave becomes E_GAT3_Modbus_TCP_Slave.
      QString name = first;
      octets << s.edit(name.replace(QLatin1Char('1'), QString::number(i)))->text();
    }
    QCOMPARE(octets, (QStringList{"10", "20", "30", "7"}));
    // Filling the octets by pasting counts as a change.
    QVERIFY(s.w->Is_Change);
  }

  void pastingSomethingElsePastesAsUsual_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");  // the edit's text after the paste
    // These rows are not a whole address pasted into the first octet, so the text goes into the
    // edit unchanged.
    QTest::newRow("one octet into the first") << "12"
                                              << "E_IP1_Modbus_TCP_Slave"
                                              << "12";
    QTest::newRow("an octet above 255") << "10.0.0.256"
                                        << "E_IP1_Modbus_TCP_Slave"
                                        << "10.0.0.256";
    QTest::newRow("three octets") << "10.0.7"
                                  << "E_IP1_Modbus_TCP_Slave"
                                  << "10.0.7";
    QTest::newRow("a whole address into the second octet") << "10.0.0.7"
                                                           << "E_IP2_Modbus_TCP_Slave"
                                                           << "10.0.0.7";
  }

  void pastingSomethingElsePastesAsUsual() {
    QFETCH(QString, clipboard);
    QFETCH(QString, edit);
    QFETCH(QString, expected);
    Shell s(4);
    QVERIFY(s.open());
    QLineEdit* e = s.edit(edit);
    e->setFocus();
    e->selectAll();
    QApplication::clipboard()->setText(clipboard);
    QTest::keySequence(e, QKeySequence::Paste);
    QCOMPARE(e->text(), expected);
    // The other octets of the address keep the defaults 192.168.0.5.
    QCOMPARE(s.w->E_IP4_Modbus_TCP_Slave->text(), QStringLiteral("5"));
  }

  // ---- the controls' elements ------------------------------------------------------------------

  void elementNamesAreChecked_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    // Names count only as exact, case-sensitive matches of known elements; an empty name is not
    // known.
    QTest::newRow("KNX device") << "KNX_ID_DEV" << true;
    QTest::newRow("an octet of the gateway's address") << "Modbus_TCP_Slave_GAT4" << true;
    QTest::newRow("the Modbus TCP master's gateway switch") << "Modbus_TCP_Master_EN_GAT" << true;
    QTest::newRow("a fifth octet") << "Modbus_TCP_Slave_IP5" << false;
    QTest::newRow("other letter case") << "knx_id_dev" << false;
    QTest::newRow("empty") << "" << false;
  }

  void elementNamesAreChecked() {
    QFETCH(QString, name);
    QFETCH(bool, known);
    QCOMPARE(is_par_gen_element_name(name.toStdString()), known);
  }

  void everyControlIsBoundToAnElement() {
    // A misspelt binding stops a debug build in the constructor already; a release build lists it.
    for (int type : {1, 2, 3, 4, 1001, 1003}) {
      Shell s(type);
      QStringList unknown;
      // unknown_bindings lists the element names of controls that match no known element; it must
      // be empty for each type.
      for (const std::string& name : s.w->unknown_bindings())
        unknown << QString::fromStdString(name);
      QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1Char(' '))));
    }
  }

  // ---- layout
  // ------------------------------------------------------------------------------------

  void collapsingTheKnxBoxMovesEverythingUp() {
    // Worked numbers: collapsing shrinks KNX from 91 to 26 pixels, so everything below moves up by
    // 65: the slave box from 167 to 102, the buttons from 471 to 406 and the window from 512 to
    // 447.
    Shell s(4);
    QVERIFY(s.open());
    QCOMPARE(s.w->GB_Modbus_TCP_Slave->y(), 167);

    s.click(s.w->Btn_KNX_Collapse);
    QCOMPARE(s.w->GB_KNX->geometry(), QRect(8, 70, 296, 26));
    QCOMPARE(s.w->GB_Modbus_TCP_Slave->geometry(), QRect(8, 102, 296, 291));
    QCOMPARE(s.w->Btn_OK->y(), 471 - 65);
    QCOMPARE(s.w->Btn_Cancel->y(), 471 - 65);
    QCOMPARE(s.w->size(), QSize(312, 512 - 65));
    QVERIFY(!s.w->GB_KNX_Visible);
    QVERIFY(!s.w->Btn_KNX_Collapse->isVisible());
    // The collapse button is swapped for the expand button and the box's own controls are hidden.
    QVERIFY(s.w->Btn_KNX_Expande->isVisible());
    QVERIFY(!s.w->L_KNX_Type->isVisible());
    QVERIFY(!s.w->CB_KNX_Type->isVisible());
    // Collapsing a box is layout only and does not count as a change.
    QVERIFY(!s.w->Is_Change);

    // Closing and opening again keeps it collapsed.
    s.click(s.w->Btn_Cancel);
    // The collapsed state lives in the window, so a Cancel and a new showing keep it collapsed.
    QVERIFY(!s.w->isVisible());
    QVERIFY(s.open());
    QCOMPARE(s.w->GB_KNX->height(), 26);
    QCOMPARE(s.w->GB_Modbus_TCP_Slave->y(), 102);
    QCOMPARE(s.w->size(), QSize(312, 447));
    QVERIFY(s.w->Btn_KNX_Expande->isVisible());

    // Both collapsed: two title strips.
    s.click(s.w->Btn_Modbus_TCP_Slave_Collapse);
    // Both collapsed: the slave strip runs from 102 to 128, so OK sits at 141 and the window is
    // 182 high.
    QCOMPARE(s.w->GB_Modbus_TCP_Slave->geometry(), QRect(8, 102, 296, 26));
    QCOMPARE(s.w->Btn_OK->y(), 128 + 13);
    QCOMPARE(s.w->height(), 128 + 54);

    // Expanding gives the full heights back.
    s.click(s.w->Btn_KNX_Expande);
    // Expanding both gives back the heights, positions and controls of the first showing.
    s.click(s.w->Btn_Modbus_TCP_Slave_Expande);
    QCOMPARE(s.w->GB_KNX->geometry(), QRect(8, 70, 296, 91));
    QCOMPARE(s.w->GB_Modbus_TCP_Slave->geometry(), QRect(8, 167, 296, 291));
    QCOMPARE(s.w->Btn_OK->y(), 471);
    QCOMPARE(s.w->size(), QSize(312, 512));
    QVERIFY(s.w->CB_KNX_Type->isVisible());
    QVERIFY(s.w->E_ID_DEV_KNX->isVisible());
    QVERIFY(s.w->CB_ModbusTCPSlave_ReadInput->isVisible());
    QVERIFY(s.w->Btn_KNX_Collapse->isVisible());
    QVERIFY(!s.w->Btn_KNX_Expande->isVisible());
  }

  void boxesOfEachProductType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("boxes");
    // Each row names a control of every box's last row; the box's height is derived from that
    // control.
    QTest::addColumn<QStringList>("last_rows");  // a control of each box's last row
    QTest::addColumn<QString>("ethernet_title");
    const QString slave = QStringLiteral("GB_Modbus_TCP_Slave");
    QTest::newRow("type 4") << 4 << QStringList{"GB_KNX", slave}
                            << QStringList{"E_ID_DEV_KNX", "CB_ModbusTCPSlave_ReadInput"}
                            << " Modbus TCP Slave ";
    // Types 1 and 1001 show the same boxes, as do types 3 and 1003 below.
    for (int type : {1, 1001}) {
      QTest::addRow("type %d", type)
          << type << QStringList{"GB_KNX", "GB_Modbus_Master", slave}
          << QStringList{"E_ID_DEV_KNX", "CB_Type_Modbus_Master", "E_GAT4_Modbus_TCP_Slave"}
          << " Ethernet ";
    }
    QTest::newRow("type 2") << 2 << QStringList{"GB_KNX", "GB_Modbus_Slave", slave}
                            << QStringList{"E_ID_DEV_KNX", "E_Modbus_Slave_Diagnostic",
                                           "E_GAT4_Modbus_TCP_Slave"}
                            << " Ethernet ";
    for (int type : {3, 1003}) {
      QTest::addRow("type %d", type)
          << type << QStringList{"GB_KNX", "GB_Modbus_TCP_Master"}
          << QStringList{"E_ID_DEV_KNX", "E_CD_Modbus_TCP_Master"} << QString();
    }
  }

  void boxesOfEachProductType() {
    QFETCH(int, type);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, last_rows);
    QFETCH(QString, ethernet_title);
    Shell s(type);
    QVERIFY(s.open());

    QStringList shown;
    for (QGroupBox* b : s.w->stacked_boxes())
      shown << b->objectName();
    QCOMPARE(shown, boxes);
    // Every group box not in the row's list must be hidden, and every listed one shown.
    for (QGroupBox* b : s.w->findChildren<QGroupBox*>()) {
      QCOMPARE(b->isVisible(), boxes.contains(b->objectName()));
    }

    // The stacking rule.
    int top = 70;
    // Stacking rule: a box starts at top, its height is its last row's bottom plus 15, and the
    // next box starts 6 below it; for type 4 KNX, 91 - 15 puts E_ID_DEV_KNX's bottom at 76.
    for (int i = 0; i < boxes.size(); ++i) {
      auto* box = s.control<QGroupBox>(boxes[i]);
      QWidget* last = s.w->findChild<QWidget*>(last_rows[i]);
      QVERIFY(last != nullptr && last->isVisible());
      QCOMPARE(last->parentWidget(), box);
      QCOMPARE(box->geometry(), QRect(8, top, 296, bottom(last) + 15));
      // Nothing of the box lies below its last row.
      for (QWidget* c : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // No visible child of the box may reach below its last row.
        if (c->isVisible()) QVERIFY2(bottom(c) <= bottom(last), qPrintable(c->objectName()));
      }
      top = bottom(box) + 6;
    }
    // Takes back the 6-pixel gap added after the last box; OK sits 13 below that bottom and the
    // window is 54 taller than it.
    const int last_bottom = top - 6;
    QCOMPARE(s.w->Btn_OK->y(), last_bottom + 13);
    QCOMPARE(s.w->Btn_Cancel->y(), last_bottom + 13);
    QCOMPARE(s.w->size(), QSize(312, last_bottom + 54));

    if (!ethernet_title.isEmpty()) {
      QCOMPARE(s.w->GB_Modbus_TCP_Slave->title(), ethernet_title);
    }
    // The port, diagnostic and read-input rows belong to type 4 alone.
    QCOMPARE(s.w->E_Port_Modbus_TCP_Slave->isVisible(), type == 4);
    QCOMPARE(s.w->CB_ModbusTCPSlave_ReadInput->isVisible(), type == 4);
    // A fresh showing of any type holds the defaults of its own type.
    QCOMPARE(s.w->values(), ParGenValues(type));

    // Every list holds the items of its element.
    for (const ParGenElement* e : par_gen_elements(type)) {
      // Only list elements are checked: each must match some visible combo box in both its items
      // and its default index.
      if (e->kind != ElementKind::List) continue;
      bool found = false;
      for (QComboBox* l : s.w->findChildren<QComboBox*>()) {
        if (!l->isVisible()) continue;
        QStringList items;
        for (int i = 0; i < l->count(); ++i)
          items << l->itemText(i);
        QStringList expected;
        for (std::string_view item : e->items)
          expected << QString::fromUtf8(item.data(), qsizetype(item.size()));
        if (items == expected && l->currentIndex() == e->default_index()) found = true;
      }
      QVERIFY2(found, e->name.data());
    }
  }

  // ---- the document ----------------------------------------------------------------------------

  void everyElementGoesThroughItsControl_data() {
    QTest::addColumn<int>("type");
    for (int type : {1, 2, 3, 4, 1001, 1003}) {
      QTest::addRow("type %d", type) << type;
    }
  }

  void everyElementGoesThroughItsControl() {
    QFETCH(int, type);
    Shell s(type);
    // A document where every element differs from its default.
    ParGenValues document(type);
    // Edit texts are numbered v1, v2 and on, so each differs from its default and from every other
    // edit.
    int n = 0;
    for (const ParGenValues::Entry& e : document.entries()) {
      switch (e.element->kind) {
        case ElementKind::Edit:
          document.set_text(e.element->name, "v" + std::to_string(++n));
          break;
        case ElementKind::List:
          // The opposite of the default index, 1 or 0, so every list is changed.
          document.set_list_index(e.element->name, e.element->default_index() == 0 ? 1 : 0);
          break;
        case ElementKind::Check:
          document.set_checked(e.element->name, true);
          break;
      }
    }
    // The assertion passes only when save_par_gen's result tests false.
    QVERIFY(!save_par_gen(s.document(), document));
    QVERIFY(s.open());
    // Every element written must come back through its control, so a control bound to the wrong
    // element would break the comparison.
    QCOMPARE(s.w->values(), document);
  }

  void okWritesTheTwentyElementsOfType4() {
    Shell s(4);
    QVERIFY(s.open());
    s.click(s.w->Btn_OK);
    QVERIFY(s.shell.prompter.boxes.empty());
    QVERIFY(!s.w->isVisible());
    QCOMPARE(s.w->result(), int(QDialog::Accepted));

    const std::string written = read_text(s.document());
    // OK with the defaults writes exactly what par_gen_xml makes of ParGenValues(4).
    QCOMPARE(written, par_gen_xml(ParGenValues(4)));
    QStringList names;
    const QString text = QString::fromStdString(written);
    // Matches opening and self-closing tags only: "</" and "<!--" fail because a name character
    // must follow '<' directly.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<([A-Za-z_0-9]+)[>/]")).globalMatch(text);
    while (it.hasNext())
      names << it.next().captured(1);
    // The root, then the elements in the order they are written.
    QCOMPARE(names, (QStringList{"Par_Gen",
                                 "KNX_TYPE",
                                 "KNX_ID_DEV",
                                 "Modbus_TCP_Slave_Port",
                                 "Modbus_TCP_Slave_EN_DIAGNOSTIC",
                                 "Modbus_TCP_Slave_DIAGNOSTIC_REG",
                                 "Modbus_TCP_Slave_Read_Input_Register",
                                 "Modbus_TCP_Slave_IP1",
                                 "Modbus_TCP_Slave_IP2",
                                 "Modbus_TCP_Slave_IP3",
                                 "Modbus_TCP_Slave_IP4",
                                 "Modbus_TCP_Slave_SM1",
                                 "Modbus_TCP_Slave_SM2",
                                 "Modbus_TCP_Slave_SM3",
                                 "Modbus_TCP_Slave_SM4",
                                 "Modbus_TCP_Slave_GAT1",
                                 "Modbus_TCP_Slave_GAT2",
                                 "Modbus_TCP_Slave_GAT3",
                                 "Modbus_TCP_Slave_GAT4",
                                 "Modbus_TCP_Slave_EN_GAT"}));
    QVERIFY(text.startsWith(QStringLiteral("<Par_Gen><KNX_TYPE>0</KNX_TYPE><KNX_ID_DEV>1.1.200<")));
    // The version comment follows the closing root tag on the next line.
    QVERIFY(text.contains(QStringLiteral("</Par_Gen>\n<!--SW_VERSION = 1.204-->")));
  }

  void okWritesTheEntriesAsTyped() {
    Shell s(4);
    QVERIFY(s.open());
    s.type_into("E_ID_DEV_KNX", QStringLiteral(" 1.1.9 "));
    s.type_into("E_IP1_Modbus_TCP_Slave", QStringLiteral("10"));
    s.type_into("E_GAT4_Modbus_TCP_Slave", QStringLiteral("254"));
    // Checks Diagnostic by a click inside the box, which makes the register rule below apply.
    QTest::mouseClick(s.w->CB_Modbus_TCP_Slave_Diagnostic, Qt::LeftButton, {}, QPoint(8, 11));
    s.type_into("E_Modbus_TCP_Slave_Diagnostic", QStringLiteral("1438"));
    // With Diagnostic clear, any register text would pass; with it checked, 1438 is the limit.
    s.click(s.w->Btn_OK);
    // No rule is broken, so OK shows no error.
    QCOMPARE(s.shell.prompter.errors(), QStringList());

    // The expected document is the defaults with only the changed elements set, the spaces around
    // the device address included.
    ParGenValues expected(4);
    expected.set_text("KNX_ID_DEV", " 1.1.9 ");
    expected.set_text("Modbus_TCP_Slave_IP1", "10");
    expected.set_text("Modbus_TCP_Slave_GAT4", "254");
    expected.set_checked("Modbus_TCP_Slave_EN_DIAGNOSTIC", true);
    expected.set_text("Modbus_TCP_Slave_DIAGNOSTIC_REG", "1438");
    QCOMPARE(read_text(s.document()), par_gen_xml(expected));
  }

  void disabledTypeListIsWrittenBackAsRead_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    // Each row gives the stored KNX_TYPE text, the item shown and the value written back.
    QTest::newRow("1 shows KNXnet/IP") << "1"
                                       << "KNXnet/IP"
                                       << "1";
    QTest::newRow("0 shows KNX TP") << "0"
                                    << "KNX TP"
                                    << "0";
    // A stored 7 lies outside the items: nothing is selected and the document receives -1.
    QTest::newRow("outside the items: no selection") << "7"
                                                     << ""
                                                     << "-1";
    QTest::newRow("not a number: the default") << "IP"
                                               << "KNX TP"
                                               << "0";
  }

  void disabledTypeListIsWrittenBackAsRead() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    Shell s(4);
    // Only KNX_TYPE is stored; the other elements take their defaults.
    write_text(s.document(),
               "<Par_Gen><KNX_TYPE>" + stored.toStdString() + "</KNX_TYPE></Par_Gen>");
    QVERIFY(s.open());
    QCOMPARE(s.w->CB_KNX_Type->currentText(), shown);
    QVERIFY(!s.w->CB_KNX_Type->isEnabled());
    // A disabled list takes no keys or clicks.
    QTest::keyClick(s.w->CB_KNX_Type, Qt::Key_Down);
    QTest::mouseClick(s.w->CB_KNX_Type, Qt::LeftButton);
    QCOMPARE(s.w->CB_KNX_Type->currentText(), shown);
    QVERIFY(!s.w->Is_Change);
    s.click(s.w->Btn_OK);
    QVERIFY(!s.w->isVisible());
    const QString text = QString::fromStdString(read_text(s.document()));
    // OK writes the list's value back as the row expects, though the user could not touch it.
    QVERIFY2(text.contains("<KNX_TYPE>" + written + "</KNX_TYPE>"), qPrintable(text));
  }

  void collapsedBoxIsStillCheckedAndSaved() {
    Shell s(4);
    QVERIFY(s.open());
    // "0.0.0" breaks the device rule; the box is then collapsed so the edit is hidden when OK is
    // pressed.
    s.type_into("E_ID_DEV_KNX", QStringLiteral("0.0.0"));
    s.type_into("E_IP3_Modbus_TCP_Slave", QStringLiteral("7"));
    s.click(s.w->Btn_KNX_Collapse);
    s.click(s.w->Btn_Modbus_TCP_Slave_Collapse);
    QVERIFY(!s.w->E_ID_DEV_KNX->isVisible());

    s.click(s.w->Btn_OK);
    // Collapsing does not skip the checks: the same caption 123 as the device row of
    // okShowsTheFirstBrokenRule, and nothing is written.
    QCOMPARE(s.shell.prompter.errors(), QStringList{s.text(123)});
    QVERIFY(s.w->isVisible());
    QVERIFY(!fs::exists(s.document()));

    s.click(s.w->Btn_KNX_Expande);
    s.type_into("E_ID_DEV_KNX", QStringLiteral("1.1.7"));
    s.click(s.w->Btn_KNX_Collapse);
    // The earlier error is cleared so only the second OK's messages are compared.
    s.shell.prompter.clear();
    s.click(s.w->Btn_OK);
    QCOMPARE(s.shell.prompter.errors(), QStringList());
    QVERIFY(!s.w->isVisible());
    ParGenValues expected(4);
    expected.set_text("KNX_ID_DEV", "1.1.7");
    expected.set_text("Modbus_TCP_Slave_IP3", "7");
    // The values typed before collapsing are written as they stand.
    QCOMPARE(read_text(s.document()), par_gen_xml(expected));
  }

  void okShowsTheFirstBrokenRule_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("text");
    QTest::newRow("IP3 256 gives 145") << 4 << QStringList{"E_IP3_Modbus_TCP_Slave=256"} << 145;
    // The rows test order: IP1 is checked before IP3, and the device address and the port before
    // the octets, so only the first broken rule is shown.
    QTest::newRow("IP1 wrong too gives 143")
        << 4 << QStringList{"E_IP3_Modbus_TCP_Slave=256", "E_IP1_Modbus_TCP_Slave=x"} << 143;
    QTest::newRow("port 10000 before the octets")
        << 4 << QStringList{"E_IP1_Modbus_TCP_Slave=300", "E_Port_Modbus_TCP_Slave=10000"} << 142;
    QTest::newRow("ID Device before the port")
        << 4 << QStringList{"E_Port_Modbus_TCP_Slave=10000", "E_ID_DEV_KNX=16.1.1"} << 123;
    // A gateway octet is checked only while its gateway box is checked, and the same holds for the
    // diagnostic register.
    QTest::newRow("gateway octet while GATEWAY checked")
        << 4 << QStringList{"E_GAT2_Modbus_TCP_Slave=300", "CB_En_GAT_Modbus_TCP_Slave=[x]"} << 160;
    QTest::newRow("diagnostic register while Diagnostic checked")
        << 4
        << QStringList{"E_Modbus_TCP_Slave_Diagnostic=1439", "CB_Modbus_TCP_Slave_Diagnostic=[x]"}
        << 984;
    QTest::newRow("type 1: two stop bits with EVEN before the time-out")
        << 1
        << QStringList{"CB_StopBits_Modbus_Master=#1", "CB_Par_Modbus_Master=#2",
                       "E_TO_Modbus_Master=-5"}
        << 124;
    QTest::newRow("type 1: RTU with 7 data bits")
        << 1 << QStringList{"CB_DataBits_Modbus_Master=#0"} << 1802;
    QTest::newRow("type 1: Ethernet octet")
        << 1 << QStringList{"E_SM2_Modbus_TCP_Slave=256"} << 156;
    QTest::newRow("type 2: slave ID") << 2 << QStringList{"E_ID_Modbus_Slave=248"} << 127;
    QTest::newRow("type 3: time-out") << 3 << QStringList{"E_TO_Modbus_TCP_Master=100001"} << 128;
    QTest::newRow("type 3: IP4") << 3 << QStringList{"E_IP4_Modbus_TCP_Master=256"} << 133;
  }

  void okShowsTheFirstBrokenRule() {
    QFETCH(int, type);
    QFETCH(QStringList, entries);
    QFETCH(int, text);
    Shell s(type);
    QVERIFY(s.open());
    apply_entries(s, entries);
    s.click(s.w->Btn_OK);
    // Exactly one error, the caption given in the row; the window stays open and no document is
    // written.
    QCOMPARE(s.shell.prompter.errors(), QStringList{s.text(text)});
    QVERIFY(s.w->isVisible());
    QVERIFY(!fs::exists(s.document()));
  }

  void writeFailureKeepsTheWindowOpen() {
    Shell s(4);
    QVERIFY(s.open());
    s.type_into("E_ID_DEV_KNX", QStringLiteral("1.1.9"));
    // With the whole project folder gone the write must fail.
    fs::remove_all(s.folder);
    s.click(s.w->Btn_OK);
    // One error box; the window stays open with the typed text so nothing is lost.
    QCOMPARE(s.shell.prompter.errors().size(), 1);
    QVERIFY(s.w->isVisible());
    QCOMPARE(s.w->E_ID_DEV_KNX->text(), QStringLiteral("1.1.9"));
    QVERIFY(!fs::exists(s.document()));
  }

  // A write-protected ParGen.xml is not replaced: the box gives the system's reason, the window
  // stays with the entries, the file keeps its content and permissions.
  void writeProtectedDocumentIsKept() {
    Shell s(4);
    const std::string before = "<Par_Gen><KNX_ID_DEV>1.1.7</KNX_ID_DEV></Par_Gen>";
    write_text(s.document(), before);
    // Read access for owner and group only, replacing every other permission bit.
    const auto read_only = fs::perms::owner_read | fs::perms::group_read;
    fs::permissions(s.document(), read_only, fs::perm_options::replace);
    QVERIFY(s.open());
    s.type_into("E_ID_DEV_KNX", QStringLiteral("1.1.9"));
    s.click(s.w->Btn_OK);
    // The message quotes the document's full path and the reason "Permission denied".
    QCOMPARE(s.shell.prompter.errors(), QStringList{QStringLiteral("Cannot write \"") +
                                                    QString::fromStdString(s.document().string()) +
                                                    QStringLiteral("\": Permission denied")});
    QVERIFY(s.w->isVisible());
    QCOMPARE(s.w->E_ID_DEV_KNX->text(), QStringLiteral("1.1.9"));
    // The old bytes and the read-only permissions are both left as they were.
    QCOMPARE(read_text(s.document()), before);
    QCOMPARE(fs::status(s.document()).permissions(), read_only);
  }

  // A document shown as defaults because it could not be read is replaced only after a Yes, and
  // then kept beside it as ParGen.xml.bak; No writes nothing and keeps the window open.
  void documentNotReadWholeIsReplacedOnlyAfterAsking_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps everything") << false;
    QTest::newRow("Yes keeps a backup, then writes") << true;
  }

  void documentNotReadWholeIsReplacedOnlyAfterAsking() {
    QFETCH(bool, yes);
    Shell s(4);
    // The port element is never closed, so the showing reports one parser error and shows the
    // defaults.
    const std::string broken = "<Par_Gen><KNX_ID_DEV>1.1.9</KNX_ID_DEV><Modbus_TCP_Slave_Port>";
    write_text(s.document(), broken);
    QVERIFY(s.open());
    QCOMPARE(s.shell.prompter.errors().size(), 1);  // the parser's message
    s.type_into("E_ID_DEV_KNX", QStringLiteral("1.1.10"));
    s.shell.prompter.answer(yes);
    s.click(s.w->Btn_OK);
    // OK asks before replacing, with the wording given here.
    QCOMPARE(s.shell.prompter.questions(),
             QStringList{QStringLiteral("ParGen.xml could not be read whole and will be replaced. "
                                        "The old file is kept as ParGen.xml.bak. Continue?")});
    // Still only the parser's error from the showing; OK itself adds none.
    QCOMPARE(s.shell.prompter.errors().size(), 1);
    const fs::path backup = s.folder / "ParGen.xml.bak";
    // No: the window stays open, the broken file keeps its bytes and no backup is made.
    if (!yes) {
      QVERIFY(s.w->isVisible());
      QCOMPARE(read_text(s.document()), broken);
      QVERIFY(!fs::exists(backup));
      return;
    }
    QVERIFY(!s.w->isVisible());
    // Yes: the backup holds the old bytes unchanged and the new document loads with the typed
    // address.
    QCOMPARE(read_text(backup), broken);
    const Result<ParGenValues> written = load_par_gen(s.document(), 4);
    QVERIFY(written.ok());
    QCOMPARE(written->text("KNX_ID_DEV"), std::string("1.1.10"));

    // Read whole now: the next OK asks nothing.
    s.shell.prompter.clear();
    // The document now reads whole, so a second OK writes without asking.
    QVERIFY(s.open());
    s.click(s.w->Btn_OK);
    QVERIFY(s.shell.prompter.boxes.empty());
  }

  // What XML 1.0 cannot carry never enters an edit, so the document stays well-formed.
  void controlCharactersDoNotEnterTheEdits() {
    Shell s(4);
    QVERIFY(s.open());
    QLineEdit* e = s.edit("E_ID_DEV_KNX");
    e->setFocus();
    e->selectAll();
    // The pasted text holds two control characters; both are dropped and the cursor ends after the
    // five kept characters.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("1.1.\x01"
                       "9\x1B"));
    QTest::keySequence(e, QKeySequence::Paste);
    QCOMPARE(e->text(), QStringLiteral("1.1.9"));
    QCOMPARE(e->cursorPosition(), 5);
    // Typed, they are not taken either.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x02)));
    // A key event carrying a control character is not taken either.
    QApplication::sendEvent(e, &typed);
    QCOMPARE(e->text(), QStringLiteral("1.1.9"));
    s.click(s.w->Btn_OK);
    QVERIFY(s.shell.prompter.boxes.empty());
    // The written document loads again, holding only the kept characters.
    const Result<ParGenValues> written = load_par_gen(s.document(), 4);
    QVERIFY(written.ok());
    QCOMPARE(written->text("KNX_ID_DEV"), std::string("1.1.9"));
  }

  // ---- other product types
  // -----------------------------------------------------------------------

  void type1ShowsItsBoxesAndWritesItsElements() {
    Shell s(1);
    QVERIFY(s.open());
    // Type 1 shows the Modbus Master box, with 115200 baud and 8 data bits by default.
    QVERIFY(s.w->GB_Modbus_Master->isVisible());
    QCOMPARE(s.w->CB_Baud_Modbus_Master->currentText(), QStringLiteral("115200"));
    QCOMPARE(s.w->CB_DataBits_Modbus_Master->currentText(), QStringLiteral("8 Data Bits"));
    s.w->CB_Baud_Modbus_Master->setFocus();
    QTest::keyClick(s.w->CB_Baud_Modbus_Master, Qt::Key_Up);  // 57600
    s.w->CB_Serial_Modbus_Master->setFocus();
    QTest::keyClick(s.w->CB_Serial_Modbus_Master, Qt::Key_Down);  // RS485
    s.type_into("E_CD_Modbus_Master", QStringLiteral("250"));
    s.type_into("E_IP4_Modbus_TCP_Slave", QStringLiteral("77"));
    s.click(s.w->Btn_OK);
    QCOMPARE(s.shell.prompter.errors(), QStringList());
    QVERIFY(!s.w->isVisible());

    // List changes are given by index: after one Up the baud list stands at index 6, after one
    // Down the serial list at index 1.
    ParGenValues expected(1);
    expected.set_list_index("ModbusM_BAUDRATE", 6);
    expected.set_list_index("ModbusM_SERIAL", 1);
    expected.set_text("ModbusM_CYCLIC", "250");
    expected.set_text("Modbus_TCP_Slave_IP4", "77");
    const std::string written = read_text(s.document());
    QCOMPARE(written, par_gen_xml(expected));
    // Type 1 writes its own version comment and has no port element.
    QVERIFY(written.find("<!--SW_VERSION = 1.306-->") != std::string::npos);
    QVERIFY(written.find("Modbus_TCP_Slave_Port") == std::string::npos);
  }

  void type3ShowsItsBoxesAndWritesItsElements() {
    Shell s(3);
    QVERIFY(s.open());
    QVERIFY(s.w->GB_Modbus_TCP_Master->isVisible());
    QVERIFY(!s.w->GB_Modbus_TCP_Slave->isVisible());
    QCOMPARE(s.w->E_TO_Modbus_TCP_Master->text(), QStringLiteral("1000"));
    QCOMPARE(s.w->E_IP4_Modbus_TCP_Master->text(), QStringLiteral("5"));
    s.type_into("E_TO_Modbus_TCP_Master", QStringLiteral("2500"));
    // The dot in "172." moves focus to IP2, so "16" is then typed into IP2.
    s.type_into("E_IP1_Modbus_TCP_Master", QStringLiteral("172."));  // the dot moves to IP2
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("16"));
    QTest::mouseClick(s.w->CB_En_GAT_Modbus_TCP_Master, Qt::LeftButton, {}, QPoint(8, 11));
    s.click(s.w->Btn_OK);
    QCOMPARE(s.shell.prompter.errors(), QStringList());
    QVERIFY(!s.w->isVisible());

    // The expected document differs from the type 3 defaults only by the time-out, two octets and
    // the gateway switch.
    ParGenValues expected(3);
    expected.set_text("Modbus_TCP_Master_TimeOut", "2500");
    expected.set_text("Modbus_TCP_Master_IP1", "172");
    expected.set_text("Modbus_TCP_Master_IP2", "16");
    expected.set_checked("Modbus_TCP_Master_EN_GAT", true);
    const std::string written = read_text(s.document());
    QCOMPARE(written, par_gen_xml(expected));
    QVERIFY(written.find("<!--SW_VERSION = 1.104-->") != std::string::npos);
  }

  // ---- the program around it -------------------------------------------------------------------

  void mainWindowOpensItModally() {
    Shell s(4);
    bool shown = false;
    // The callback runs while the window is shown from the main window; it checks the window is
    // the active modal widget, then closes it.
    test::when_shown(s.w, [&] {
      shown = true;
      QVERIFY(s.w->isModal());
      QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(s.w));
      s.click(s.w->Btn_Cancel);
    });
    // The click on Btn_Prm_Gen returns only after the window is closed, so shown must already be
    // true.
    s.click(s.shell.main().Btn_Prm_Gen);
    QVERIFY(shown);
    QVERIFY(!s.w->isVisible());
  }

  void languageSwitchRunsSetLang_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("ethernet_text");
    // The slave box takes its title from caption 115 in type 4 and from caption 116 in type 1.
    QTest::newRow("type 4") << 4 << 115;
    QTest::newRow("type 1") << 1 << 116;
  }

  void languageSwitchRunsSetLang() {
    QFETCH(int, type);
    QFETCH(int, ethernet_text);
    Shell s(type);
    // Captions are changed without showing the window; Change_Language must carry them into it
    // anyway.
    s.shell.ctx.texts.set(94, " KNX-Bus ");
    s.shell.ctx.texts.set(ethernet_text, " Other side ");
    s.shell.ctx.texts.set(93, "Leave");
    s.shell.main().Change_Language();
    QCOMPARE(s.w->GB_KNX->title(), QStringLiteral(" KNX-Bus "));
    QCOMPARE(s.w->GB_Modbus_TCP_Slave->title(), QStringLiteral(" Other side "));
    QCOMPARE(s.w->Btn_Cancel->text(), QStringLiteral("Leave"));
  }

  // ---- pictures
  // ----------------------------------------------------------------------------------

  void screenshots() {
    {
      // Each block builds its own shell, so every picture starts from a fresh window.
      Shell s(4);
      QVERIFY(s.open());
      save_screenshot(s.w, QStringLiteral("par_gen_type4"));
      s.click(s.w->Btn_KNX_Collapse);
      save_screenshot(s.w, QStringLiteral("par_gen_type4_knx_collapsed"));
    }
    for (int type : {1, 2, 3}) {
      Shell s(type);
      QVERIFY(s.open());
      save_screenshot(s.w, QStringLiteral("par_gen_type%1").arg(type));
    }
  }

  void screenshotsInItaliano() {
    // Skipped when the Italian language file is not in the source tree.
    if (!fs::exists(fs::path(ORVENDAL_SOURCE_DIR) / "resources" / "LANGUAGE" / "Italiano.lng")) {
      QSKIP("Italiano.lng is not shipped");
    }
    for (int type : {4, 1}) {
      Shell s(type);
      // The language file is copied into the shell's language folder and read from there before
      // the switch.
      QVERIFY(s.shell.copy_shipped_language("Italiano.lng"));
      QVERIFY(s.shell.ctx.texts.Read_Language_File(s.shell.language() / "Italiano.lng"));
      s.shell.main().Change_Language();
      // The title and the Cancel caption come from the loaded language, with the configuration
      // name appended.
      QCOMPARE(s.w->windowTitle(), s.text(90) + QStringLiteral(" \u2014 Plant"));
      QCOMPARE(s.w->Btn_Cancel->text(), s.text(93));
      QVERIFY(s.open());
      save_screenshot(s.w, QStringLiteral("par_gen_type%1_italiano").arg(type));
    }
  }
};

// QTEST_MAIN builds the application object the windows need and runs every private slot as a test.
QTEST_MAIN(ParGenWindowTest)
#include "par_gen_window_test.moc"
