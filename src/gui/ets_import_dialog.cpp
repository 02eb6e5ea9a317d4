/*
 * Imports an ETS export into the KNX access grid. import_from_ets asks for a file and reads it
 * through read_off_thread, asking for a password again while one is needed or wrong. It then runs
 * TFEtsImport over a copy of the grid's rows. The dialog recomputes ets::merge_into_table whenever
 * a default, a choice or a tick changes, and schedule_preview folds these changes into one refresh
 * per event-loop turn. After Import, the accepted preview's changed rows are written into the grid
 * in one change_rows call, the choices are remembered, the datapoint types are saved and a summary
 * is shown.
 */
#include "gui/ets_import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>

#include "core/ets/import_datapoints.h"
#include "core/formats/formats.h"
#include "gui/app_context.h"
#include "gui/services.h"
#include "gui/widgets/access_grid.h"

namespace orv::gui {

namespace {

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

// The subnumber is padded to three digits: main 9 with sub 1 gives "DPT 9.001", a negative sub
// gives just "DPT 9", and an address without a datapoint gives empty text.
QString type_text(const ets::GroupAddress& a) {
  if (!a.datapoint) return {};
  QString t = QStringLiteral("DPT %1").arg(a.datapoint->main);
  if (a.datapoint->sub >= 0)
    t += QStringLiteral(".%1").arg(a.datapoint->sub, 3, 10, QLatin1Char('0'));
  return t;
}

// Line breaks and tabs of a name shown on one line.
QString one_line(const std::string& text) {
  // The name is wrapped in an otherwise default address so that mnemonic_of, asked for no range
  // path, does the flattening.
  ets::GroupAddress a;
  a.name = text;
  return qs(ets::mnemonic_of(a, false));
}

// Row r of the table (1-based) goes to index r-1, with every column including column 0; copying
// back into the grid starts at column 1.
std::vector<knx::ObjectRow> grid_rows(const AccessGrid* grid) {
  const AccessTable& table = grid->table();
  std::vector<knx::ObjectRow> rows(static_cast<std::size_t>(table.row_count()));
  for (int r = 1; r <= table.row_count(); ++r) {
    for (int c = 0; c < knx::kColumnCount; ++c)
      rows[static_cast<std::size_t>(r - 1)].cell(c) = table.cell(r, c);
  }
  return rows;
}

// Reads the file off the window's thread (the key derivation of a protected project takes a
// while, a large project longer); a busy indicator with Cancel shows when it lasts.
ets::ReadResult read_off_thread(QWidget* parent, const AppContext& ctx, const std::string& bytes,
                                const std::optional<std::string>& password) {
  ets::ReadResult result;
  // The flag is handed to read_export by pointer, and the indicator's Cancel sets it from the
  // window's thread.
  std::atomic<bool> cancel{false};
  QProgressDialog progress(ctx.text(1758), ctx.text(171), 0, 0, parent);
  progress.setObjectName(QStringLiteral("PD_Reading"));
  progress.setWindowModality(Qt::WindowModal);
  // With the range 0..0 the dialog shows a busy bar, and it only appears if the read is still
  // running after 300 ms.
  progress.setMinimumDuration(300);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  QObject::connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });
  QEventLoop loop;
  // The worker captures result, bytes, password and cancel by reference, all of them on this
  // frame, so the function must not return before the thread has ended.
  QThread* thread = QThread::create([&] { result = ets::read_export(bytes, password, &cancel); });
  // The thread emits finished from its own thread, so quit is queued and delivered once exec()
  // runs; a read that ends before exec() still ends the loop.
  QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
  thread->start();
  // The window is blocked by the modal indicator; its Cancel button takes input.
  loop.exec();
  // Joining before delete and return keeps the captured locals alive until the worker is
  // completely done.
  thread->wait();
  delete thread;
  return result;
}

}  // namespace

