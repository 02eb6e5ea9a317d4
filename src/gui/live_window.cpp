/*
 * Shows the open configuration's objects live in one filterable, sortable table, with a byte map
 * of the gateway area, a byte-order lens and a console of engine events. The engine's callback and
 * the start and write threads only append to pending_ (and write_errors_) under pending_mutex_.
 * The window's timer drains those queues in refresh, then copies the engine's rows into
 * LiveTableModel, which LiveFilter filters and sorts for the view. The model points into the
 * monitor's plan, so disconnect_all stops the timer, joins both threads and resets the model
 * before it releases the monitor.
 */
#include "gui/live_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/knxnet/frames.h"
#include "core/update/updater_params.h"
#include "core/util/atomic_write.h"
#include "gui/services.h"
#include "gui/widgets/data_area_view.h"

namespace orv::gui {
namespace {

// Both the stored console (lines_) and the queue the engine fills (pending_) drop their oldest
// line beyond this count.
constexpr std::size_t kConsoleLines = 20000;
constexpr int kRefreshMs = 100;  // 10 Hz

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

// Time since a reading with one decimal, clamped at zero; e.g. 2.34 s ago gives "2.3 s".
QString age_text(live::SteadyTime then, live::SteadyTime now) {
  const double s = std::chrono::duration<double>(now - then).count();
  return QString::number(std::max(s, 0.0), 'f', 1) + " s";
}

// Keeps 12 characters from index 11 of the ISO text, the clock part with milliseconds, e.g.
// "23:45:50.371".
QString clock_text(live::SystemTime t) {
  const std::string iso = live::time_text(t);  // 2026-12-13T23:45:50.371Z
  return qs(iso.substr(11, 12));
}

}  // namespace

// ---- the model --------------------------------------------------------------------------------

void LiveTableModel::set_texts(QStringList headers, QString disagree) {
  // The headers are indexed by Column, so the list should follow the enum's order.
  headers_ = std::move(headers);
  disagree_text_ = std::move(disagree);
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void LiveTableModel::reset(const live::Plan* plan, int period_ms) {
  beginResetModel();
  plan_ = plan;
  period_ms_ = period_ms;
  // One empty RowState per plan object until the first snapshot; a null plan empties the table.
  rows_.assign(plan ? plan->objects.size() : 0, {});
  now_ = std::chrono::steady_clock::now();
  endResetModel();
}

void LiveTableModel::update(std::vector<live::RowState> rows) {
  // A snapshot of a different length than the current rows (e.g. one taken for another plan) is
  // dropped whole.
  if (!plan_ || rows.size() != rows_.size()) return;
  now_ = std::chrono::steady_clock::now();
  int first = -1, last = -1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A disagreeing row is announced even without a new generation, because whether it is coloured
    // depends on now_.
    if (rows[i].generation == rows_[i].generation && !rows[i].disagree_since) continue;
    if (first < 0) first = static_cast<int>(i);
    last = static_cast<int>(i);
  }
  rows_ = std::move(rows);
  // One range from the first to the last moved row; e.g. rows 3 and 7 moved gives rows 3 to 7,
  // middle rows included.
  if (first >= 0) emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
  // The age column is announced for every row on each snapshot, since ages grow with now_ alone.
  if (!rows_.empty())
    emit dataChanged(index(0, ColAge), index(static_cast<int>(rows_.size()) - 1, ColAge));
}

int LiveTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int LiveTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

const live::LiveObject* LiveTableModel::object(int row) const {
  if (!plan_ || row < 0 || static_cast<std::size_t>(row) >= plan_->objects.size()) return nullptr;
  return &plan_->objects[static_cast<std::size_t>(row)];
}
const live::RowState* LiveTableModel::state(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
  return &rows_[static_cast<std::size_t>(row)];
}
// A disagreement counts only once it has lasted longer than one poll period; with 500 ms, one that
// began 300 ms ago is not shown, one that began 600 ms ago is.
bool LiveTableModel::disagrees(int row) const {
  const live::RowState* r = state(row);
  return r && r->disagree_since &&
         now_ - *r->disagree_since > std::chrono::milliseconds(period_ms_);
}

QVariant LiveTableModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section >= 0 && section < headers_.size() ? QVariant(headers_[section]) : QVariant();
}

