// "Live": both sides of every object of the open configuration, live, in one table. A thin window
// over core/live: the engine polls the gateway and hears the bus on threads of its own; the
// window's timer (10 Hz) takes a snapshot of the rows and the console lines the engine queued.
// Closing the window closes the connections. An unreachable gateway is a state on the window,
// never a box per failed poll.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/live/console_log.h"
#include "core/live/monitor.h"
#include "gui/app_context.h"
#include "gui/language_aware.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace orv::gui {

class DataAreaView;

// The rows of the table: one per object, the snapshot the window took last.
class LiveTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    ColN,
    ColMnemonic,
    ColGroupAddress,
    ColDatapoint,
    ColRegisters,
    ColRaw,
    ColModbusValue,
    ColKnxValue,
    ColLastTelegram,
    ColAge,
    ColumnCount
  };
  explicit LiveTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // The column titles and the disagreement hint, from the text table.
  void set_texts(QStringList headers, QString disagree);
  void reset(const live::Plan* plan, int period_ms);
  // A new snapshot: the rows whose generation moved are announced, and the ages of all.
  void update(std::vector<live::RowState> rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  const live::LiveObject* object(int row) const;
  const live::RowState* state(int row) const;
  bool disagrees(int row) const;

 private:
  const live::Plan* plan_ = nullptr;
  int period_ms_ = 500;
  std::vector<live::RowState> rows_;
  live::SteadyTime now_;
  QStringList headers_;
  QString disagree_text_;
};

// Pause, text filter, changed only, disagreeing only; sorting by the model's sort role.
class LiveFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void set(const QString& text, bool changed_only, bool disagreeing_only);

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

 private:
  QString text_;
  bool changed_only_ = false;
  bool disagreeing_only_ = false;
};

class TFLive : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  explicit TFLive(AppContext& ctx, QWidget* parent = nullptr);
  ~TFLive() override;

  void Set_Lang() override;

  // Connects to the gateway (E_Address, E_Port) and the KNXnet/IP server (E_KNX_Server), each
  // optional; Disconnect when connected.
  void Btn_ConnectClick();
  void disconnect_all();
  bool connected() const { return monitor_ != nullptr; }
  // How often Connect has the gateway polled (ms).
  int period_ms = 500;
  // Asks (naming the gateway and the object), then writes `text` to row `row` of the model on
  // `side` off the window's thread. False when the user said No or nothing can be written.
  bool write_value(int row, live::Side side, const QString& text);
  // One turn of the window's timer (tests call it too).
  void refresh();

  const std::deque<live::ConsoleLine>& console_lines() const { return lines_; }
  Status save_console_csv(const std::filesystem::path& file) const;
  Status save_telegram_log(const std::filesystem::path& file) const;

  QLabel* L_Address = nullptr;
  QLabel* L_Port = nullptr;
  QLabel* L_KNX_Server = nullptr;
  QLineEdit* E_Address = nullptr;
  QLineEdit* E_Port = nullptr;
  QLineEdit* E_KNX_Server = nullptr;
  QPushButton* Btn_Connect = nullptr;
  QLabel* L_Gateway_State = nullptr;
  QLabel* L_KNX_State = nullptr;
  QCheckBox* CB_Pause = nullptr;
  QLineEdit* E_Filter = nullptr;
  QCheckBox* CB_Changed_Only = nullptr;
  QCheckBox* CB_Disagreeing_Only = nullptr;
  QTableView* T_Live = nullptr;
  QLabel* L_Lens = nullptr;
  // The objects' bytes in the gateway's area; the bytes whose value changed light up.
  DataAreaView* DataArea_View = nullptr;
  QPlainTextEdit* M_Console = nullptr;
  QCheckBox* CB_Console_Pause = nullptr;
  QLineEdit* E_Console_Filter = nullptr;
  QPushButton* Btn_Save_CSV = nullptr;
  QPushButton* Btn_Save_Telegrams = nullptr;

  LiveTableModel* model() const { return model_; }
  LiveFilter* filter() const { return filter_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void context_menu(const QPoint& pos);
  void show_lens();
  // The view's ranges: one per object of the plan.
  void show_area();
  // The bytes of the area whose value differs between the model's snapshot and `rows`.
  std::vector<int> changed_bytes(const std::vector<live::RowState>& rows) const;
  void apply_filter();
  // The button and the two state labels, as the connection stands.
  void show_states();

  AppContext& ctx_;
  LiveTableModel* model_ = nullptr;
  LiveFilter* filter_ = nullptr;
  QTimer* timer_ = nullptr;
  std::unique_ptr<live::Monitor> monitor_;
  std::thread start_thread_;
  std::thread write_thread_;
  std::mutex pending_mutex_;
  std::deque<live::ConsoleLine> pending_;  // from the engine's threads
  std::vector<QString> write_errors_;      // from the write thread
  std::deque<live::ConsoleLine> lines_;    // the console, at most kConsoleLines
};

}  // namespace orv::gui