// The first preview runs synchronously at the end of the constructor, so the dialog opens with
// findings, counts and the first unticking already done.
TFEtsImport::TFEtsImport(AppContext& ctx, ets::Addresses addresses,
                         std::vector<knx::ObjectRow> table, int max_num_byte, QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      data_(std::move(addresses)),
      table_(std::move(table)),
      max_num_byte_(max_num_byte) {
  setObjectName(QStringLiteral("FEtsImport"));
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout();
  outer->addLayout(body, 1);

  TV_Addresses = new QTreeWidget(this);
  TV_Addresses->setObjectName(QStringLiteral("TV_Addresses"));
  // Eight columns, one per entry of the Column enum.
  TV_Addresses->setColumnCount(8);
  TV_Addresses->setUniformRowHeights(true);
  TV_Addresses->setAlternatingRowColors(true);
  body->addWidget(TV_Addresses, 3);

  auto* side = new QVBoxLayout();
  body->addLayout(side, 1);
  auto* defaults = new QGroupBox(this);
  defaults->setObjectName(QStringLiteral("GB_Defaults"));
  auto* form = new QFormLayout(defaults);
  E_Source_Address = new QLineEdit(defaults);
  E_Source_Address->setObjectName(QStringLiteral("E_Source_Address"));
  // Prefilled from the gateway's own address; apply_options never overwrites it.
  E_Source_Address->setText(qs(ets::gateway_address(ctx.files.par_gen, ctx.product_type)));
  CB_APCI = new QComboBox(defaults);
  CB_APCI->setObjectName(QStringLiteral("CB_APCI"));
  CB_APCI->addItems({QStringLiteral("Read"), QStringLiteral("Write")});
  // Index 1 is "Write".
  CB_APCI->setCurrentIndex(1);
  CB_Priority = new QComboBox(defaults);
  CB_Priority->setObjectName(QStringLiteral("CB_Priority"));
  for (std::string_view p : knx::kPriorityChoices)
    CB_Priority->addItem(QString::fromUtf8(p.data(), qsizetype(p.size())));
  CB_Priority->setCurrentText(QStringLiteral("Low"));
  E_Start_Position = new QSpinBox(defaults);
  E_Start_Position->setObjectName(QStringLiteral("E_Start_Position"));
  // The upper bound is max_num_byte - 1, floored at 0: an area of 0 or 1 byte allows only 0.
  E_Start_Position->setRange(0, std::max(max_num_byte - 1, 0));
  // No new object below this byte; 0: the lowest free place of the whole area.
  E_Start_Position->setValue(0);
  CB_With_Path = new QCheckBox(defaults);
  CB_With_Path->setObjectName(QStringLiteral("CB_With_Path"));
  CB_Untyped = new QComboBox(defaults);
  CB_Untyped->setObjectName(QStringLiteral("CB_Untyped"));
  // Two empty items whose texts come from Set_Lang; options() reads only their index.
  CB_Untyped->addItems({QString(), QString()});
  CB_Existing = new QComboBox(defaults);
  CB_Existing->setObjectName(QStringLiteral("CB_Existing"));
  CB_Existing->addItems({QString(), QString()});
  // This order must match label_texts in Set_Lang, which labels labels_[0..6]; labels_[7] is the
  // heading above the findings list.
  QWidget* fields[] = {E_Source_Address, CB_APCI,    CB_Priority, E_Start_Position,
                       CB_With_Path,     CB_Untyped, CB_Existing};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    labels_[i] = new QLabel(defaults);
    form->addRow(labels_[i], fields[i]);
  }
  side->addWidget(defaults);
  labels_[7] = new QLabel(this);
  side->addWidget(labels_[7]);
  LB_Findings = new QListWidget(this);
  LB_Findings->setObjectName(QStringLiteral("LB_Findings"));
  side->addWidget(LB_Findings, 1);

  auto* buttons = new QHBoxLayout();
  L_Counts = new QLabel(this);
  L_Counts->setObjectName(QStringLiteral("L_Counts"));
  buttons->addWidget(L_Counts, 1);
  Btn_Import = new QPushButton(this);
  Btn_Import->setObjectName(QStringLiteral("Btn_Import"));
  Btn_Import->setDefault(true);
  Btn_Cancel = new QPushButton(this);
  Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
  buttons->addWidget(Btn_Import);
  buttons->addWidget(Btn_Cancel);
  outer->addLayout(buttons);

  connect(Btn_Import, &QPushButton::clicked, this, &TFEtsImport::Btn_ImportClick);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(E_Source_Address, &QLineEdit::textChanged, this, &TFEtsImport::schedule_preview);
  for (QComboBox* box : {CB_APCI, CB_Priority, CB_Untyped, CB_Existing}) {
    connect(box, &QComboBox::currentIndexChanged, this, &TFEtsImport::schedule_preview);
  }
  connect(E_Start_Position, &QSpinBox::valueChanged, this, &TFEtsImport::schedule_preview);
  connect(CB_With_Path, &QCheckBox::toggled, this, &TFEtsImport::schedule_preview);

  build_tree();
  // itemChanged also fires for text and colour changes, so only changes in the name column, where
  // the check boxes are, schedule a preview; refresh_preview additionally blocks the tree's
  // signals while it edits rows.
  connect(TV_Addresses, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    if (column == ColName) schedule_preview();
  });
  Set_Lang();
  refresh_preview();
  resize(1100, 620);
}