QVariant LiveTableModel::data(const QModelIndex& index, int role) const {
  const live::LiveObject* o = object(index.row());
  const live::RowState* r = state(index.row());
  if (!o || !r) return {};
  if (role == Qt::BackgroundRole) {
    if (disagrees(index.row())) return QColor(255, 205, 205);
    return {};
  }
  if (role == Qt::ToolTipRole && disagrees(index.row())) return disagree_text_;
  // Qt::UserRole is the proxy's sort role: the cases below return a sortable key for it and the
  // shown text for DisplayRole.
  if (role != Qt::DisplayRole && role != Qt::UserRole) return {};
  const bool sort = role == Qt::UserRole;
  switch (index.column()) {
    case ColN:
      return o->row;
    case ColMnemonic:
      return qs(o->mnemonic);
    case ColGroupAddress:
      // Sorts by the numeric destination address, so addresses order by value rather than as text.
      return sort ? QVariant(o->object.record.Destination_Address) : QVariant(qs(o->group_address));
    case ColDatapoint:
      return o->type ? qs(dpt::type_text(*o->type)) : QString();
    case ColRegisters:
      if (sort) return static_cast<qulonglong>(o->first_register);
      // One register shows as its number; e.g. first 40 with count 3 shows "40-42".
      return o->register_count == 1 ? QString::number(o->first_register)
                                    : QString("%1-%2")
                                          .arg(o->first_register)
                                          .arg(o->first_register + o->register_count - 1);
    case ColRaw:
      return r->modbus.present ? qs(live::hex(r->modbus.raw)) : QString();
    case ColModbusValue:
      return r->modbus.present ? qs(r->modbus.value.text) : QString();
    case ColKnxValue:
      return r->knx.present ? qs(r->knx.value.text) : QString();
    case ColLastTelegram:
      if (!r->knx.any_telegram) return {};
      return clock_text(r->knx.time) + " " + qs(knxnet::individual_address_text(r->knx.source));
    case ColAge:
      if (!r->modbus.present) return {};
      // The negated read time: a newer reading gives a smaller key, so ascending order puts the
      // youngest reading first, as the ages would sort.
      if (sort) return -std::chrono::duration<double>(r->modbus.read.time_since_epoch()).count();
      return age_text(r->modbus.read, now_);
    default:
      return {};
  }
}

// ---- the filter -------------------------------------------------------------------------------

void LiveFilter::set(const QString& text, bool changed_only, bool disagreeing_only) {
  text_ = text;
  changed_only_ = changed_only;
  disagreeing_only_ = disagreeing_only;
  // Re-runs filterAcceptsRow on every row with the new settings.
  invalidateFilter();
}

bool LiveFilter::filterAcceptsRow(int row, const QModelIndex&) const {
  const auto* m = static_cast<const LiveTableModel*>(sourceModel());
  const live::RowState* r = m->state(row);
  if (!r) return false;
  // With "changed only", a row needs at least two Modbus value changes or any KNX telegram to
  // stay.
  if (changed_only_ && r->modbus.changes < 2 && r->knx.telegrams == 0) return false;
  if (disagreeing_only_ && !m->disagrees(row)) return false;
  if (text_.isEmpty()) return true;
  // The text matches if any column's shown text contains it, ignoring case; sort keys are not
  // searched.
  for (int c = 0; c < LiveTableModel::ColumnCount; ++c)
    if (m->data(m->index(row, c), Qt::DisplayRole).toString().contains(text_, Qt::CaseInsensitive))
      return true;
  return false;
}

// ---- the window -------------------------------------------------------------------------------

