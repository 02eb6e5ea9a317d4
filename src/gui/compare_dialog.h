// The differences between two configurations (the open one and what a gateway holds), as a tree
// grouped by the window each belongs to: Set Communication, KNX Set Access, the Modbus lists.
// A filter keeps the lines that hold its text; "Copy as text" puts the lines shown on the
// clipboard, one a line, as `orvendal-cli diff` prints them.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "core/compare/compare.h"
#include "gui/app_context.h"
#include "gui/language_aware.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace orv::gui {

class CompareDialog : public QDialog, public LanguageAware {
  Q_OBJECT
 public:
  explicit CompareDialog(AppContext& ctx, QWidget* parent = nullptr);

  // Shows `comparison` of side A (`name_a`) and side B (`name_b`).
  void show_comparison(const compare::Comparison& comparison, const QString& name_a,
                       const QString& name_b);
  void Set_Lang() override;

  // The lines of the differences the filter shows.
  QStringList shown_lines() const;
  // Puts shown_lines() on the clipboard.
  void Btn_CopyClick();
  void apply_filter(const QString& text);

  QLabel* L_Summary = nullptr;
  QLabel* L_Filter = nullptr;
  QLineEdit* E_Filter = nullptr;
  QTreeWidget* TV_Differences = nullptr;
  QPushButton* Btn_Copy = nullptr;
  QPushButton* Btn_Close = nullptr;

 private:
  void fill();

  AppContext& ctx_;
  compare::Comparison comparison_;
  QString name_a_;
  QString name_b_;
};

}  // namespace orv::gui
