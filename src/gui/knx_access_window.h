// The KNX Access window: one grid row per KNX object of the configuration. It loads
// KNX_SetAccess.xml each time it is shown, renumbers the enabled rows when an Enable box changes,
// and on OK validates the enabled rows and writes the document only when all of them pass.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/area/data_area.h"
#include "core/dpt/datapoints_file.h"
#include "core/knx/knx_access.h"
#include "gui/app_context.h"
#include "gui/ets_import_dialog.h"
#include "gui/language_aware.h"
#include "gui/services.h"
#include "gui/widgets/data_area_view.h"
#include "gui/widgets/grid_window_frame.h"

class QAction;
class QLabel;
class QTimer;

namespace orv::gui {

class AccessGrid;
class Prompter;

class TFKNXAccess : public QDialog,
                    public LanguageAware,
                    public GridWindowControls,
                    public DataAreaControls {
  Q_OBJECT

 public:
  // Runs FormCreate.
  explicit TFKNXAccess(AppContext& ctx, QWidget* parent = nullptr);

  // Header, layout of the product type, Set_Lang.
  void FormCreate();
  // The loading, at every showing: reset rows, the data area and its Position list, the document,
  // the row numbers; the copy mark is cleared.
  void FormShow();
  // The data check of the enabled rows; the first failure is shown in an error box.
  bool Controllo_dati();
  // Column 0: the running number of the enabled rows, empty for the others.
  void CompileRowNumber();
  void Set_Lang() override;

  void Btn_OKClick();
  void Btn_CancelClick();
  // Closes without saving; after a change only when the user agrees (text 167).
  void reject() override;
  void Btn_DelRowClick();
  void Btn_InsRowClick();
  void Btn_CopyRowClick();
  void Btn_PasteRowClick();
  // Check (F7): every failing row in LB_Errors, and the data area's warnings that OK asks about
  // (overlaps, rows after an empty Source Add), the table unchanged. Once shown, the list follows
  // the edits after a short pause (kCheckPauseMs), as the marks of the failing cells do.
  void Btn_CheckClick();
  static constexpr int kCheckPauseMs = 300;
  // The check now: the failing cells marked in the grid, LB_Errors refilled when it is shown
  // (or `show_list`).
  void refresh_check(bool show_list = false);
  // "Import from ETS…": file, password, preview; the import is one step to undo.
  void Btn_ImportEtsClick();
  // "Live": the saved objects on the gateway and the bus (a window of its own).
  void Btn_LiveClick();
  // Brings cell (row, column) into view and makes it current (`page` is always 0 here).
  void go_to_cell(int page, int row, int column);

  // The Data Area view: rebuilt from the grid after every change.
  void refresh_data_area();
  const area::DataArea& data_area() const { return area_; }
  // Assign positions: the selected rows get the lowest free ranges that fit (one step to undo).
  void Btn_AssignPositionsClick();
  // The table as a CSV file, and back (one step to undo); the file comes from choose_file.
  void Btn_ExportCsvClick();
  void Btn_ImportCsvClick();
  CsvFileChooser choose_file;

  // The grid's rows as the document's objects, row 1 first (all kRowCount of them).
  std::vector<knx::ObjectRow> object_rows() const;

  // The grid's last column, after the document's: the datapoint type of the row's Destination
  // Address. The type belongs to the address (every row of the address shows it) and is kept in
  // Datapoints.csv beside the documents, written when OK saves the document.
  static constexpr int ColDatapoint = knx::kColumnCount;
  // The types as the window holds them now (Datapoints.csv as loaded, with the edits).
  const dpt::DatapointTable& datapoints() const { return datapoints_; }
  // The type of `row`'s destination address from a typed or chosen text ("9.001", "DPST-9-1",
  // "9.1", a label of the list; empty clears it), as one step to undo; a text that is no type,
  // or a row without a group address, is refused with a message.
  void set_datapoint(int row, const QString& text);
  const knx::WindowSetup& setup() const { return setup_; }

  // Shown, the window tells what its loading found once it is on the screen.
  void setVisible(bool visible) override;

  // ---- fields --------------------------------------------------------------------------------
  int Max_Num_Byte = 1439;
  bool Do_Copy_In_Write = false;
  int DMX_Type = 1;
  int Num_Byte_Read_InPROFI = 1438;
  int Num_Byte_Write_OutPROFI = 1438;

  // ---- controls (member name == objectName; the frame's and the Data Area pane's in the bases) --
  AccessGrid* ACG_KNX_in_Write = nullptr;
  QPushButton* Btn_ImportEts = nullptr;
  QPushButton* Btn_Live = nullptr;
  // The import's questions (file, password, preview); the tests answer them.
  EtsImportHooks ets_import_hooks;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void apply_setup();
  // A row that received its first value (in `column`): its empty list, flag and size cells take
  // the import's defaults (the last import's choices in this run).
  void give_typed_row_defaults(int row, int column);
  Prompter& prompter() const;

  AppContext& ctx_;
  MessagesOverWindow load_messages_;
  knx::WindowSetup setup_;
  // The last showing read KNX_SetAccess.xml whole (or there was none); else OK asks first.
  bool read_whole_ = true;
  area::DataArea area_;
  // The Datapoint cells of rows first..last into the table (after an edit of the column, an
  // undo or a redo), then every row's cell from the table.
  void sync_datapoints(int first_row, int last_row, int first_column, int last_column);
  // Every row's Datapoint cell from the table.
  void show_datapoints();
  // Writes Datapoints.csv when the types differ from the file's (lines it could not read kept).
  Status save_datapoints();
  // The datapoint types of the group addresses: Datapoints.csv as the showing read it, with the
  // edits since.
  dpt::DatapointTable datapoints_;
  // The file was there but could not be read: it is not overwritten.
  bool datapoints_unreadable_ = false;
  // Import CSV is putting the file's rows in, with their Datapoint cells.
  bool importing_csv_ = false;
  QAction* assign_action_ = nullptr;
  QTimer* check_timer_ = nullptr;
};

}  // namespace orv::gui
