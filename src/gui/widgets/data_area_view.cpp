/*
 * Draws a data area as lines of 16 byte cells with coloured range fills, fading flashes, byte
 * frames, red hatching and selection outlines, and maps pixels back to bits for hover text and
 * clicks. set_area stores the ranges and ranks them by first bit to pick colours. Zoom, font and
 * byte count all reach the fixed size through sizeHint. Every geometry helper uses the same
 * margin, label width, byte width and line height, so drawing and hit-testing agree. The free
 * functions build the pane beside an access grid and wire grid and view signals together. They
 * also word findings, tooltips, the save warning and the assignment report, and export and import
 * a grid as CSV in the window's language.
 */
#include "gui/widgets/data_area_view.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <set>

#include "core/formats/formats.h"
#include "core/table_csv/table_csv.h"
#include "core/util/atomic_write.h"
#include "gui/app_context.h"
#include "gui/file_error_text.h"
#include "gui/services.h"
#include "gui/widgets/access_grid.h"

namespace orv::gui {

namespace {

// Blank border in pixels around the whole strip; sizeHint, bits_rect, bit_at and paintEvent all
// add it, so changing it moves drawing and hit-testing together.
constexpr int kMargin = 4;

// Fallback place text for tooltip_at when no place_words_ function has been set.
QString byte_bit(int64_t bit) {
  return QString::fromStdString(area::byte_bit(bit));
}

}  // namespace

DataAreaView::DataAreaView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DataAreaView"));
  setMouseTracking(true);
  // Fixed policy together with setFixedSize: the scroll area shows the strip at its natural size
  // and scrolls instead of squeezing it.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DataAreaView::set_area(int bytes, std::vector<Range> ranges,
                            std::vector<area::BitRange> hatched) {
  // Only a change of byte count changes the height, so only then is the fixed size recomputed; new
  // ranges alone just repaint.
  const bool resized = bytes != bytes_;
  bytes_ = std::max(bytes, 0);
  ranges_ = std::move(ranges);
  hatched_ = std::move(hatched);
  // Colours by place: the ranges in the order of their first bit take the palette in turn.
  std::vector<std::size_t> order(ranges_.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // Stable, so ranges starting at the same bit keep list order: ranges starting at bits 16, 0, 16
  // get ranks 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return ranges_[a].bits.first < ranges_[b].bits.first;
  });
  // ranks_ is the inverse of order, parallel to ranges_, and colour_of reads it.
  ranks_.assign(ranges_.size(), 0);
  for (std::size_t rank = 0; rank < order.size(); ++rank)
    ranks_[order[rank]] = static_cast<int>(rank);
  if (resized) {
    setFixedSize(sizeHint());
    updateGeometry();
  }
  update();
}

int DataAreaView::byte_width() const {
  // Truncated to whole pixels so every byte cell has the same integer width: zoom 1.3 gives 31
  // pixels (24 × 1.3 = 31.2).
  return static_cast<int>(kByteWidth * zoom_);
}

void DataAreaView::set_zoom(double zoom) {
  // Clamped to 1..kMaxZoom, so byte cells are 24 to 96 pixels wide; an unchanged value returns
  // before any relayout.
  zoom = std::clamp(zoom, 1.0, static_cast<double>(kMaxZoom));
  if (zoom == zoom_) return;
  zoom_ = zoom;
  setFixedSize(sizeHint());
  updateGeometry();
  update();
}

void DataAreaView::fit_width(int width) {
  // Room for 16 byte cells after the offset labels and both margins: width 500 with label width 30
  // leaves 462, zoom 462 / 384 ≈ 1.2. A pane too narrow for zoom 1 still gets 1 through set_zoom's
  // clamp.
  const int room = width - label_width() - 2 * kMargin;
  set_zoom(static_cast<double>(room) / (kBytesPerLine * kByteWidth));
}

QFont DataAreaView::label_font() const {
  return window()->font();
}

// Measured on bytes_ - 1, which has at least as many digits as any line's start offset drawn, plus
// 8 pixels; paintEvent right-aligns labels into this width less 6.
int DataAreaView::label_width() const {
  // The widest offset in the window's font.
  return QFontMetrics(label_font()).horizontalAdvance(QString::number(std::max(bytes_ - 1, 0))) + 8;
}

int DataAreaView::line_height() const {
  // Never below 14 pixels; otherwise 2 pixels over the font's height.
  return std::max(14, QFontMetrics(label_font()).height() + 2);
}

