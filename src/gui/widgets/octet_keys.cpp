/*
 * An event filter over IPv4 octet edits. A typed dot is swallowed and moves the focus along
 * chain_. A paste key, or a user edit, in an address's first edit spreads a parsed address over
 * that address's four edits. addresses_ finds the group by its first edit. make_octet_row builds
 * one group and registers it with a new OctetKeys owned by `parent`.
 */
#include "gui/widgets/octet_keys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "core/update/valid_ip.h"

namespace orv::gui {

void OctetKeys::watch(QLineEdit* edit) {
  edit->installEventFilter(this);
}

void OctetKeys::set_chain(std::vector<QLineEdit*> edits) {
  chain_ = std::move(edits);
}

void OctetKeys::add_address(const std::array<QLineEdit*, 4>& edits) {
  addresses_.push_back(edits);
  QLineEdit* first = edits[0];
  watch(first);
  // A paste from the edit's menu, or a drop, that leaves a whole address in the first edit.
  connect(first, &QLineEdit::textEdited, this,
          [this, first](const QString& text) { fill_address(first, text); });
}

void OctetKeys::take_address(const std::array<QLineEdit*, 4>& edits) {
  // The fourth edit is left unwatched, so a dot typed there enters as text.
  for (std::size_t i = 0; i < 3; ++i)
    watch(edits[i]);
  set_chain({edits.begin(), edits.end()});
  add_address(edits);
}

QHBoxLayout* make_octet_row(QWidget* parent, const std::array<QLineEdit**, 4>& edits,
                            const std::string& initial) {
  auto* row = new QHBoxLayout;
  std::array<QLineEdit*, 4> made{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(44);
    row->addWidget(edit);
    if (i < 3) row->addWidget(new QLabel(QStringLiteral("."), parent));
    *edits[i] = edit;
    made[i] = edit;
  }
  row->addStretch(1);
  auto* keys = new OctetKeys(parent);
  keys->take_address(made);
  // An `initial` that Valid_IP rejects leaves all four edits empty.
  if (const auto last = Valid_IP(initial)) {
    for (std::size_t i = 0; i < 4; ++i)
      made[i]->setText(QString::fromStdString((*last)[i]));
  }
  return row;
}

bool OctetKeys::fill_address(const QLineEdit* first, const QString& text) const {
  const auto address = std::find_if(addresses_.begin(), addresses_.end(),
                                    [first](const auto& edits) { return edits[0] == first; });
  // Text without a dot cannot be a whole address, so a single octet typed into the first edit is
  // left alone.
  if (address == addresses_.end() || !text.contains(QLatin1Char('.'))) return false;
  const auto octets = Valid_IP(text.toStdString());
  if (!octets) return false;
  for (std::size_t i = 0; i < 4; ++i)
    (*address)[i]->setText(QString::fromStdString((*octets)[i]));
  return true;
}

bool OctetKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr) return false;
  // Returning true when the address was filled consumes the key, so the edit does not paste the
  // text again. Otherwise the edit pastes normally.
  if (key->matches(QKeySequence::Paste)) {
    // The clipboard's text, wherever the cursor stands in the first edit.
    return fill_address(edit, QGuiApplication::clipboard()->text());
  }
  if (key->text() == QStringLiteral(".")) {
    const auto it = std::find(chain_.begin(), chain_.end(), edit);
    if (it != chain_.end() && it + 1 != chain_.end()) {
      QLineEdit* next = *(it + 1);
      if (next->isEnabled() && next->isVisible()) next->setFocus(Qt::TabFocusReason);
    }
    // The dot is consumed even when there is no next edit, or the edit is not in the chain, so it
    // never enters a watched edit.
    return true;
  }
  return false;
}

}  // namespace orv::gui
