// What the two Modbus master windows share: a page control with the read requests and the write
// requests, 512 rows each, loaded from the window's document at every showing, checked on OK and
// written only when every enabled request passes. TFSetAccess (Modbus RTU master) and
// TFModbus_TCP_Master_Set_Access (Modbus TCP master) differ in their columns, texts and document.
#pragma once

#include <QDialog>
#include <filesystem>

#include "core/area/data_area.h"
#include "core/grid/row_commands.h"
#include "core/modbus/modbus_access.h"
#include "gui/app_context.h"
#include "gui/language_aware.h"
#include "gui/services.h"
#include "gui/widgets/data_area_view.h"
#include "gui/widgets/grid_window_frame.h"

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;

namespace orv::gui {

class AccessGrid;
class Prompter;

// The text numbers of a window's captions and its Delete Row question.
struct ModbusWindowTexts {
  int caption;
  int desc;
  int ok;
  int cancel;
  int del_row;
  int ins_row;
  int tab_read;
  int tab_write;
  int delete_question;
};

class ModbusAccessWindow : public QDialog,
                           public LanguageAware,
                           public GridWindowControls,
                           public DataAreaControls {
  Q_OBJECT

 public:
  // Loading at every showing: both tables reset, the read tab active, the data areas and their
  // Position lists, the document, the copy marks cleared.
  void FormShow();
  // The check of the read table, then the write table; the first failure in an error box.
  bool Controllo_dati();
  void Set_Lang() override;

  void Btn_OKClick();
  void Btn_CancelClick();
  // Closes without saving; after a change only when the user agrees (text 167).
  void reject() override;
  void Btn_DelRowClick();
  void Btn_InsRowClick();
  void Btn_CopyRowClick();
  void Btn_PasteRowClick();
  // Check (F7): every failing row of both tabs in LB_Errors, the tables unchanged.
  void Btn_CheckClick();
  // Brings tab `page` (0 read, 1 write) to the front and makes cell (row, column) current.
  void go_to_cell(int page, int row, int column);

  // The Data Area view shows the area of the active tab's list; rebuilt after every change.
  void refresh_data_area();
  const area::DataArea& data_area() const { return area_; }
  // Assign positions on the active tab's selected rows (one step to undo).
  void Btn_AssignPositionsClick();
  // The active tab's list as a CSV file, and back (one step to undo); the file from choose_file.
  void Btn_ExportCsvClick();
  void Btn_ImportCsvClick();
  CsvFileChooser choose_file;

  // Both tables as the document's requests, every grid row (512 per list).
  ModbusAccess requests() const;
  ModbusMaster master() const { return master_; }
  // The table of the active tab.
  AccessGrid* active_grid() const;
  GridTable active_table() const;

  // Shown, the window tells what its loading found once it is on the screen.
  void setVisible(bool visible) override;

  // ---- fields --------------------------------------------------------------------------------
  int NByte_IN = kModbusDataAreaBytes;
  int NByte_OUT = kModbusDataAreaBytes;
  CopyMarks Copy_Marks;  // Do_Copy_In_Read, Do_Copy_In_Write

  // ---- controls (member name == objectName; the frame's and the Data Area pane's in the bases) --
  QTabWidget* PageControl1 = nullptr;
  QWidget* TS_Modbus_Read = nullptr;
  QWidget* TS_Modbus_Write = nullptr;
  AccessGrid* ACG_Modbus_Read = nullptr;
  AccessGrid* ACG_Modbus_Write = nullptr;

 protected:
  // `object_name` is the form's name ("FSetAccess"); `width` its client width.
  ModbusAccessWindow(AppContext& ctx, ModbusMaster master, ModbusWindowTexts texts,
                     const char* object_name, int width, QWidget* parent);
  void showEvent(QShowEvent* event) override;
  const std::filesystem::path& document_path() const;

  AppContext& ctx_;

 private:
  AccessGrid* make_grid(ModbusList list, QWidget* page);
  void load_table(AccessGrid* grid, ModbusList list, const std::vector<ModbusRequest>& rows);
  std::vector<ModbusRequest> table_requests(const AccessGrid* grid, ModbusList list) const;
  Prompter& prompter() const;

  ModbusMaster master_;
  ModbusWindowTexts texts_;
  MessagesOverWindow load_messages_;
  int width_;
  // The last showing read the document whole (or there was none); else OK asks first.
  bool read_whole_ = true;
  area::DataArea area_;
  std::vector<QAction*> assign_actions_;
};

}  // namespace orv::gui