TFLive::TFLive(AppContext& ctx, QWidget* parent) : QWidget(parent, Qt::Window), ctx_(ctx) {
  setObjectName("FLive");
  auto* top = new QHBoxLayout;
  // Adds a caption label and a line edit with a maximum width to the top row.
  auto add_edit = [&](QLineEdit*& e, QLabel*& l, const char* name, int width) {
    l = new QLabel;
    top->addWidget(l);
    e = new QLineEdit;
    e->setObjectName(name);
    e->setMaximumWidth(width);
    top->addWidget(e);
  };
  add_edit(E_Address, L_Address, "E_Address", 130);
  add_edit(E_Port, L_Port, "E_Port", 60);
  add_edit(E_KNX_Server, L_KNX_Server, "E_KNX_Server", 150);
  // The address field starts with the address remembered in the settings.
  E_Address->setText(qs(ctx_.settings.Last_IP_Address));
  Btn_Connect = new QPushButton;
  Btn_Connect->setObjectName("Btn_Connect");
  top->addWidget(Btn_Connect);
  L_Gateway_State = new QLabel;
  L_Gateway_State->setObjectName("L_Gateway_State");
  L_KNX_State = new QLabel;
  L_KNX_State->setObjectName("L_KNX_State");
  top->addWidget(L_Gateway_State, 1);
  top->addWidget(L_KNX_State, 1);

  auto* bar = new QHBoxLayout;
  CB_Pause = new QCheckBox;
  CB_Pause->setObjectName("CB_Pause");
  E_Filter = new QLineEdit;
  E_Filter->setObjectName("E_Filter");
  CB_Changed_Only = new QCheckBox;
  CB_Changed_Only->setObjectName("CB_Changed_Only");
  CB_Disagreeing_Only = new QCheckBox;
  CB_Disagreeing_Only->setObjectName("CB_Disagreeing_Only");
  bar->addWidget(CB_Pause);
  bar->addWidget(E_Filter, 1);
  bar->addWidget(CB_Changed_Only);
  bar->addWidget(CB_Disagreeing_Only);

  model_ = new LiveTableModel(this);
  filter_ = new LiveFilter(this);
  filter_->setSourceModel(model_);
  // Makes sorting use data's UserRole keys instead of the shown text.
  filter_->setSortRole(Qt::UserRole);
  T_Live = new QTableView;
  T_Live->setObjectName("T_Live");
  T_Live->setModel(filter_);
  T_Live->setSortingEnabled(true);
  T_Live->sortByColumn(LiveTableModel::ColN, Qt::AscendingOrder);
  T_Live->setSelectionBehavior(QAbstractItemView::SelectRows);
  T_Live->setSelectionMode(QAbstractItemView::SingleSelection);
  T_Live->verticalHeader()->hide();
  // Row height follows the font, with 6 pixels of room.
  T_Live->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  T_Live->horizontalHeader()->setStretchLastSection(true);
  T_Live->setContextMenuPolicy(Qt::CustomContextMenu);
  L_Lens = new QLabel;
  L_Lens->setObjectName("L_Lens");
  L_Lens->setTextInteractionFlags(Qt::TextSelectableByMouse);
  L_Lens->setFont(QFont("monospace"));

  M_Console = new QPlainTextEdit;
  M_Console->setObjectName("M_Console");
  M_Console->setReadOnly(true);
  M_Console->setMaximumBlockCount(5000);
  M_Console->setFont(QFont("monospace"));
  auto* console_bar = new QHBoxLayout;
  CB_Console_Pause = new QCheckBox;
  CB_Console_Pause->setObjectName("CB_Console_Pause");
  E_Console_Filter = new QLineEdit;
  E_Console_Filter->setObjectName("E_Console_Filter");
  Btn_Save_CSV = new QPushButton;
  Btn_Save_CSV->setObjectName("Btn_Save_CSV");
  Btn_Save_Telegrams = new QPushButton;
  Btn_Save_Telegrams->setObjectName("Btn_Save_Telegrams");
  console_bar->addWidget(CB_Console_Pause);
  console_bar->addWidget(E_Console_Filter, 1);
  console_bar->addWidget(Btn_Save_CSV);
  console_bar->addWidget(Btn_Save_Telegrams);

  auto* upper = new QWidget;
  auto* ul = new QVBoxLayout(upper);
  ul->setContentsMargins(0, 0, 0, 0);
  ul->addLayout(bar);
  auto* table_row = new QHBoxLayout;
  table_row->addWidget(T_Live, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(L_Lens);
  DataArea_View = new DataAreaView;
  DataArea_View->setObjectName("DataArea_View");
  auto* scroll = new QScrollArea;
  scroll->setObjectName("DataAreaView");
  scroll->setWidget(DataArea_View);
  scroll->setWidgetResizable(false);
  // The scroll area is at least as wide as the view's own hint plus 24 pixels.
  scroll->setMinimumWidth(DataArea_View->sizeHint().width() + 24);
  side->addWidget(scroll, 1);
  table_row->addLayout(side);
  ul->addLayout(table_row);
  auto* lower = new QWidget;
  auto* ll = new QVBoxLayout(lower);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->addLayout(console_bar);
  ll->addWidget(M_Console);
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(upper);
  split->addWidget(lower);
  // The table part takes three parts of the height to the console's one.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(split, 1);
  resize(1480, 720);

  connect(Btn_Connect, &QPushButton::clicked, this, [this] { Btn_ConnectClick(); });
  connect(E_Filter, &QLineEdit::textChanged, this, [this] { apply_filter(); });
  connect(CB_Changed_Only, &QCheckBox::toggled, this, [this] { apply_filter(); });
  connect(CB_Disagreeing_Only, &QCheckBox::toggled, this, [this] { apply_filter(); });
  connect(T_Live, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { context_menu(p); });
  connect(T_Live->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { show_lens(); });
  // A click on an object's bytes selects its row.
  connect(DataArea_View, &DataAreaView::row_clicked, this, [this](int n) {
    // n is the plan's row number (LiveObject::row), not a model index, so the model row is
    // searched for it and then mapped through the filter to the view.
    for (int r = 0; r < model_->rowCount(); ++r) {
      const live::LiveObject* o = model_->object(r);
      if (!o || o->row != n) continue;
      T_Live->setCurrentIndex(filter_->mapFromSource(model_->index(r, LiveTableModel::ColN)));
      return;
    }
  });
  connect(Btn_Save_CSV, &QPushButton::clicked, this, [this] {
    // Keeps the window usable while the dialog result is empty, which means the user cancelled.
    const QString f = QFileDialog::getSaveFileName(this, Btn_Save_CSV->text(), {}, ctx_.text(1848));
    if (f.isEmpty()) return;
    if (auto e = save_console_csv(f.toStdString()))
      window_prompter(ctx_).error(this, qs(e->message));
  });
  connect(Btn_Save_Telegrams, &QPushButton::clicked, this, [this] {
    const QString f =
        QFileDialog::getSaveFileName(this, Btn_Save_Telegrams->text(), {}, ctx_.text(1644));
    if (f.isEmpty()) return;
    if (auto e = save_telegram_log(f.toStdString()))
      window_prompter(ctx_).error(this, qs(e->message));
  });
  // Created here but started only by Btn_ConnectClick and stopped by disconnect_all.
  timer_ = new QTimer(this);
  timer_->setInterval(kRefreshMs);
  connect(timer_, &QTimer::timeout, this, [this] { refresh(); });
  // Runs last because it writes into every widget created above.
  Set_Lang();
}

void TFLive::Set_Lang() {
  setWindowTitle(ctx_.text(1613) + " - " + qs(ctx_.settings.Conf_Name));
  L_Address->setText(ctx_.text(1671));
  L_Port->setText(ctx_.text(1614));
  L_KNX_Server->setText(ctx_.text(1615));
  E_Port->setPlaceholderText(ctx_.text(1616));
  // As wide as its hint in the window's language, and never narrower than a port number.
  const QFontMetrics port_metrics = E_Port->fontMetrics();
  // The port field is sized to the wider of its hint and the text "65535", plus 16 pixels of
  // margin.
  E_Port->setMaximumWidth(std::max(port_metrics.horizontalAdvance(E_Port->placeholderText()),
                                   port_metrics.horizontalAdvance(QStringLiteral("65535"))) +
                          16);
  E_KNX_Server->setPlaceholderText(ctx_.text(1617));
  CB_Pause->setText(ctx_.text(1624));
  E_Filter->setPlaceholderText(ctx_.text(1692));
  CB_Changed_Only->setText(ctx_.text(1625));
  CB_Disagreeing_Only->setText(ctx_.text(1626));
  CB_Console_Pause->setText(ctx_.text(1627));
  E_Console_Filter->setPlaceholderText(ctx_.text(1628));
  Btn_Save_CSV->setText(ctx_.text(1629));
  Btn_Save_Telegrams->setText(ctx_.text(1630));
  QStringList headers;
  // Ten text numbers, one per Column in the enum's order.
  for (int n : {191, 206, 1645, 1666, 1646, 1647, 1648, 1649, 1685, 1699})
    headers.append(ctx_.text(n));
  model_->set_texts(std::move(headers), ctx_.text(1642));
  // The button caption and the state labels are also translated, so they are redrawn too.
  show_states();
}

void TFLive::show_states() {
  // The button reads Disconnect or Connect depending on whether a monitor exists.
  Btn_Connect->setText(ctx_.text(monitor_ ? 1619 : 1618));
  if (!monitor_) {
    L_Gateway_State->setText((ctx_.text(1671) + ": " + ctx_.text(1620)));
    L_KNX_State->setText("KNX: " + ctx_.text(1620));
    return;
  }
  // Taken once, so both labels show the same snapshot of the engine's counters.
  const live::MonitorStats s = monitor_->stats();
  if (!monitor_->options().modbus)
    L_Gateway_State->setText((ctx_.text(1671) + ": " + ctx_.text(1617)));
  else
    L_Gateway_State->setText(
        ctx_.text(1671) + " " + qs(monitor_->options().modbus->host) + ": " +
        (s.gateway_state == "connecting" ? ctx_.text(1621) : qs(s.gateway_state)));
  if (!monitor_->options().knx)
    L_KNX_State->setText("KNX: " + ctx_.text(1617));
  else
    L_KNX_State->setText("KNX: " + ctx_.text(s.knx_connected ? 1622 : 1620) + ", " +
                         ctx_.text(1623).arg(s.other_telegrams));
}

TFLive::~TFLive() {
  // Runs before QWidget deletes the child widgets, so disconnect_all can still reach them.
  disconnect_all();
}

void TFLive::closeEvent(QCloseEvent* e) {
  disconnect_all();
  e->accept();
}

void TFLive::apply_filter() {
  filter_->set(E_Filter->text(), CB_Changed_Only->isChecked(), CB_Disagreeing_Only->isChecked());
}

void TFLive::Btn_ConnectClick() {
  // Connected: the same button disconnects.
  if (monitor_) {
    disconnect_all();
    return;
  }
  Prompter& prompter = window_prompter(ctx_);
  // Checks run in this order: configuration, address, KNX server, at least one side, plan, port;
  // the first failure shows its message and nothing is connected.
  if (!ctx_.has_configuration()) {
    prompter.error(this, ctx_.text(9));
    return;
  }
  live::MonitorOptions o;
  o.period_ms = period_ms;
  const QString address = E_Address->text().trimmed();
  if (!address.isEmpty()) {
    // The address is parsed and written back in canonical form; an empty field means no Modbus
    // side.
    const auto ip = parse_device_address(address.toStdString());
    if (!ip) {
      prompter.error(this, ctx_.text(1639).arg(address));
      return;
    }
    o.modbus.emplace();
    o.modbus->host = format_device_address(*ip);
  }
  const QString server = E_KNX_Server->text().trimmed();
  if (!server.isEmpty()) {
    o.knx.emplace();
    // The server text fills the KNX options; a parse error aborts the connect.
    if (auto e = knxnet::parse_server(server.toStdString(), *o.knx)) {
      prompter.error(this, qs(e->message));
      return;
    }
  }
  if (!o.modbus && !o.knx) {
    prompter.error(this, ctx_.text(1640));
    return;
  }
  auto plan = live::load_plan(ctx_.Conf_Folder, ctx_.product_type);
  if (!plan) {
    prompter.error(this, qs(plan.error().message));
    return;
  }
  if (o.modbus) {
    bool ok = true;
    // An empty port means the plan's slave port; otherwise only whole numbers 1 to 65535 pass, so
    // "0", "70000" or "abc" are refused.
    const int port = E_Port->text().trimmed().toInt(&ok);
    if (E_Port->text().trimmed().isEmpty())
      o.modbus->port = plan->slave_port;
    else if (!ok || port < 1 || port > 65535) {
      prompter.error(this, ctx_.text(1641));
      return;
    } else {
      o.modbus->port = static_cast<uint16_t>(port);
    }
  }
  // The callback runs on the engine's threads: it only formats a line and queues it under the
  // mutex, dropping the oldest when the queue exceeds kConsoleLines.
  monitor_ = std::make_unique<live::Monitor>(std::move(*plan), o, [this](const live::Event& e) {
    // The engine's threads: the line waits for the window's timer.
    auto line = live::console_line(e, monitor_->plan());
    if (!line) return;
    std::lock_guard lock(pending_mutex_);
    pending_.push_back(std::move(*line));
    if (pending_.size() > kConsoleLines) pending_.pop_front();
  });
  // The model gets the monitor's plan before start, so the table shows every object from the first
  // timer turn on.
  model_->reset(&monitor_->plan(), o.period_ms);
  show_area();
  show_states();
  // Opening the tunnel waits for the server: off the window's thread.
  start_thread_ = std::thread([this] {
    if (auto e = monitor_->start()) {
      // A failed start becomes an error line in the console instead of a message box.
      live::ConsoleLine l;
      l.time = std::chrono::system_clock::now();
      l.kind = "connection";
      l.text = "knx: " + e->message;
      l.error = true;
      std::lock_guard lock(pending_mutex_);
      pending_.push_back(std::move(l));
    }
  });
  // The timer starts at once; the table and states update while the tunnel is still opening.
  timer_->start();
}

void TFLive::disconnect_all() {
  // Stopping the timer first keeps refresh from reading a monitor that is going away.
  if (timer_) timer_->stop();
  if (start_thread_.joinable()) start_thread_.join();
  if (write_thread_.joinable()) write_thread_.join();
  if (monitor_) monitor_->stop();
  // The model holds a pointer into the monitor's plan, so it is emptied before monitor_ is
  // released.
  if (model_) model_->reset(nullptr, 500);
  if (DataArea_View) DataArea_View->set_area(0, {}, {});
  monitor_.reset();
  // The null checks let this run again safely after closeEvent and from the destructor.
  if (Btn_Connect) show_states();
}

void TFLive::refresh() {
  if (!monitor_) return;
  std::deque<live::ConsoleLine> fresh;
  std::vector<QString> errors;
  {
    std::lock_guard lock(pending_mutex_);
    // Swapping moves everything queued out while holding the lock only briefly; formatting happens
    // after it is released.
    fresh.swap(pending_);
    errors.swap(write_errors_);
  }
  const QString filter = E_Console_Filter->text();
  for (live::ConsoleLine& l : fresh) {
    // Console pause hides new lines from the text box only: they are still kept in lines_ and
    // saved.
    if (!CB_Console_Pause->isChecked()) {
      QString text = clock_text(l.time) + "  " + qs(l.kind) + "  " + qs(l.text);
      if (!l.decoded.empty()) text += "  = " + qs(l.decoded);
      if (l.round_trip_ms) text += QString("  (%1 ms)").arg(*l.round_trip_ms, 0, 'f', 1);
      // The console filter applies to lines as they arrive; lines already shown are not filtered
      // again.
      if (filter.isEmpty() || text.contains(filter, Qt::CaseInsensitive))
        M_Console->appendPlainText(text);
    }
    lines_.push_back(std::move(l));
    if (lines_.size() > kConsoleLines) lines_.pop_front();
  }
  show_states();
  if (!CB_Pause->isChecked()) {
    std::vector<live::RowState> rows = monitor_->rows();
    // Must run before update, because it compares the new rows with the model's previous snapshot.
    const std::vector<int> changed = changed_bytes(rows);
    model_->update(std::move(rows));
    if (!changed.empty()) DataArea_View->flash_bytes(changed);
    show_lens();
  }
  // Write errors are shown after the table has been updated, one message per failed write.
  for (const QString& e : errors)
    window_prompter(ctx_).error(this, e);
}

std::vector<int> TFLive::changed_bytes(const std::vector<live::RowState>& rows) const {
  std::vector<int> changed;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const live::RowState* before = model_->state(static_cast<int>(i));
    const live::LiveObject* o = model_->object(static_cast<int>(i));
    const live::ModbusSide& now = rows[i].modbus;
    // A first reading is no change: only a value that was there before and moved lights up.
    if (!before || !o || !before->modbus.present || !now.present) continue;
    // An unchanged change counter means the value did not move, so its bytes are not compared.
    if (before->modbus.changes == now.changes) continue;
    const std::vector<uint8_t>& was = before->modbus.raw;
    // Byte k of an object is area byte first_byte + k; a byte present on only one side counts as
    // changed, and e.g. was {1,2}, now {1,3} at first_byte 10 gives byte 11.
    for (std::size_t k = 0; k < std::max(was.size(), now.raw.size()); ++k)
      if (k >= was.size() || k >= now.raw.size() || was[k] != now.raw[k])
        changed.push_back(static_cast<int>(o->object.first_byte + k));
  }
  return changed;
}

