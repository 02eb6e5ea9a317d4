// The message boxes: their titles come from the text table in the language loaded, they are
// parented to the window that shows them, and a window whose context has no prompter shows the
// real box rather than dropping its message.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/text/text_table.h"
#include "gui/app_context.h"
#include "gui/boot_tcp_window.h"
#include "gui/look.h"
#include "gui/services.h"
#include "support/fakes.h"
#include "support/update_fakes.h"

using namespace orv;
using namespace orv::gui;
using Kind = orv::gui::MessageBoxPrompter::Kind;
using Rig = orv::gui::test::UpdateRig;

namespace {

// What the box looked like when it came.
struct SeenBox {
  QString title;
  QString text;
  QWidget* parent = nullptr;
  int kind = -1;  // the prompter's kind of box
  bool own_picture = false;
};

// Waits for the next modal message box, notes it and presses `button` in it.
void answer_next_box(SeenBox& seen, QMessageBox::StandardButton button) {
  // The poll runs inside the modal box's own event loop, so it must be armed before the call that
  // opens the box, since that call does not return until a button is pressed; with no parent, the
  // timer is released only by the deleteLater below.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, &seen, button] {
    // Until a message box is the active modal widget, each 10 ms tick returns here and the poll
    // keeps going.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // The timer stops on the first box it finds, so one call answers exactly one box.
    timer->stop();
    timer->deleteLater();
    // Everything is read before the click, because clicking closes the box and ends the caller's
    // wait.
    seen = {box->windowTitle(), box->text(), box->parentWidget(), box->property("orv_kind").toInt(),
            !box->iconPixmap().isNull()};
    box->button(button)->click();
  });
  timer->start();
}

// Reads the shipped language file under the source tree, for example "Italiano" gives
// <source>/resources/LANGUAGE/Italiano.lng, and returns the reader's result so that callers can
// check it.
bool load_shipped(TextTable& texts, const char* language) {
  return texts.Read_Language_File(std::filesystem::path(ORVENDAL_SOURCE_DIR) / "resources" /
                                  "LANGUAGE" / (std::string(language) + ".lng"));
}

}  // namespace

class ServicesTest : public QObject {
  Q_OBJECT

 private slots:
  // Rows whose language is empty leave the table unloaded, so the built-in texts give the title;
  // the escaped rows are UTF-8 bytes that fromUtf8 turns into the expected title.
  void titlesComeFromTheTextTable_data() {
    QTest::addColumn<QString>("language");  // empty: the built-in English
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("English error") << "" << int(Kind::Error) << "Error";
    QTest::newRow("English question") << "" << int(Kind::Question) << "Confirm";
    QTest::newRow("English information") << "" << int(Kind::Information) << "Information";
    QTest::newRow("Italiano error") << "Italiano" << int(Kind::Error) << "Errore";
    QTest::newRow("Italiano question") << "Italiano" << int(Kind::Question) << "Conferma";
    QTest::newRow("Deutsch error") << "Deutsch" << int(Kind::Error) << "Fehler";
    QTest::newRow("Deutsch question")
        << "Deutsch" << int(Kind::Question) << QString::fromUtf8("Best\xC3\xA4tigen");
  }

  void titlesComeFromTheTextTable() {
    QFETCH(QString, language);
    QFETCH(int, kind);
    QFETCH(QString, title);
    TextTable texts;
    if (!language.isEmpty()) QVERIFY(load_shipped(texts, language.toLatin1().constData()));
    QDialog window;
    // The prompter gets the table by address; the next test shows that a language loaded
    // afterwards still reaches it.
    const MessageBoxPrompter prompter(&texts);
    // The box is built but not shown; it is declared after the window, so it is deleted first and
    // takes itself off its parent before the window goes.
    const std::unique_ptr<QMessageBox> box =
        prompter.make_box(static_cast<Kind>(kind), &window, QStringLiteral("the message"));
    QCOMPARE(box->windowTitle(), title);
    QCOMPARE(box->text(), QStringLiteral("the message"));
    QCOMPARE(box->parentWidget(), static_cast<QWidget*>(&window));
    const bool question = static_cast<Kind>(kind) == Kind::Question;
    // A question offers Yes and No; every other kind offers only Ok.
    QCOMPARE(box->standardButtons(), question ? QMessageBox::Yes | QMessageBox::No
                                              : QMessageBox::StandardButtons(QMessageBox::Ok));
    if (question) {
      // The captions must equal the loaded table's entries, so they follow the language too.
      QCOMPARE(box->button(QMessageBox::Yes)->text(), QString::fromStdString(texts.text(1837)));
      QCOMPARE(box->button(QMessageBox::No)->text(), QString::fromStdString(texts.text(1838)));
    } else {
      QCOMPARE(box->button(QMessageBox::Ok)->text(), QString::fromStdString(texts.text(28)));
    }
    // The picture comes from the program's own set (as the buttons' and Find's), one per kind.
    QCOMPARE(box->property("orv_kind").toInt(), kind);
    // Each kind has its own picture from the program's resources, compared pixel by pixel at 40 by
    // 40.
    const QString own = static_cast<Kind>(kind) == Kind::Error ? QStringLiteral(":/icons/error.svg")
                        : question ? QStringLiteral(":/icons/question.svg")
                                   : QStringLiteral(":/icons/info.svg");
    QCOMPARE(box->iconPixmap().toImage(), picture(own, 40, 40).toImage());
  }

