// The Data Area view beside an access table: the gateway's data area as a strip of cells, 16
// bytes a line, each range filled in a colour of a palette that people with a colour-vision
// deficiency tell apart too (Okabe-Ito), neighbouring ranges in different colours (bit-mode
// objects and bit requests inside their byte), the byte boundaries drawn over the fills,
// overlaps and double fills hatched in red, free space plain. A bit is at least 3 pixels wide;
// Ctrl+wheel zooms and "Fit" fills the pane. Hovering names the row, its mnemonic, addresses and
// range in words ("byte 12, bits 0-3"); a click on a range selects its row in the grid, and the
// rows selected in the grid are outlined here. The window rebuilds the view after every edit.
//
// The same file holds what the KNX and Modbus windows share around it: the OK question about the
// area's warnings, Assign positions' message, and the CSV export and import of a grid.
#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/area/data_area.h"
#include "core/modbus/modbus_access.h"
#include "core/table_csv/table_csv.h"

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace orv::gui {

struct AppContext;
class AccessGrid;

class DataAreaView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBytesPerLine = 16;
  // Width of a byte at zoom 1: 3 pixels a bit. Zoom runs from 1 to kMaxZoom.
  static constexpr int kByteWidth = 24;
  static constexpr int kMaxZoom = 4;

  // One range as drawn: its grid row, bits, and the text shown on hovering.
  struct Range {
    int row = 0;
    area::BitRange bits;
    bool bit_mode = false;
    QString tooltip;
  };

  explicit DataAreaView(QWidget* parent = nullptr);

  // The area of `bytes` bytes with its ranges (drawn in this order) and the ranges to hatch.
  void set_area(int bytes, std::vector<Range> ranges, std::vector<area::BitRange> hatched);
  // Lights `bytes` up (bytes of the area; others are ignored); the light fades out within
  // kFlashMs. The Live window flashes the bytes whose value changed.
  static constexpr int kFlashMs = 1000;
  void flash_bytes(const std::vector<int>& bytes);
  // The bytes still lit, in order.
  std::vector<int> flashing_bytes() const;
  // Rows whose ranges are outlined (the grid's selection).
  void set_selected_rows(std::vector<int> rows);
  // The hover text of a free bit, before its place ("Free").
  void set_free_text(const QString& text) { free_text_ = text; }
  // How the hover text names a place (range_words in the window's language).
  void set_place_words(std::function<QString(const area::BitRange&)> words) {
    place_words_ = std::move(words);
  }

  int area_bytes() const { return bytes_; }
  const std::vector<Range>& ranges() const { return ranges_; }
  const std::vector<area::BitRange>& hatched() const { return hatched_; }
  const std::vector<int>& selected_rows() const { return selected_; }

  // The bit under `point`, or -1 (outside the area).
  int64_t bit_at(const QPoint& point) const;
  // The centre of bit `bit`'s strip (tests click and hover there).
  QPoint point_of_bit(int64_t bit) const;
  // The rows whose ranges hold `bit`, in drawing order.
  std::vector<int> rows_at(int64_t bit) const;
  // The hover text at `point`.
  QString tooltip_at(const QPoint& point) const;
  // The fill of the range drawn `rank`-th by place (neighbours differ): the Okabe-Ito colours
  // without black and vermillion (red marks the warnings).
  static QColor range_colour(int rank);
  // The colour range `i` of ranges() is drawn in.
  QColor colour_of(std::size_t i) const;

  // The width of a byte in pixels (kByteWidth x zoom); Ctrl+wheel steps the zoom.
  int byte_width() const;
  double zoom() const { return zoom_; }
  void set_zoom(double zoom);
  // The zoom at which a line of bytes fills `width` pixels (never below 1).
  void fit_width(int width);
  // The font of the offsets: the window's (a style sheet may give the view another).
  QFont label_font() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // A range was clicked: the row it belongs to (the last drawn there).
  void row_clicked(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QRectF bits_rect(int64_t byte, int first_bit, int last_bit) const;
  // Calls `f(rect)` for the part of `bits` in each byte of the area.
  void for_each_byte(const area::BitRange& bits, const std::function<void(const QRectF&)>& f) const;

  int label_width() const;
  int line_height() const;

  int bytes_ = 0;
  double zoom_ = 1;
  std::vector<int> ranks_;  // ranges_[i] is the ranks_[i]-th range by place
  std::vector<Range> ranges_;
  std::vector<area::BitRange> hatched_;
  std::vector<int> selected_;
  std::map<int, std::chrono::steady_clock::time_point> flashes_;  // byte: lit since
  QTimer* flash_timer_ = nullptr;
  QString free_text_ = QStringLiteral("Free");
  std::function<QString(const area::BitRange&)> place_words_;
};

// The controls of the pane beside an access table (member name == objectName), shared by the KNX
// and Modbus windows.
struct DataAreaControls {
  DataAreaView* DataArea_View = nullptr;
  QLabel* L_Data_Area = nullptr;  // "Data Area", first in the row of buttons
  QPushButton* Btn_AssignPositions = nullptr;
  QPushButton* Btn_ExportCsv = nullptr;
  QPushButton* Btn_ImportCsv = nullptr;
  QPushButton* Btn_Fit_Area = nullptr;  // the view fills its pane
};

// Puts `table` and a new view side by side into `body`: a splitter whose right pane has a row of
// the title and the buttons over the view (in a scroll area, objectName "DataAreaView").
DataAreaControls add_data_area_view(QVBoxLayout* body, QWidget* table);

// The pane's texts in the window's language.
void set_data_area_texts(const DataAreaControls& controls, const AppContext& ctx);

// Wires `grid` to `view`: `refresh` runs after every change of the grid's cells (an edit, a paste,
// a row command, undo, a loading); a click on a range selects its row; the grid's selected rows
// are outlined.
void link_grid_and_view(AccessGrid* grid, DataAreaView* view, const std::function<void()>& refresh);

// Every row that holds a selected cell, in order, or the current row.
std::vector<int> selected_grid_rows(const AccessGrid* grid);

// A range of the data area in words, in the window's language: "byte 12", "bytes 4–5",
// "byte 12, bits 0–3", "byte 1, bit 6", "byte 4, bit 3 to byte 5, bit 2".
QString range_words(const AppContext& ctx, const area::BitRange& bits);

// The name of `table` in the windows: "KNX", or the caption of the read or write tab.
QString table_title(const AppContext& ctx, area::Table table, int read_tab_text);

// A finding in the window's language: "Partial overlap: KNX row 1 and KNX row 2, bytes 1.0 to
// 1.7".
QString finding_line(const AppContext& ctx, const area::Finding& finding, int read_tab_text);

// The hover text of an item: its table and row, the mnemonic, `addresses` and its bytes.
QString item_tooltip(const AppContext& ctx, const area::Item& item, const QString& addresses,
                     int read_tab_text);

// On OK: without warnings true; else one question lists them (the first ten and how many more)
// and asks "Save anyway?". No: `go_to` gets the first row named, and false comes back.
bool may_save_with_warnings(QWidget* window, const AppContext& ctx, const area::DataArea& model,
                            int read_tab_text,
                            const std::function<void(const area::RowRef&)>& go_to);

// After Assign positions: one error box naming the rows that found no room and those that have no
// size (nothing when every row was placed).
void report_assignment(QWidget* window, const AppContext& ctx, const area::Assignment& assignment);

// Asks for a CSV file to write (`save`) or read; the empty text when cancelled. The windows'
// tests replace it.
using CsvFileChooser = std::function<QString(QWidget* parent, const QString& caption, bool save)>;
// `proposed`: the file a save dialog offers first.
QString choose_csv_file(QWidget* parent, const QString& caption, bool save, const QString& filter,
                        const QString& proposed = {});
// What Export CSV offers: "<configuration>-<table>.csv" ("Plant A-knx.csv") in the user's
// documents folder; "<table>.csv" without an active configuration.
QString export_file_name(const AppContext& ctx, area::Table table);

// Export: the table's rows (csv::knx_text_rows, csv::modbus_text_rows) as a CSV file of `table`;
// where it was written is said, a failure to write is shown. Import: the file's rows replace the
// grid's table as one step to undo; a refused file is shown and changes nothing; unknown columns
// are named. True when something was done.
bool export_csv_rows(QWidget* window, const AppContext& ctx, const csv::TextRows& rows,
                     area::Table table, ModbusMaster master, const QString& file);
// `adjust`, when given, sees the file's rows before they go into the grid: it may change their
// cells, or refuse the import with a message (shown, the grid unchanged).
bool import_grid_csv(QWidget* window, const AppContext& ctx, AccessGrid* grid, area::Table table,
                     ModbusMaster master, const QString& file,
                     const std::function<std::optional<QString>(csv::CsvImport&)>& adjust = {});

}  // namespace orv::gui