void DataAreaView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // A wheel notch is 120 units; smaller deltas truncate to 0 steps and do nothing. Each notch
    // multiplies the zoom by 1.25: two notches up from 1 give 1.5625.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) set_zoom(zoom_ * std::pow(1.25, steps));
    event->accept();
    return;
  }
  // Without Ctrl the base class handles the wheel, leaving it to the scroll area around the view.
  QWidget::wheelEvent(event);
}

void DataAreaView::changeEvent(QEvent* event) {
  // The labels follow the window's font: the lines and their labels are measured anew.
  if (event->type() == QEvent::FontChange) {
    setFixedSize(sizeHint());
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

void DataAreaView::set_selected_rows(std::vector<int> rows) {
  // An equal list, with the same rows in the same order, skips the repaint.
  if (rows == selected_) return;
  selected_ = std::move(rows);
  update();
}

QSize DataAreaView::sizeHint() const {
  // Ceiling division: 17 bytes take 2 lines. An empty area still reserves one line, so the widget
  // never has zero height.
  const int lines = (bytes_ + kBytesPerLine - 1) / kBytesPerLine;
  return {label_width() + kBytesPerLine * byte_width() + 2 * kMargin,
          std::max(lines, 1) * line_height() + 2 * kMargin};
}

QSize DataAreaView::minimumSizeHint() const {
  // Same as sizeHint, so layouts never shrink the strip below its drawn size.
  return sizeHint();
}

QColor DataAreaView::range_colour(int rank) {
  // Okabe and Ito's colours that stay apart for every common colour-vision deficiency.
  static const QColor kPalette[] = {
      QColor(0xE6, 0x9F, 0x00),  // orange
      QColor(0x56, 0xB4, 0xE9),  // sky blue
      QColor(0x00, 0x9E, 0x73),  // bluish green
      QColor(0xF0, 0xE4, 0x42),  // yellow
      QColor(0x00, 0x72, 0xB2),  // blue
      QColor(0xCC, 0x79, 0xA7),  // reddish purple
  };
  constexpr int n = static_cast<int>(std::size(kPalette));
  // Ranks wrap around the six colours; the double modulo keeps negative ranks in range: rank -1
  // gives index 5, rank 7 gives 1.
  return kPalette[((rank % n) + n) % n];
}

QColor DataAreaView::colour_of(std::size_t i) const {
  // An index outside ranks_ falls back to the first colour.
  return range_colour(i < ranks_.size() ? ranks_[i] : 0);
}

QRectF DataAreaView::bits_rect(int64_t byte, int first_bit, int last_bit) const {
  const auto line = static_cast<int>(byte / kBytesPerLine);
  const auto column = static_cast<int>(byte % kBytesPerLine);
  const int width = byte_width();
  const double x = kMargin + label_width() + column * width;
  const double y = kMargin + line * line_height();
  const double bit_width = width / 8.0;
  return {x + first_bit * bit_width, y, (last_bit - first_bit + 1) * bit_width,
          static_cast<double>(line_height())};
}

void DataAreaView::for_each_byte(const area::BitRange& bits,
                                 const std::function<void(const QRectF&)>& f) const {
  // The range is clipped to the area's bits, so parts before bit 0 or past the last byte draw
  // nothing.
  const int64_t total = static_cast<int64_t>(bytes_) * 8;
  const int64_t first = std::max<int64_t>(bits.first, 0);
  const int64_t last = std::min<int64_t>(bits.last, total - 1);
  // Each step emits the piece up to the end of the current byte: bits 5..17 give byte 0 bits 5–7,
  // byte 1 bits 0–7, byte 2 bits 0–1.
  for (int64_t b = first; b <= last;) {
    const int64_t byte = b / 8;
    const int64_t end = std::min<int64_t>(last, byte * 8 + 7);
    f(bits_rect(byte, static_cast<int>(b % 8), static_cast<int>(end % 8)));
    b = end + 1;
  }
}

// Inverse of bits_rect, using the same margins and integer byte width.
int64_t DataAreaView::bit_at(const QPoint& p) const {
  const int width = byte_width();
  const int x = p.x() - kMargin - label_width();
  const int y = p.y() - kMargin;
  if (x < 0 || y < 0 || x >= kBytesPerLine * width) return -1;
  // Points below the last line, or in the unused tail of the last line, give a byte index ≥ bytes_
  // and are rejected next.
  const int64_t byte = static_cast<int64_t>(y / line_height()) * kBytesPerLine + x / width;
  if (byte >= bytes_) return -1;
  // The offset inside the cell is scaled to eighths: offset 13 in a 30-pixel cell gives bit 13 × 8
  // / 30 = 3.
  const int bit = std::min((x % width) * 8 / width, 7);
  return byte * 8 + bit;
}

QPoint DataAreaView::point_of_bit(int64_t bit) const {
  // Centre of a one-bit rectangle rounded to whole pixels; since a bit is at least 3 pixels wide,
  // bit_at at that point returns the same bit.
  return bits_rect(bit / 8, static_cast<int>(bit % 8), static_cast<int>(bit % 8))
      .center()
      .toPoint();
}

// Linear scan in ranges_ order; overlapping ranges yield several rows, and two ranges of one row
// yield that row twice.
std::vector<int> DataAreaView::rows_at(int64_t bit) const {
  std::vector<int> rows;
  for (const Range& r : ranges_) {
    if (bit >= r.bits.first && bit <= r.bits.last) rows.push_back(r.row);
  }
  return rows;
}

QString DataAreaView::tooltip_at(const QPoint& point) const {
  const int64_t bit = bit_at(point);
  if (bit < 0) return {};
  QStringList parts;
  for (const Range& r : ranges_) {
    if (bit >= r.bits.first && bit <= r.bits.last) parts.append(r.tooltip);
  }
  // A bit outside every range reads as the free text plus that single bit's place: in words when
  // set_place_words was called, else byte_bit's text.
  if (parts.isEmpty()) {
    return free_text_ + QStringLiteral(": ") +
           (place_words_ ? place_words_({bit, bit}) : byte_bit(bit));
  }
  // Texts of overlapping ranges are stacked in drawing order, separated by a blank line.
  return parts.join(QStringLiteral("\n\n"));
}

void DataAreaView::flash_bytes(const std::vector<int>& bytes) {
  const auto now = std::chrono::steady_clock::now();
  for (int byte : bytes)
    if (byte >= 0 && byte < bytes_) flashes_[byte] = now;
  // If nothing is lit at all, no timer is created or started.
  if (flashes_.empty()) return;
  if (!flash_timer_) {
    // Ten steps of fading a second; the timer stops when every light is out.
    flash_timer_ = new QTimer(this);
    flash_timer_->setInterval(kFlashMs / 10);
    connect(flash_timer_, &QTimer::timeout, this, [this] {
      // Entries lit at or before now − kFlashMs are removed. The timer stops once the map is empty
      // and is restarted below by the next flash_bytes call.
      const auto out = std::chrono::steady_clock::now() - std::chrono::milliseconds(kFlashMs);
      std::erase_if(flashes_, [&](const auto& f) { return f.second <= out; });
      if (flashes_.empty()) flash_timer_->stop();
      update();
    });
  }
  // The timer is created once and reused; it is started only if it had stopped.
  if (!flash_timer_->isActive()) flash_timer_->start();
  update();
}

std::vector<int> DataAreaView::flashing_bytes() const {
  // Same cutoff as the timer but without pruning, so bytes that expired between ticks are left
  // out; the map keeps them in byte order.
  const auto out = std::chrono::steady_clock::now() - std::chrono::milliseconds(kFlashMs);
  std::vector<int> lit;
  for (const auto& [byte, since] : flashes_)
    if (since > out) lit.push_back(byte);
  return lit;
}

void DataAreaView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Layers go from bottom to top: background, offset labels, range fills, flashes, byte frames,
  // red hatching, then selection outlines. Later layers stay visible over earlier ones.
  p.fillRect(rect(), palette().base());
  const int lines = (bytes_ + kBytesPerLine - 1) / kBytesPerLine;

  // The offset of each line on the left, in the window's font.
  p.setPen(palette().color(QPalette::Text));
  p.setFont(label_font());
  const int height = line_height();
  for (int line = 0; line < lines; ++line) {
    p.drawText(QRect(kMargin, kMargin + line * height, label_width() - 6, height),
               Qt::AlignRight | Qt::AlignVCenter, QString::number(line * kBytesPerLine));
  }

  // Filled in list order, so where ranges overlap the later range's colour covers the earlier one.
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    const Range& r = ranges_[i];
    const QColor colour = colour_of(i);
    for_each_byte(r.bits, [&](const QRectF& cell) {
      // A bit range is drawn a little lower than a byte range, so that it shows inside its byte.
      const QRectF inner = r.bit_mode ? cell.adjusted(0, 3, 0, -3) : cell.adjusted(0, 1, 0, -1);
      p.fillRect(inner, colour);
    });
  }

  // The bytes that changed, lit up and fading to nothing.
  const auto now = std::chrono::steady_clock::now();
  for (const auto& [byte, since] : flashes_) {
    // Strength falls linearly from 1 to 0 over kFlashMs: at 250 ms the amber fill has alpha 0.9 ×
    // 0.75 = 0.675 and the frame 0.75.
    const double age = std::chrono::duration<double, std::milli>(now - since).count();
    if (age >= kFlashMs) continue;
    // Amber over the fill and a dark frame: plain beside the palette's own orange and yellow.
    const auto strength = static_cast<float>(1.0 - age / kFlashMs);
    QColor light(255, 176, 0);
    light.setAlphaF(0.9f * strength);
    const QRectF cell = bits_rect(byte, 0, 7);
    p.fillRect(cell, light);
    QColor frame(0, 0, 0);
    frame.setAlphaF(strength);
    p.setPen(QPen(frame, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(cell.adjusted(1, 1, -1, -1));
  }

  // Every byte's frame over the fills: the boundaries show inside a range of many bytes too.
  p.setPen(QPen(QColor(150, 150, 150), 1));
  p.setBrush(Qt::NoBrush);
  for (int64_t byte = 0; byte < bytes_; ++byte)
    p.drawRect(bits_rect(byte, 0, 7).adjusted(0, 0, -1, -1));

  // Hatching goes over fills, flashes and frames, and each hatched piece gets its own red frame.
  QBrush hatch(QColor(210, 0, 0), Qt::BDiagPattern);
  for (const area::BitRange& bits : hatched_) {
    for_each_byte(bits, [&](const QRectF& cell) {
      p.fillRect(cell, hatch);
      p.setPen(QPen(QColor(210, 0, 0), 1));
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    });
  }

  if (!selected_.empty()) {
    // A set gives one lookup per range; each outline is a 2-pixel frame in the highlight colour,
    // inset by 1 pixel, drawn per byte piece.
    const std::set<int> chosen(selected_.begin(), selected_.end());
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    for (const Range& r : ranges_) {
      if (!chosen.count(r.row)) continue;
      for_each_byte(r.bits, [&](const QRectF& cell) { p.drawRect(cell.adjusted(1, 1, -1, -1)); });
    }
  }
}

void DataAreaView::mousePressEvent(QMouseEvent* event) {
  // A -1 from bit_at matches no range. Where ranges overlap, the last drawn, whose fill is on top,
  // wins; the base class still receives the press.
  const std::vector<int> rows = rows_at(bit_at(event->position().toPoint()));
  if (event->button() == Qt::LeftButton && !rows.empty()) emit row_clicked(rows.back());
  QWidget::mousePressEvent(event);
}

bool DataAreaView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = tooltip_at(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    // Returning true in both branches keeps the tool-tip event from the base class.
    return true;
  }
  return QWidget::event(event);
}

namespace {

// A new button at the end of the row `row`.
QPushButton* add_pane_button(QWidget* row, const char* name) {
  // The row must already have a box layout, as add_data_area_view gives it. autoDefault is off so
  // these buttons never become a dialog's default button for Enter.
  auto* button = new QPushButton(row);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  static_cast<QBoxLayout*>(row->layout())->addWidget(button);
  return button;
}

}  // namespace

// The controls come back without texts, which set_data_area_texts fills in. Buttons are added
// after the title's stretch, so they sit on the right in the order created.
DataAreaControls add_data_area_view(QVBoxLayout* body, QWidget* table) {
  auto* splitter = new QSplitter(Qt::Horizontal, body->parentWidget());
  splitter->setObjectName(QStringLiteral("SP_Data_Area"));
  splitter->setChildrenCollapsible(true);
  splitter->addWidget(table);

  auto* pane = new QWidget(splitter);
  pane->setObjectName(QStringLiteral("P_Data_Area"));
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QWidget(pane);
  buttons->setObjectName(QStringLiteral("P_Data_Area_Buttons"));
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(buttons);
  title->setObjectName(QStringLiteral("L_Data_Area"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  row->addWidget(title);
  row->addStretch(1);
  column->addWidget(buttons);
  auto* scroll = new QScrollArea(pane);
  scroll->setObjectName(QStringLiteral("SA_Data_Area"));
  auto* view = new DataAreaView(scroll);
  scroll->setWidget(view);
  // Not resizable: the view keeps its fixed size from sizeHint, and the scroll area scrolls when
  // the view is larger than the viewport.
  scroll->setWidgetResizable(false);
  column->addWidget(scroll, 1);
  splitter->addWidget(pane);
  // When the window resizes, the table pane takes the change in width and the view's pane keeps
  // its size.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  // The view's whole width where the window has room; the table takes the rest.
  splitter->setSizes({1000, view->sizeHint().width() + 24});
  body->addWidget(splitter);
  DataAreaControls controls;
  controls.DataArea_View = view;
  controls.L_Data_Area = title;
  controls.Btn_AssignPositions = add_pane_button(buttons, "Btn_AssignPositions");
  controls.Btn_ExportCsv = add_pane_button(buttons, "Btn_ExportCsv");
  controls.Btn_ImportCsv = add_pane_button(buttons, "Btn_ImportCsv");
  controls.Btn_Fit_Area = add_pane_button(buttons, "Btn_Fit_Area");
  // Fit measures the scroll area's viewport at click time, the visible width without the scroll
  // bar.
  QObject::connect(controls.Btn_Fit_Area, &QPushButton::clicked, view,
                   [view, scroll] { view->fit_width(scroll->viewport()->width()); });
  return controls;
}

void set_data_area_texts(const DataAreaControls& controls, const AppContext& ctx) {
  controls.Btn_AssignPositions->setText(ctx.text(1701));
  controls.Btn_ExportCsv->setText(ctx.text(1702));
  controls.Btn_ImportCsv->setText(ctx.text(1703));
  controls.DataArea_View->set_free_text(ctx.text(1846));
  controls.DataArea_View->set_place_words(
      [&ctx](const area::BitRange& bits) { return range_words(ctx, bits); });
  controls.Btn_Fit_Area->setText(ctx.text(1611));
  controls.Btn_Fit_Area->setToolTip(ctx.text(1612));
  controls.L_Data_Area->setText(ctx.text(1700));
}

void link_grid_and_view(AccessGrid* grid, DataAreaView* view,
                        const std::function<void()>& refresh) {
  AccessGridModel* model = grid->grid_model();
  // Both model signals call refresh without arguments, whatever the changed range.
  QObject::connect(model, &QAbstractItemModel::dataChanged, view, [refresh] { refresh(); });
  QObject::connect(model, &QAbstractItemModel::modelReset, view, [refresh] { refresh(); });
  QObject::connect(view, &DataAreaView::row_clicked, grid, [grid](int row) {
    grid->select_row(row);
    // View rows are 1-based and model rows 0-based, hence row - 1 for the index scrolled to.
    grid->scrollTo(grid->grid_model()->index(row - 1, 0));
  });
  QObject::connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                   [grid, view] { view->set_selected_rows(selected_grid_rows(grid)); });
}

std::vector<int> selected_grid_rows(const AccessGrid* grid) {
  std::set<int> rows;
  for (const QModelIndex& i : grid->selectionModel()->selectedIndexes())
    rows.insert(i.row() + 1);
  // With no selection the current row is outlined, so the outline follows the cursor.
  if (rows.empty()) return {grid->current_row()};
  return {rows.begin(), rows.end()};
}

QString table_title(const AppContext& ctx, area::Table table, int read_tab_text) {
  switch (table) {
    case area::Table::Knx:
      return ctx.text(1712);
    case area::Table::Read:
      return ctx.text(read_tab_text);
    case area::Table::Write:
      // The write tab's text id is the read tab's id plus one.
      return ctx.text(read_tab_text + 1);
  }
  // Reached only for a value outside the three enum cases.
  return {};
}

QString range_words(const AppContext& ctx, const area::BitRange& bits) {
  const QChar dash(0x2013);
  const int64_t first_byte = bits.first / 8;
  const int64_t last_byte = bits.last / 8;
  const int first_bit = static_cast<int>(bits.first % 8);
  const int last_bit = static_cast<int>(bits.last % 8);
  auto number = [](int64_t n) -> QString { return QString::number(n); };
  // Whole bytes: bits 24..31 read as a single byte 3, bits 24..47 as bytes 3–5.
  if (first_bit == 0 && last_bit == 7) {
    if (first_byte == last_byte) return ctx.text(1606) + number(first_byte);
    return ctx.text(1607) + number(first_byte) + dash + number(last_byte);
  }
  auto byte_and_bits = [&](int64_t byte, int from, int to) -> QString {
    if (from == to) return ctx.text(1606) + number(byte) + ctx.text(1609) + number(from);
    return ctx.text(1606) + number(byte) + ctx.text(1608) + number(from) + dash + number(to);
  };
  // Bits 34..37 give byte 4, bits 2–5. A range over two bytes, such as bits 35..42, names each end
  // as one bit: byte 4, bit 3 to byte 5, bit 2.
  if (first_byte == last_byte) return byte_and_bits(first_byte, first_bit, last_bit);
  return byte_and_bits(first_byte, first_bit, first_bit) + ctx.text(1845) +
         byte_and_bits(last_byte, last_bit, last_bit);
}

QString finding_line(const AppContext& ctx, const area::Finding& f, int read_tab_text) {
  // Indexed by the finding kind's enum value, so the kinds must be 0 to 3 in this order.
  static constexpr int kKindTexts[] = {1708, 1709, 1710, 1711};
  const QString row_a =
      table_title(ctx, f.a.table, read_tab_text) + ctx.text(1713) + QString::number(f.a.shown());
  QString line = ctx.text(kKindTexts[static_cast<int>(f.kind)]) + QStringLiteral(": ") + row_a;
  // A finding about two rows names the second row after the first.
  if (f.b) {
    line += ctx.text(1714) + table_title(ctx, f.b->table, read_tab_text) + ctx.text(1713) +
            QString::number(f.b->shown());
  }
  return line + QStringLiteral(", ") + range_words(ctx, f.bits);
}

QString item_tooltip(const AppContext& ctx, const area::Item& item, const QString& addresses,
                     int read_tab_text) {
  QString text = table_title(ctx, item.ref.table, read_tab_text) + ctx.text(1713) +
                 QString::number(item.ref.shown());
  if (!item.mnemonic.empty())
    text += QStringLiteral("\n") + ctx.text(1842) + QString::fromStdString(item.mnemonic);
  if (!addresses.isEmpty()) text += QStringLiteral("\n") + ctx.text(1843) + addresses;
  return text + QStringLiteral("\n") + ctx.text(1610) + range_words(ctx, item.bits);
}

bool may_save_with_warnings(QWidget* window, const AppContext& ctx, const area::DataArea& model,
                            int read_tab_text,
                            const std::function<void(const area::RowRef&)>& go_to) {
  std::vector<const area::Finding*> warnings;
  // Only warnings count; other findings never stop the save.
  for (const area::Finding& f : model.findings) {
    if (f.warning()) warnings.push_back(&f);
  }
  if (warnings.empty()) return true;
  constexpr std::size_t kShown = 10;
  QString text = ctx.text(1705);
  for (std::size_t i = 0; i < std::min(warnings.size(), kShown); ++i)
    text += QStringLiteral("\n") + finding_line(ctx, *warnings[i], read_tab_text);
  // At most ten warnings are listed, then a count of the rest: 13 warnings list ten and add 3.
  if (warnings.size() > kShown) {
    text += QStringLiteral("\n") + ctx.text(1706) +
            QString::number(static_cast<qulonglong>(warnings.size() - kShown)) + ctx.text(1707);
  }
  text += QStringLiteral("\n\n") + ctx.text(1704);
  // Yes returns true; No passes the first warning's first row to go_to and returns false.
  if (window_prompter(ctx).question(window, text)) return true;
  go_to(warnings.front()->a);
  return false;
}

void report_assignment(QWidget* window, const AppContext& ctx, const area::Assignment& a) {
  auto rows = [](const std::vector<int>& list) {
    QStringList out;
    for (int r : list)
      out.append(QString::number(r));
    return out.join(QStringLiteral(", "));
  };
  QStringList parts;
  if (!a.no_room.empty()) parts.append(ctx.text(1716) + rows(a.no_room));
  if (!a.no_size.empty()) parts.append(ctx.text(1847) + rows(a.no_size));
  // Nothing is shown when both lists are empty; two lists share one box on separate lines.
  if (!parts.isEmpty()) window_prompter(ctx).error(window, parts.join(QStringLiteral("\n")));
}

QString choose_csv_file(QWidget* parent, const QString& caption, bool save, const QString& filter,
                        const QString& proposed) {
  // Only the save dialog starts at proposed; the open dialog gets no start directory.
  return save ? QFileDialog::getSaveFileName(parent, caption, proposed, filter)
              : QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString export_file_name(const AppContext& ctx, area::Table table) {
  QString name = QString::fromUtf8(area::table_name(table).data(),
                                   static_cast<qsizetype>(area::table_name(table).size())) +
                 QStringLiteral(".csv");
  // The configuration name is prefixed only when a configuration is active and has a name.
  if (ctx.has_configuration() && !ctx.settings.Conf_Name.empty())
    name = QString::fromStdString(ctx.settings.Conf_Name) + QLatin1Char('-') + name;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // With no documents folder the home folder is used.
  if (folder.isEmpty()) folder = QDir::homePath();
  return QDir(folder).filePath(name);
}

bool export_csv_rows(QWidget* window, const AppContext& ctx, const csv::TextRows& rows,
                     area::Table table, ModbusMaster master, const QString& file) {
  // An empty name means the dialog was cancelled, so nothing is written.
  if (file.isEmpty()) return false;
  // Columns depend on both table and master, the same layout import_grid_csv reads.
  const std::vector<csv::CsvColumn> columns = csv::csv_columns(table, master);
  const std::string bytes =
      csv::write_csv(rows, columns, csv::csv_separator(ctx.decimal_separator));
  // A returned status means the write failed; its message is shown and false is returned.
  if (const Status s = write_file_atomic(file.toStdString(), bytes)) {
    window_prompter(ctx).error(window, file_error_text(ctx, *s));
    return false;
  }
  window_prompter(ctx).information(
      window, ctx.text(1605) + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
  return true;
}

bool import_grid_csv(QWidget* window, const AppContext& ctx, AccessGrid* grid, area::Table table,
                     ModbusMaster master, const QString& file,
                     const std::function<std::optional<QString>(csv::CsvImport&)>& adjust) {
  // Checks run in order: file read, CSV parse, then adjust. Any refusal shows a message and
  // returns before the grid is touched.
  if (file.isEmpty()) return false;
  const Result<std::string> bytes = read_file(file.toStdString());
  if (!bytes) {
    window_prompter(ctx).error(window, file_error_text(ctx, bytes.error()));
    return false;
  }
  const std::vector<csv::CsvColumn> columns = csv::csv_columns(table, master);
  AccessTable& t = grid->table();
  csv::CsvImport imported = csv::read_csv(*bytes, columns, t.row_count(), ctx.texts);
  if (imported.refusal) {
    window_prompter(ctx).error(window, QString::fromStdString(imported.refusal->message));
    return false;
  }
  if (adjust) {
    if (const std::optional<QString> refusal = adjust(imported)) {
      window_prompter(ctx).error(window, *refusal);
      return false;
    }
  }
  // The 1-based grid column named Enable, or 0 when there is none, so no column matches.
  int enable = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].attribute == "Enable") enable = static_cast<int>(c) + 1;
  }
  // The table keeps its row count and all changes go through one change_rows call. A 3-row file in
  // a 10-row table fills rows 1–3 and clears rows 4–10, setting Enable to Y where that column
  // exists.
  grid->grid_model()->change_rows(1, t.row_count(), [&] {
    for (int r = 1; r <= t.row_count(); ++r) {
      const auto i = static_cast<std::size_t>(r - 1);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c) + 1;
        if (i < imported.rows.size()) {
          t.set_cell(r, column, imported.rows[i][c]);
        } else {
          t.set_cell(r, column, column == enable ? "Y" : "");
        }
      }
    }
  });
  // Reports the number of rows read from the file, then any unknown column names.
  QString done = ctx.text(1849) + QString::number(static_cast<qulonglong>(imported.rows.size()));
  if (!imported.unknown_columns.empty()) {
    QStringList names;
    for (const std::string& n : imported.unknown_columns)
      names.append(QString::fromStdString(n));
    done +=
        QStringLiteral("\n") + ctx.text(csv::kCsvUnknownColumns) + names.join(QStringLiteral(", "));
  }
  window_prompter(ctx).information(window, done);
  return true;
}

}  // namespace orv::gui