void TFEtsImport::build_tree() {
  const Qt::ItemFlags range_flags =
      Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate;
  // The ranges that hold an address, each marked once (parents have lower indices than their
  // children), then made in index order: every parent's item exists before its children's. No
  // recursion and no copied paths: ranges nest to any depth in a stranger's file.
  const std::vector<ets::RangeNode>& nodes = data_.ranges;
  std::vector<char> shown(nodes.size(), 0);
  auto valid = [&](int r) { return r >= 0 && static_cast<std::size_t>(r) < nodes.size(); };
  for (const ets::GroupAddress& a : data_.addresses) {
    // Walks up from the address's range, marking as it goes. It stops at a range already marked,
    // whose ancestors are then marked too, and at a parent index not lower than the child, so a
    // cycle or a forward link cannot loop: range 5 with parent 2, whose parent is -1, marks 5 and
    // 2 and then stops.
    for (int r = a.range; valid(r) && !shown[static_cast<std::size_t>(r)];) {
      shown[static_cast<std::size_t>(r)] = 1;
      const int parent = nodes[static_cast<std::size_t>(r)].parent;
      r = parent < r ? parent : -1;
    }
  }
  // Qt's own tree code recurses over an item's depth: ranges deeper than kMaxTreeDepth are shown
  // in their ancestor at that depth (their addresses under it).
  constexpr int kMaxTreeDepth = 64;
  std::vector<QTreeWidgetItem*> range_items(nodes.size(), nullptr);
  std::vector<int> depth(nodes.size(), 0);
  TV_Addresses->setUpdatesEnabled(false);
  for (std::size_t r = 0; r < nodes.size(); ++r) {
    if (!shown[r]) continue;
    const int parent = nodes[r].parent;
    // A parent with an index not lower than the range itself is ignored and the range becomes top
    // level, matching the walk above.
    const bool has_parent = valid(parent) && static_cast<std::size_t>(parent) < r;
    QTreeWidgetItem* above = has_parent ? range_items[static_cast<std::size_t>(parent)] : nullptr;
    depth[r] = has_parent ? depth[static_cast<std::size_t>(parent)] + 1 : 1;
    if (depth[r] > kMaxTreeDepth) {
      // The folded range reuses its ancestor's item, and its own descendants inherit that same
      // item with growing depth, so everything below depth 64 lands in the depth-64 item.
      range_items[r] = above;
      continue;
    }
    auto* item = above ? new QTreeWidgetItem(above) : new QTreeWidgetItem(TV_Addresses);
    item->setText(ColName, one_line(nodes[r].name));
    item->setFlags(range_flags);
    // With ItemIsAutoTristate a range's check state follows its children, and ticking a range
    // ticks every address under it.
    item->setCheckState(ColName, Qt::Checked);
    item->setExpanded(true);
    range_items[r] = item;
  }
  items_.clear();
  for (const ets::GroupAddress& a : data_.addresses) {
    // An address whose range index is out of bounds goes to the top level.
    QTreeWidgetItem* parent =
        valid(a.range) ? range_items[static_cast<std::size_t>(a.range)] : nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TV_Addresses);
    item->setText(ColName, one_line(a.name));
    item->setText(ColAddress, qs(a.address));
    item->setText(ColType, type_text(a));
    item->setToolTip(ColName, qs(a.description));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ColName, Qt::Checked);
    // items_[i] belongs to data_.addresses[i]; selected(), the preview lines and skipped_at_first_
    // all rely on this shared index.
    items_.push_back(item);
  }
  TV_Addresses->setUpdatesEnabled(true);

  LB_Findings->clear();
  for (const ets::Skipped& s : data_.skipped) {
    if (s.reason == ets::SkipReason::Range) continue;
    QString line = one_line(s.what) + QStringLiteral(": ");
    line += ctx_.text(ets::reason_text(ets::reason_of(s.reason)));
    QStringList where;
    if (!s.detail.empty()) where << qs(s.detail);
    if (s.line > 0) where << ctx_.text(1865) + QString::number(s.line);
    if (!where.isEmpty()) line += QStringLiteral(" (") + where.join(QStringLiteral(", ")) + ')';
    LB_Findings->addItem(line);
  }
}