  // Boxes made before and after loading Italiano differ, so the prompter reads the table each time
  // it builds a box.
  void aLanguageChosenLaterChangesTheTitles() {
    TextTable texts;
    const MessageBoxPrompter prompter(&texts);
    QCOMPARE(prompter.make_box(Kind::Error, nullptr, {})->windowTitle(), QStringLiteral("Error"));
    QVERIFY(load_shipped(texts, "Italiano"));
    QCOMPARE(prompter.make_box(Kind::Error, nullptr, {})->windowTitle(), QStringLiteral("Errore"));
    const std::unique_ptr<QMessageBox> question = prompter.make_box(Kind::Question, nullptr, {});
    QCOMPARE(question->button(QMessageBox::Yes)->text(), QString::fromUtf8("S\xC3\xAC"));
    QCOMPARE(question->button(QMessageBox::No)->text(), QStringLiteral("No"));
  }

  // A prompter built without a table still titles a question with the English text.
  void questionAnswersWhatWasPressed() {
    QDialog window;
    window.show();
    MessageBoxPrompter prompter;
    SeenBox seen;
    // Armed before question(), which blocks until the poll presses Yes.
    answer_next_box(seen, QMessageBox::Yes);
    QVERIFY(prompter.question(&window, QStringLiteral("Sure?")));
    QCOMPARE(seen.title, QStringLiteral("Confirm"));
    QCOMPARE(seen.parent, static_cast<QWidget*>(&window));
    answer_next_box(seen, QMessageBox::No);
    QVERIFY(!prompter.question(&window, QStringLiteral("Sure?")));
  }

  void withoutAPrompterAWindowShowsTheRealBox() {
    // "Next" before a ping: the error of text 72, which used to be dropped without a prompter.
    Rig rig;
    // With no prompter in the context, the window must fall back to a real MessageBoxPrompter.
    rig.shell.ctx.services.prompter = nullptr;
    QVERIFY(load_shipped(rig.shell.ctx.texts, "Italiano"));
    rig.show();
    SeenBox seen;
    // Without this answer, the Ok box would block Btn_NextClick for good.
    answer_next_box(seen, QMessageBox::Ok);
    rig.window->Btn_NextClick();
    QCOMPARE(seen.text, rig.shell.ctx.text(72));
    QCOMPARE(seen.title, QStringLiteral("Errore"));
    QCOMPARE(seen.kind, int(Kind::Error));
    QVERIFY(seen.own_picture);
    QCOMPARE(seen.parent, static_cast<QWidget*>(rig.window));
    // The shell's recording prompter got nothing: the message went to the real box.
    QVERIFY(rig.shell.prompter.boxes.empty());
  }

  // window_prompter hands out the context's prompter when one is set, otherwise a
  // MessageBoxPrompter.
  void theContextsPrompterWhenThereIsOne() {
    AppContext ctx;
    test::RecordingPrompter recorder;
    ctx.services.prompter = &recorder;
    QCOMPARE(&window_prompter(ctx), static_cast<Prompter*>(&recorder));
    ctx.services.prompter = nullptr;
    QVERIFY(dynamic_cast<MessageBoxPrompter*>(&window_prompter(ctx)) != nullptr);
  }
};

QTEST_MAIN(ServicesTest)
#include "services_test.moc"
