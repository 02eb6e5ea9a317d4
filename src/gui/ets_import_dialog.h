// "Import from ETS…" of the KNX Access window: the file, the password of a protected project
// (asked again while it is wrong), the reading off the window's thread, then the preview: a tree
// of ranges and addresses with check boxes, the length, bit mode and position each address would
// get, the import defaults and the findings. Import puts the checked addresses into the grid as one
// step to undo; a summary tells what was added, updated and skipped, and why.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/ets/group_addresses.h"
#include "core/ets/knx_import.h"
#include "core/knx/knx_access.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv::gui {

struct AppContext;
class AccessGrid;

class TFEtsImport : public QDialog {
  Q_OBJECT

 public:
  // `addresses` as read, `table` the grid's rows (row 1 first), `max_num_byte` the data area.
  TFEtsImport(AppContext& ctx, ets::Addresses addresses, std::vector<knx::ObjectRow> table,
              int max_num_byte, QWidget* parent = nullptr);

  void Set_Lang();
  // The defaults and choices as the controls hold them.
  ets::ImportOptions options() const;
  // Sets the controls to `options` (all but the Source Address, which is the gateway's own).
  void apply_options(const ets::ImportOptions& options);
  // Which addresses are checked, in the order of the file.
  std::vector<bool> selected() const;
  // The merge with the current options and checks (what Import applies).
  const ets::MergeResult& preview() const { return preview_; }
  const ets::Addresses& addresses() const { return data_; }
  // The tree item of address `i` of the file.
  QTreeWidgetItem* address_item(std::size_t i) const { return items_[i]; }
  void Btn_ImportClick();

  // ---- controls (member name == objectName) -------------------------------------------------
  QTreeWidget* TV_Addresses = nullptr;
  QLineEdit* E_Source_Address = nullptr;
  QComboBox* CB_APCI = nullptr;
  QComboBox* CB_Priority = nullptr;
  QSpinBox* E_Start_Position = nullptr;
  QCheckBox* CB_With_Path = nullptr;
  QComboBox* CB_Untyped = nullptr;
  QComboBox* CB_Existing = nullptr;
  QListWidget* LB_Findings = nullptr;
  QLabel* L_Counts = nullptr;
  QPushButton* Btn_Import = nullptr;
  QPushButton* Btn_Cancel = nullptr;

  // Tree columns.
  // ColMnemonic: the Mnemonic the object gets (the range path before the name when asked).
  enum Column {
    ColName,
    ColAddress,
    ColType,
    ColLength,
    ColBitMode,
    ColPosition,
    ColFinding,
    ColMnemonic
  };

 private:
  void build_tree();
  // Runs the merge again and shows its outcome per address (soon after a change, once).
  void schedule_preview();
  void refresh_preview();

  AppContext& ctx_;
  ets::Addresses data_;
  std::vector<knx::ObjectRow> table_;
  int max_num_byte_;
  std::vector<QTreeWidgetItem*> items_;
  ets::MergeResult preview_;
  bool preview_pending_ = false;
  bool columns_sized_ = false;
  // The addresses a preview with every address ticked skipped (unticked then), with its reason;
  // a change of the choices that decide skipping ticks them again and looks anew.
  std::map<std::size_t, ets::Reason> skipped_at_first_;
  bool untick_skipped_ = true;
  std::optional<ets::ImportOptions> last_options_;
  QLabel* labels_[8] = {};
};

// What the import asks of the user, replaceable by the tests: the file, a password, and the run of
// the preview (exec() in the program).
struct EtsImportHooks {
  std::function<QString(QWidget* parent)> choose_file;
  // `prompt` says whether the password was wrong; nothing: the user cancelled.
  std::function<std::optional<QString>(QWidget* parent, const QString& prompt)> ask_password;
  std::function<int(TFEtsImport& dialog)> run_preview;
};

// The whole import into `grid`. False when nothing was changed (cancelled, unreadable file,
// nothing imported).
bool import_from_ets(QWidget* window, AppContext& ctx, AccessGrid* grid, int max_num_byte,
                     const EtsImportHooks& hooks);

// The choices of the last import from ETS in this run (offered again at the next one); none
// before the first. A KNX row typed by hand takes these defaults too.
std::optional<ets::ImportOptions>& remembered_import_options();

// The summary's text: text 1863, the counts, and per reason how many.
QString import_summary(const AppContext& ctx, const ets::MergeResult& result);

}  // namespace orv::gui