void TFEtsImport::Set_Lang() {
  setWindowTitle(ctx_.text(1741));
  TV_Addresses->setHeaderLabels({ctx_.text(1752), ctx_.text(1751), ctx_.text(1753), ctx_.text(205),
                                 ctx_.text(204), ctx_.text(203), ctx_.text(1754), ctx_.text(206)});
  findChild<QGroupBox*>(QStringLiteral("GB_Defaults"))->setTitle(ctx_.text(1864));
  // One text per entry of labels_, in the order the fields were added in the constructor, plus the
  // findings heading last.
  const int label_texts[] = {1742, 194, 195, 1743, 1744, 1745, 1748, 1754};
  for (std::size_t i = 0; i < std::size(label_texts); ++i)
    labels_[i]->setText(ctx_.text(label_texts[i]));
  CB_With_Path->setText(QString());
  CB_Untyped->setItemText(0, ctx_.text(1746));
  CB_Untyped->setItemText(1, ctx_.text(1747));
  CB_Existing->setItemText(0, ctx_.text(1746));
  CB_Existing->setItemText(1, ctx_.text(1749));
  Btn_Import->setText(ctx_.text(1750));
  Btn_Cancel->setText(ctx_.text(171));
}

// start_position is always set here, so remembering these options always restores the start byte.
ets::ImportOptions TFEtsImport::options() const {
  ets::ImportOptions o;
  o.source_address = E_Source_Address->text().trimmed().toStdString();
  o.apci = CB_APCI->currentText().toStdString();
  o.priority = CB_Priority->currentText().toStdString();
  o.start_position = E_Start_Position->value();
  o.with_path = CB_With_Path->isChecked();
  // Index 1 means Disabled and any other index means Skip; the same mapping appears in reverse in
  // apply_options.
  o.untyped =
      CB_Untyped->currentIndex() == 1 ? ets::UntypedChoice::Disabled : ets::UntypedChoice::Skip;
  o.existing =
      CB_Existing->currentIndex() == 1 ? ets::ExistingChoice::Update : ets::ExistingChoice::Skip;
  return o;
}

void TFEtsImport::apply_options(const ets::ImportOptions& o) {
  // If a remembered text is not among the items, the combo box keeps its current choice. Each
  // change schedules a preview, and these coalesce into one.
  CB_APCI->setCurrentText(qs(o.apci));
  CB_Priority->setCurrentText(qs(o.priority));
  if (o.start_position) E_Start_Position->setValue(*o.start_position);
  CB_With_Path->setChecked(o.with_path);
  CB_Untyped->setCurrentIndex(o.untyped == ets::UntypedChoice::Disabled ? 1 : 0);
  CB_Existing->setCurrentIndex(o.existing == ets::ExistingChoice::Update ? 1 : 0);
}

std::vector<bool> TFEtsImport::selected() const {
  std::vector<bool> out;
  out.reserve(items_.size());
  for (const QTreeWidgetItem* item : items_)
    out.push_back(item->checkState(ColName) == Qt::Checked);
  return out;
}

