// The keys of the edits that hold an IPv4 address one octet each (Set Communication, Update
// Device). A typed "." never enters a watched edit: it moves the focus on to the next edit of the
// chain, when that edit can take the focus, and does nothing in the last one. A whole address
// ("10.0.0.7") pasted into the first edit of an address fills its four edits.
#pragma once

#include <QObject>
#include <array>
#include <string>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QWidget;

namespace orv::gui {

class OctetKeys : public QObject {
  Q_OBJECT
 public:
  explicit OctetKeys(QObject* parent) : QObject(parent) {}

  // `edit` takes no typed dot.
  void watch(QLineEdit* edit);
  // Where the dot moves the focus: from each edit to the one after it. Replaces the last chain.
  void set_chain(std::vector<QLineEdit*> edits);
  // The four edits of one address; the first is watched.
  void add_address(const std::array<QLineEdit*, 4>& edits);
  // One address on its own: the dot moves along its four edits (the fourth takes it as typed) and
  // a whole address pasted into the first fills the four.
  void take_address(const std::array<QLineEdit*, 4>& edits);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Fills the address whose first edit is `first` when `text` is a whole address.
  bool fill_address(const QLineEdit* first, const QString& text) const;

  std::vector<QLineEdit*> chain_;
  std::vector<std::array<QLineEdit*, 4>> addresses_;
};

// A row of four centred octet edits "E_IP1" .. "E_IP4" with "." labels between them and a stretch
// at its end, whose keys are those of one address on its own; `initial` fills them when it is a
// valid address. The edits are stored through `edits`.
QHBoxLayout* make_octet_row(QWidget* parent, const std::array<QLineEdit**, 4>& edits,
                            const std::string& initial);

}  // namespace orv::gui