void TFLive::show_area() {
  const live::Plan* plan = monitor_ ? &monitor_->plan() : nullptr;
  if (!plan) return;
  std::vector<DataAreaView::Range> ranges;
  // The area covers at least every polled register at two bytes each; e.g. first register 0 and 10
  // registers give 20 bytes, extended by any object ending further.
  std::size_t bytes = (plan->first_register + plan->register_count) * 2;
  for (const live::LiveObject& o : plan->objects) {
    const twin::TwinObject& t = o.object;
    area::BitRange bits;
    if (t.bit_mode) {
      bits.first = t.first_bit;
      // A bit-mode object spans its payload's bits from first_bit.
      bits.last = static_cast<int64_t>(t.first_bit) + live::payload_bits(o) - 1;
    } else {
      // A byte object spans whole bytes; e.g. first_byte 4 with 2 bytes gives bits 32 to 47.
      bits.first = static_cast<int64_t>(t.first_byte * 8);
      bits.last = static_cast<int64_t>((t.first_byte + t.byte_count) * 8) - 1;
    }
    bytes = std::max(bytes, t.first_byte + t.byte_count);
    const QString tip = QString::number(o.row) + "  " + qs(o.group_address) +
                        (o.mnemonic.empty() ? QString() : "  " + qs(o.mnemonic)) + "\n" +
                        range_words(ctx_, bits);
    ranges.push_back({o.row, bits, t.bit_mode, tip});
  }
  DataArea_View->set_place_words([this](const area::BitRange& b) { return range_words(ctx_, b); });
  DataArea_View->set_area(static_cast<int>(bytes), std::move(ranges), {});
}