void TFEtsImport::schedule_preview() {
  // Any number of changes within one event-loop turn give a single refresh: apply_options changing
  // five controls triggers only one merge.
  if (preview_pending_) return;
  preview_pending_ = true;
  QTimer::singleShot(0, this, [this] { refresh_preview(); });
}

void TFEtsImport::refresh_preview() {
  // The flag is cleared first, so a change made during or after this refresh can schedule the next
  // one.
  preview_pending_ = false;
  const ets::ImportOptions chosen = options();
  // Only untyped, existing and the start position decide what gets skipped. Changing the source,
  // APCI, priority or path keeps the addresses that were unticked automatically.
  if (last_options_ &&
      (last_options_->untyped != chosen.untyped || last_options_->existing != chosen.existing ||
       last_options_->start_position != chosen.start_position)) {
    // Other choices skip other addresses: those unticked for being skipped are ticked again.
    const QSignalBlocker block(TV_Addresses);
    for (const auto& [i, reason] : skipped_at_first_)
      items_[i]->setCheckState(ColName, Qt::Checked);
    skipped_at_first_.clear();
    untick_skipped_ = true;
  }
  last_options_ = chosen;
  // Each merge starts again from the untouched copy table_, so previews never build on each other.
  preview_ = ets::merge_into_table(table_, data_, chosen, max_num_byte_, selected());
  const QSignalBlocker block(TV_Addresses);
  // The flag is read and cleared, so only this preview unticks skipped addresses.
  const bool first = untick_skipped_;
  untick_skipped_ = false;
  int widest_finding = 0;
  std::set<QString> findings_seen;
  for (std::size_t i = 0; i < items_.size() && i < preview_.lines.size(); ++i) {
    ets::ImportLine& line = preview_.lines[i];
    QTreeWidgetItem* item = items_[i];
    // An address unticked because it would be skipped keeps saying why (here and in the summary).
    if (line.reason == ets::Reason::NotSelected) {
      if (const auto at_first = skipped_at_first_.find(i); at_first != skipped_at_first_.end())
        line.reason = at_first->second;
    }
    // What the first preview skips starts unticked: the ticks show what will be imported.
    if (first && line.outcome == ets::Outcome::Skipped && line.reason != ets::Reason::NotSelected) {
      skipped_at_first_[i] = line.reason;
      item->setCheckState(ColName, Qt::Unchecked);
    }
    QString mnemonic;
    // line.row is 1-based into preview_.table. Without a placed row, the mnemonic is computed from
    // the address with the chosen path setting.
    if (line.outcome != ets::Outcome::Skipped && line.row > 0) {
      mnemonic = qs(preview_.table[static_cast<std::size_t>(line.row - 1)].mnemonic);
    } else if (i < data_.addresses.size()) {
      mnemonic = qs(ets::mnemonic_of(data_.addresses[i], chosen.with_path));
    }
    item->setText(ColMnemonic, mnemonic);
    item->setToolTip(ColMnemonic, mnemonic);
    QString length;
    QString bit_mode;
    QString position;
    if (line.outcome != ets::Outcome::Skipped && line.row > 0) {
      const knx::ObjectRow& row = preview_.table[static_cast<std::size_t>(line.row - 1)];
      length = qs(row.length);
      bit_mode = qs(row.bit_mode);
      position = qs(row.position);
    }
    item->setText(ColLength, length);
    item->setText(ColBitMode, bit_mode);
    item->setText(ColPosition, position);
    const ets::Reason why = line.reason;
    QString finding = ctx_.text(ets::outcome_text(line.outcome));
    // A reason whose text number is 0 or less adds nothing to the outcome's text.
    if (const int reason = ets::reason_text(why); reason > 0) {
      finding += QStringLiteral(": ") + ctx_.text(reason);
    }
    item->setText(ColFinding, finding);
    item->setToolTip(ColFinding, finding);
    // The column fits its findings: measured once per distinct text, not per row.
    if (findings_seen.insert(finding).second) {
      widest_finding =
          std::max(widest_finding, TV_Addresses->fontMetrics().horizontalAdvance(finding));
    }
    // Any real reason is shown in the warning colour; an address unticked by the user is not.
    const bool warn = why != ets::Reason::None && why != ets::Reason::NotSelected;
    item->setForeground(ColFinding, warn ? QColor(0xA0, 0x40, 0x00) : palette().text().color());
  }
  L_Counts->setText(QStringLiteral("%1 %2, %3 %4, %5 %6")
                        .arg(preview_.added)
                        .arg(ctx_.text(1725))
                        .arg(preview_.updated)
                        .arg(ctx_.text(1726))
                        .arg(preview_.skipped)
                        .arg(ctx_.text(1727)));
  // Import is enabled only if at least one object would be added or updated.
  Btn_Import->setEnabled(preview_.added + preview_.updated > 0);
  // Column widths once, from the first preview: sizing to thousands of rows at every change of a
  // check box or a default would be felt.
  if (!columns_sized_) {
    for (int c = ColAddress; c <= ColPosition; ++c)
      TV_Addresses->resizeColumnToContents(c);
    // The Name column gets at least 260 px, while the Mnemonic column is set to a fixed 220 px.
    if (TV_Addresses->columnWidth(ColName) < 260) TV_Addresses->setColumnWidth(ColName, 260);
    TV_Addresses->setColumnWidth(ColMnemonic, 220);
    columns_sized_ = true;
  }
  // The Finding column only ever widens, with a 16 px margin, so it never shrinks between
  // previews.
  if (TV_Addresses->columnWidth(ColFinding) < widest_finding + 16)
    TV_Addresses->setColumnWidth(ColFinding, widest_finding + 16);
  // The unticked addresses are left out of the merge from now on.
  if (first && !skipped_at_first_.empty()) schedule_preview();
}

