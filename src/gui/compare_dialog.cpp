/*
 * Shows a compare::Comparison as a two-level tree: one bold top-level item per group and one child
 * per difference, with columns for where it is, the field or kind, and the values of sides A and
 * B. show_comparison stores the comparison and side names and calls fill, which rebuilds the whole
 * tree; Set_Lang also ends in fill, so captions follow the language. Each child keeps its full
 * one-line text under kLineRole. The filter matches against that text, and shown_lines and the
 * copy button read it, so the visible columns never affect filtering or copying.
 */
#include "gui/compare_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

namespace orv::gui {
namespace {

// The custom role sits just above Qt::UserRole and holds each difference's full text line on
// column 0.
constexpr int kLineRole = Qt::UserRole + 1;

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

CompareDialog::CompareDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("FCompare");
  auto* layout = new QVBoxLayout(this);
  L_Summary = new QLabel(this);
  L_Summary->setObjectName("L_Summary");
  L_Summary->setWordWrap(true);
  layout->addWidget(L_Summary);
  auto* filter_row = new QHBoxLayout;
  L_Filter = new QLabel(this);
  L_Filter->setObjectName("L_Filter");
  E_Filter = new QLineEdit(this);
  E_Filter->setObjectName("E_Filter");
  E_Filter->setClearButtonEnabled(true);
  L_Filter->setBuddy(E_Filter);
  filter_row->addWidget(L_Filter);
  filter_row->addWidget(E_Filter, 1);
  layout->addLayout(filter_row);
  TV_Differences = new QTreeWidget(this);
  TV_Differences->setObjectName("TV_Differences");
  TV_Differences->setColumnCount(4);
  TV_Differences->setUniformRowHeights(true);
  TV_Differences->header()->setStretchLastSection(true);
  layout->addWidget(TV_Differences, 1);
  auto* buttons = new QHBoxLayout;
  Btn_Copy = new QPushButton(this);
  Btn_Copy->setObjectName("Btn_Copy");
  Btn_Close = new QPushButton(this);
  Btn_Close->setObjectName("Btn_Close");
  buttons->addWidget(Btn_Copy);
  buttons->addStretch(1);
  buttons->addWidget(Btn_Close);
  layout->addLayout(buttons);
  connect(E_Filter, &QLineEdit::textChanged, this, &CompareDialog::apply_filter);
  connect(Btn_Copy, &QPushButton::clicked, this, &CompareDialog::Btn_CopyClick);
  connect(Btn_Close, &QPushButton::clicked, this, &QDialog::accept);
  resize(860, 480);
  Set_Lang();
}

void CompareDialog::Set_Lang() {
  setWindowTitle(ctx_.text(1694));
  L_Filter->setText(ctx_.text(1692));
  Btn_Copy->setText(ctx_.text(1691));
  Btn_Close->setText(ctx_.text(28));
  fill();
}

void CompareDialog::show_comparison(const compare::Comparison& comparison, const QString& name_a,
                                    const QString& name_b) {
  comparison_ = comparison;
  name_a_ = name_a;
  name_b_ = name_b;
  fill();
}

void CompareDialog::fill() {
  TV_Differences->clear();
  const TextTable& texts = ctx_.texts;
  const ProductType type = comparison_.type;
  // Columns 0 and 1 have no header; columns 2 and 3 carry the names of sides A and B.
  TV_Differences->setHeaderLabels({QString(), QString(), name_a_, name_b_});
  // With no differences only the summary changes, and the tree stays empty after the clear above.
  if (comparison_.differences.empty()) {
    L_Summary->setText(ctx_.text(1693));
    return;
  }
  L_Summary->setText(ctx_.text(1694) + ": " + QString::number(comparison_.differences.size()));
  QTreeWidgetItem* group_item = nullptr;
  std::optional<compare::Group> group;
  const std::string a = name_a_.toStdString();
  const std::string b = name_b_.toStdString();
  for (const compare::Difference& d : comparison_.differences) {
    // A new group item starts whenever the group differs from the previous difference's, so a
    // group that appears in two separate runs yields two top-level items.
    if (!group || *group != d.group) {
      group = d.group;
      group_item = new QTreeWidgetItem(TV_Differences);
      group_item->setText(0, q(compare::group_caption(d.group, type, texts)));
      group_item->setFirstColumnSpanned(true);
      QFont f = group_item->font(0);
      f.setBold(true);
      group_item->setFont(0, f);
    }
    auto* item = new QTreeWidgetItem(group_item);
    const QString line = q(compare::difference_text(d, type, texts, a, b));
    item->setData(0, kLineRole, line);
    item->setToolTip(0, line);
    QString where = q(d.where);
    const std::string rows = compare::rows_text(d, texts);
    // A non-empty rows text is appended to the location in parentheses.
    if (!rows.empty()) where += " (" + q(rows) + ")";
    item->setText(0, where);
    // OnlyA and OnlyB put text 1651 in column 1 and the side's value, or a check mark when it is
    // empty, in that side's column; Moved puts both row numbers in columns 2 and 3.
    switch (d.kind) {
      case compare::Kind::Changed:
        item->setText(1, q(d.field));
        item->setText(2, q(d.a));
        item->setText(3, q(d.b));
        break;
      case compare::Kind::OnlyA:
        item->setText(1, q(texts.text(1651)).trimmed());
        item->setText(2, d.a.empty() ? QStringLiteral("\u2713") : q(d.a));
        break;
      case compare::Kind::OnlyB:
        item->setText(1, q(texts.text(1651)).trimmed());
        item->setText(3, d.b.empty() ? QStringLiteral("\u2713") : q(d.b));
        break;
      case compare::Kind::Moved:
        item->setText(1, q(texts.text(1652)).trimmed());
        item->setText(2, QString::number(d.row_a));
        item->setText(3, QString::number(d.row_b));
        break;
    }
    // Differences with device unset are drawn in grey italics across all four columns.
    if (!d.device) {
      for (int c = 0; c < 4; ++c) {
        QFont f = item->font(c);
        f.setItalic(true);
        item->setFont(c, f);
        item->setForeground(c, QColor(110, 110, 110));
      }
    }
  }
  TV_Differences->expandAll();
  // Only the first three columns are fitted to their contents; the last one stretches to fill the
  // width.
  for (int c = 0; c < 3; ++c)
    TV_Differences->resizeColumnToContents(c);
  // Reapplying the current filter keeps it in effect after a rebuild, for example after a language
  // change.
  apply_filter(E_Filter->text());
}

void CompareDialog::apply_filter(const QString& text) {
  // The text is trimmed, and an empty filter shows every line; otherwise matching is a
  // case-insensitive substring search in the stored line.
  const QString needle = text.trimmed();
  for (int g = 0; g < TV_Differences->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = TV_Differences->topLevelItem(g);
    int shown = 0;
    for (int i = 0; i < group->childCount(); ++i) {
      QTreeWidgetItem* item = group->child(i);
      const bool match = needle.isEmpty() ||
                         item->data(0, kLineRole).toString().contains(needle, Qt::CaseInsensitive);
      item->setHidden(!match);
      if (match) ++shown;
    }
    // A group is hidden when none of its children match, and shown again as soon as one does.
    group->setHidden(shown == 0);
  }
}

QStringList CompareDialog::shown_lines() const {
  QStringList out;
  for (int g = 0; g < TV_Differences->topLevelItemCount(); ++g) {
    const QTreeWidgetItem* group = TV_Differences->topLevelItem(g);
    for (int i = 0; i < group->childCount(); ++i) {
      const QTreeWidgetItem* item = group->child(i);
      // Hidden children are skipped, so the copied lines follow the filter; group captions are
      // never included.
      if (!item->isHidden()) out << item->data(0, kLineRole).toString();
    }
  }
  return out;
}

void CompareDialog::Btn_CopyClick() {
  // Lines are joined with newlines and a final newline is added, so with nothing shown the
  // clipboard receives a single newline.
  QGuiApplication::clipboard()->setText(shown_lines().join('\n') + '\n');
}

}  // namespace orv::gui