void TFLive::show_lens() {
  // An invalid current index maps to row -1, for which state returns null and the lens is cleared.
  const QModelIndex current = filter_->mapToSource(T_Live->currentIndex());
  const live::RowState* r = model_->state(current.row());
  if (!r || !r->modbus.present || r->modbus.raw.size() < 2) {
    L_Lens->clear();
    return;
  }
  const auto& b = r->modbus.raw;
  // The first two bytes form the first 16-bit word, high byte first; e.g. raw {1,2} gives 258.
  const uint16_t first = static_cast<uint16_t>(b[0] << 8 | b[1]);
  // With fewer than four bytes, the second word is zero.
  const uint16_t second = b.size() >= 4 ? static_cast<uint16_t>(b[2] << 8 | b[3]) : 0;
  QString text = ctx_.text(1643) + "\n";
  for (const live::LensRow& l : live::byte_order_lens(first, second)) {
    text += qs(l.order) + "  float32 " + QString::number(l.float32, 'g', 7) + "\n      int32 " +
            QString::number(l.int32) + "  uint32 " + QString::number(l.uint32) +
            "\n      float16 " + (l.float16 ? QString::number(*l.float16) : QString("invalid")) +
            "  int16 " + QString::number(l.int16) + "\n";
  }
  L_Lens->setText(text);
}