void TFEtsImport::Btn_ImportClick() {
  // A change whose refresh has not run yet is merged now, so Import applies what the controls
  // show; the counts are checked again afterwards.
  if (preview_pending_) refresh_preview();
  if (preview_.added + preview_.updated == 0) return;
  // The new objects' Source Add, checked as the command-line tool and the window's OK check it.
  if (preview_.added > 0 &&
      Check_KNX_Address(trim(E_Source_Address->text().toStdString()), false, true) != 0) {
    window_prompter(ctx_).error(this, ctx_.text(218));
    E_Source_Address->setFocus();
    return;
  }
  accept();
}

std::optional<ets::ImportOptions>& remembered_import_options() {
  // A function-local static: created on first use and kept until the process ends.
  static std::optional<ets::ImportOptions> options;
  return options;
}

QString import_summary(const AppContext& ctx, const ets::MergeResult& result) {
  // Reasons A, A and B with 2 added, 0 updated and 3 skipped give: text 1863, a blank line, "2
  // <1725>, 0 <1726>, 3 <1727>", a blank line, "2 × A", "1 × B".
  QString text = ctx.text(1863) + QStringLiteral("\n\n%1 %2, %3 %4, %5 %6")
                                      .arg(result.added)
                                      .arg(ctx.text(1725))
                                      .arg(result.updated)
                                      .arg(ctx.text(1726))
                                      .arg(result.skipped)
                                      .arg(ctx.text(1727));
  if (result.added + result.updated == 0) text += QStringLiteral("\n") + ctx.text(1759);
  // How many per reason, in the order the reasons first came.
  std::vector<std::pair<ets::Reason, int>> counts;
  for (const ets::ImportLine& l : result.lines) {
    // None and Range are not counted. The linear search keeps the order in which the reasons first
    // appear.
    if (l.reason == ets::Reason::None || l.reason == ets::Reason::Range) continue;
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&](const auto& c) { return c.first == l.reason; });
    if (it == counts.end()) {
      counts.emplace_back(l.reason, 1);
    } else {
      ++it->second;
    }
  }
  if (!counts.empty()) text += QStringLiteral("\n");
  for (const auto& [reason, n] : counts) {
    text += QStringLiteral("\n%1 × %2").arg(n).arg(ctx.text(ets::reason_text(reason)));
  }
  return text;
}

bool import_from_ets(QWidget* window, AppContext& ctx, AccessGrid* grid, int max_num_byte,
                     const EtsImportHooks& hooks) {
  const QString path =
      hooks.choose_file
          ? hooks.choose_file(window)
          : QFileDialog::getOpenFileName(window, ctx.text(1741), QString(),
                                         ctx.text(1860) + QStringLiteral(";;") + ctx.text(1861));
  // An empty path means the file choice was cancelled.
  if (path.isEmpty()) return false;
  Prompter& prompter = window_prompter(ctx);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    prompter.error(window, ctx.text(1862) + path + QStringLiteral(": ") + file.errorString());
    return false;
  }
  const QByteArray raw = file.readAll();
  const std::string bytes(raw.constData(), static_cast<std::size_t>(raw.size()));

  std::optional<std::string> password;
  ets::ReadResult read;
  for (;;) {
    read = read_off_thread(window, ctx, bytes, password);
    // The password is wiped after every attempt, so a retry only ever uses the newly typed one.
    if (password) ets::wipe_secret(*password);
    if (read.failure != ets::ReadFailure::PasswordNeeded &&
        read.failure != ets::ReadFailure::WrongPassword) {
      break;
    }
    const QString prompt = ctx.text(read.failure == ets::ReadFailure::WrongPassword ? 1757 : 1756);
    std::optional<QString> typed;
    if (hooks.ask_password) {
      typed = hooks.ask_password(window, prompt);
    } else {
      bool ok = false;
      const QString text = QInputDialog::getText(window, ctx.text(1755), prompt,
                                                 QLineEdit::Password, QString(), &ok);
      if (ok) typed = text;
    }
    // Cancelling the password prompt ends the import.
    if (!typed) return false;
    QByteArray utf8 = typed->toUtf8();
    password = std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // The temporary UTF-8 copy and the typed text are overwritten once the password has been
    // copied.
    utf8.fill('\0');
    typed->fill(QChar(0));
  }
  // Cancelling the busy indicator ends silently, without an error box.
  if (read.failure == ets::ReadFailure::Cancelled) return false;
  if (!read.ok()) {
    prompter.error(window, ctx.text(1862) + path + QStringLiteral(": ") + qs(read.message));
    return false;
  }

  TFEtsImport dialog(ctx, std::move(read.data), grid_rows(grid), max_num_byte, window);
  // The choices of the last import are offered again.
  if (const auto& last = remembered_import_options()) dialog.apply_options(*last);
  // Tests supply run_preview to answer the dialog themselves.
  const int answer = hooks.run_preview ? hooks.run_preview(dialog) : dialog.exec();
  if (answer != QDialog::Accepted) return false;
  // The choices are remembered only when Import was accepted.
  remembered_import_options() = dialog.options();
  const ets::MergeResult& result = dialog.preview();
  if (result.first_changed > 0) {
    AccessGridModel* model = grid->grid_model();
    // Only the rows from first_changed to last_changed are replaced, inside the single change_rows
    // call. Column 0 of the grid is left as it was.
    model->change_rows(result.first_changed, result.last_changed, [&] {
      AccessTable& table = model->table();
      for (int r = result.first_changed; r <= result.last_changed; ++r) {
        const knx::ObjectRow& row = result.table[static_cast<std::size_t>(r - 1)];
        for (int c = 1; c < knx::kColumnCount; ++c)
          table.set_cell(r, c, row.cell(c));
      }
    });
    // The cursor moves to the Enable cell of the first changed row.
    grid->set_current_cell(result.first_changed, knx::ColEnable);
  }
  // The datapoint types belong to the addresses (as in ETS): kept beside the documents now, not
  // with the window's OK.
  std::error_code ec;
  // The non-throwing overload of is_directory reports problems in ec. Without a usable
  // configuration folder nothing is saved, and a failed save is reported but the summary is still
  // shown.
  if (!ctx.Conf_Folder.empty() && std::filesystem::is_directory(ctx.Conf_Folder, ec)) {
    std::vector<std::string> warnings;
    if (const Status s =
            ets::save_imported_datapoints(ctx.Conf_Folder, dialog.addresses(), result, warnings)) {
      prompter.error(window, qs(s->message));
    }
  }
  prompter.information(window, import_summary(ctx, result));
  // Returns true only if grid rows changed: an accepted import that added and updated nothing
  // returns false.
  return result.first_changed > 0;
}

}  // namespace orv::gui