void TFLive::context_menu(const QPoint& pos) {
  const QModelIndex index = filter_->mapToSource(T_Live->indexAt(pos));
  const live::LiveObject* o = model_->object(index.row());
  if (!o || !monitor_) return;
  QMenu menu(this);
  QAction* to_modbus = menu.addAction(ctx_.text(1631));
  QAction* to_knx = menu.addAction(ctx_.text(1632));
  // Each write target is enabled only if that side was configured at connect.
  to_modbus->setEnabled(monitor_->options().modbus.has_value());
  to_knx->setEnabled(monitor_->options().knx.has_value());
  QAction* chosen = menu.exec(T_Live->viewport()->mapToGlobal(pos));
  if (!chosen) return;
  bool ok = false;
  const QString text = QInputDialog::getText(
      this, ctx_.text(1633), ctx_.text(1634).arg(QString::number(o->row), qs(o->group_address)),
      QLineEdit::Normal, {}, &ok);
  // Cancelling the value dialog writes nothing.
  if (!ok) return;
  // The row passed on is the model's row, already mapped back from the filter.
  write_value(index.row(), chosen == to_modbus ? live::Side::Modbus : live::Side::Knx, text);
}

bool TFLive::write_value(int row, live::Side side, const QString& text) {
  const live::LiveObject* o = model_->object(row);
  if (!o || !monitor_) return false;
  const QString target = side == live::Side::Modbus
                             ? ctx_.text(1637).arg(qs(monitor_->options().modbus->host))
                             : ctx_.text(1638).arg(qs(monitor_->options().knx->host));
  const QString object =
      qs(o->group_address) + (o->mnemonic.empty() ? QString() : ", " + qs(o->mnemonic));
  const QString question =
      ctx_.text(1635).arg(text, QString::number(o->row), object, target) + "\n" + ctx_.text(1636);
  // Nothing is written unless the user confirms.
  if (!window_prompter(ctx_).question(this, question)) return false;
  // Waits for the previous write, so at most one runs at a time and the thread object can be
  // reused.
  if (write_thread_.joinable()) write_thread_.join();
  const std::size_t index = static_cast<std::size_t>(row);
  // The row caption is read here, on the window's thread, and copied into the thread along with
  // the value.
  const QString row_text = ctx_.text(1650);
  write_thread_ =
      std::thread([this, index, side, row_text, value = text.toStdString(), n = o->row] {
        const Status e = monitor_->write(index, side, value);
        live::ConsoleLine l;
        l.time = std::chrono::system_clock::now();
        l.kind = "write";
        l.text = "row " + std::to_string(n) + " = " + value + ": " + (e ? e->message : "written");
        l.error = e.has_value();
        std::lock_guard lock(pending_mutex_);
        pending_.push_back(std::move(l));
        // Besides the console line, a failed write queues a message that refresh shows in a box.
        if (e) write_errors_.push_back(row_text + QString::number(n) + ": " + qs(e->message));
      });
  // True means the write was started, not that it succeeded; the result arrives in the console.
  return true;
}

Status TFLive::save_console_csv(const std::filesystem::path& file) const {
  // Saves every stored console line, including those hidden by the console pause or filter.
  return write_file_atomic(file, live::console_csv(lines_));
}

Status TFLive::save_telegram_log(const std::filesystem::path& file) const {
  // Builds the telegram log from the same stored lines as the CSV.
  return write_file_atomic(file, live::ets_telegram_log(lines_));
}

}  // namespace orv::gui
